// Labels from the files people have, through the real programs: contacts exported as vCards by
// phones and address books, Excel's "Unicode text", an older Excel's Windows-1252 CSV, and cells
// of two lines, made into a data file by labeldesk-csv import and drawn by labeldesk-sheet --csv.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_folder.h"
#include "tests/pdf_reading.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

using Label = std::array<std::string, 7>;  // code, sort key, lines 1 to 5

// The labels of a data file's bytes: seven CR LF lines each.
std::vector<Label> LabelsOf(const std::string& bytes) {
    // Text after the last CR LF is not taken as a line, so a final line counts only when its CR LF
    // is there; empty bytes give no lines and so no labels.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    std::vector<Label> labels;
    // The bound asks for seven whole lines before a label is made, which keeps lines[at + k] in
    // range: 15 lines give labels at 0 and 7, and the one line left over gives none.
    for (std::size_t at = 0; at + 7 <= lines.size(); at += 7) {
        // The reference stays good only until the next emplace_back, which may move the labels; it
        // is filled within the same turn of the loop and not kept.
        Label& label = labels.emplace_back();
        for (std::size_t k = 0; k < 7; ++k) label[k] = lines[at + k];
    }
    return labels;
}

// The lines of a label as a roll's page shows them: the lines that hold anything, in order.
std::vector<std::string> DrawnLines(const Label& label) {
    std::vector<std::string> lines;
    for (std::size_t k = 2; k < 7; ++k)
        if (!label[k].empty()) lines.push_back(label[k]);
    return lines;
}

// The lines of each page of a PDF's text, as pdftotext reads it: a label a page on a roll.
std::vector<std::vector<std::string>> PagesOfLines(const std::string& text) {
    std::vector<std::vector<std::string>> pages;
    // pdftotext ends a page with a form feed, so the pages are cut there. A page without text
    // still gives an empty entry, which keeps the number of pages comparable with the number of
    // labels.
    for (std::size_t at = 0, end; (end = text.find('\f', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string>& page = pages.emplace_back();
        const std::string body = text.substr(at, end - at);
        // Empty lines are passed over (stop equal to start), as DrawnLines leaves out a label's
        // empty lines; otherwise blank lines in pdftotext's layout would make the two differ.
        for (std::size_t start = 0, stop; (stop = body.find('\n', start)) != std::string::npos;
             start = stop + 1)
            if (stop > start) page.push_back(body.substr(start, stop - start));
    }
    return pages;
}

// The text in UTF-16, with the mark of its byte order first.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    // The mark is U+FEFF in the byte order of what follows: FE FF for big-endian, FF FE for
    // little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces build a string of exactly two bytes, whatever they are. An ASCII letter has a
        // zero byte, as N becomes 4E 00 in little-endian, and appending it as a C string would
        // lose the zero.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// What Android's contacts app exports: vCard 2.1, names and addresses QUOTED-PRINTABLE (one of
// them going on past a soft line break), a photo in base64 ended by an empty line.
const std::string AndroidExport =
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen=20M=\r\n"
    "=C3=BCller\r\n"
    "TEL;CELL:+49 170 1234567\r\n"
    "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1=0AHinterhaus;K=C3=B6ln;"
    ";50667;Deutschland\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsL\r\n"
    " DBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA\r\n"
    " /8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==\r\n"
    "\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N:Nowak;Anna;;;\r\n"
    "FN:Anna Nowak\r\n"
    "ORG:Biuro Nowak\r\n"
    "TEL;WORK;PREF:+48 22 1234567\r\n"
    "ADR;WORK;PREF;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;ul. D=C5=82uga 5;=C5=81=C3=B3d=C5=BA;;"
    "90-001;Polska\r\n"
    "END:VCARD\r\n";

// What a desktop address book exports: vCard 3.0, a work and a home address (the work one
// preferred), a line folded at 75 octets, a note and an X- property passed over.
const std::string DesktopExport =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Apple Inc.//macOS 14.0//EN\r\n"
    "N:Berg;Anna;;;\r\n"
    "FN:Anna Berg\r\n"
    "ORG:ACME Ltd;Sales\r\n"
    "item1.ADR;type=WORK;type=pref:;;Friedrichstra\xC3\x9F"
    "e 100;Berlin;;10117;Germany\r\n"
    "item1.X-ABADR:de\r\n"
    "item2.ADR;type=HOME:;;Gartenweg 7;Pots\r\n"
    " dam;;14467;Germany\r\n"
    "NOTE:Met at the fair\\, 2024\r\n"
    "END:VCARD\r\n";

// vCard 4.0, names in Greek, Cyrillic and Chinese, and a card without an address.
const std::string ManyScripts =
    "BEGIN:VCARD\nVERSION:4.0\n"
    "FN:\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82 "
    "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF"
    "\x82\n"
    "N:"
    "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF"
    "\x82;"
    "\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82;;;\n"
    "ADR;TYPE=home:;;\xCE\x95\xCF\x81\xCE\xBC\xCE\xBF\xCF\x8D 10;"
    "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1;;10563;"
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1\n"
    "END:VCARD\n"
    "BEGIN:VCARD\nVERSION:4.0\n"
    "FN:\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\n"
    "N:\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;;;\n"
    "ADR:;;\xD1\x83\xD0\xBB. \xD0\xA2\xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xBA\xD0\xB0\xD1\x8F 1;"
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0;;125009;"
    "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F\n"
    "END:VCARD\n"
    "BEGIN:VCARD\nVERSION:4.0\n"
    "FN:\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E\n"
    "N:\xE7\x8E\x8B;\xE5\xB0\x8F\xE6\x98\x8E;;;\n"
    "ADR:;;\xE6\x9C\x9D\xE9\x98\xB3\xE8\xB7\xAF"
    "1\xE5\x8F\xB7;\xE5\x8C\x97\xE4\xBA\xAC;;100020;"
    "\xE4\xB8\xAD\xE5\x9B\xBD\n"
    "END:VCARD\n"
    "BEGIN:VCARD\nVERSION:4.0\n"
    "FN:Dr. Jan de Vries\nN:de Vries;Jan;;Dr.;\nORG:Vries & Zonen\nTEL:+31 20 1234567\n"
    "END:VCARD\n";

// One contacts file with the options to read it with and the labels it must give. The same options
// go to both programs, so they must be ones that import and the drawing of a sheet both take.
struct ContactsCase {
    const char* what;
    // A reference, not a copy: it must name a string that outlives the table, as the exports at
    // namespace scope do. A string made on the spot in the table would be gone before the tests
    // read it.
    const std::string& file;
    std::vector<std::string> options;
    // In the order of the cards in the file, since both the data file's labels and the PDF's pages
    // are compared by position.
    std::vector<Label> labels;
};

// The order matters beyond the loop over the cases: the test with the large photo takes entry 1,
// the desktop export without options, as its expected labels. A new case put before it would
// change what that test compares.
const std::vector<ContactsCase>& ContactsCases() {
    // Built on the first call, from within a test, when the export strings it refers to have
    // already been constructed.
    static const std::vector<ContactsCase> cases = {
        {"a phone's 2.1 export, quoted-printable, with a photo",
         AndroidExport,
         {},
         {{"", "M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller",
           "Hauptstra\xC3\x9F"
           "e 1",
           "Hinterhaus", "50667 K\xC3\xB6ln", "Deutschland"},
          {"", "Nowak", "Anna Nowak", "Biuro Nowak", "ul. D\xC5\x82uga 5",
           "90-001 \xC5\x81\xC3\xB3"
           "d\xC5\xBA",
           "Polska"}}},
        {"a desktop 3.0 export: the preferred address",
         DesktopExport,
         {},
         {{"", "Berg", "Anna Berg", "ACME Ltd",
           "Friedrichstra\xC3\x9F"
           "e 100",
           "10117 Berlin", "Germany"}}},
        {"the work address asked for",
         DesktopExport,
         {"--address", "work"},
         {{"", "Berg", "Anna Berg", "ACME Ltd",
           "Friedrichstra\xC3\x9F"
           "e 100",
           "10117 Berlin", "Germany"}}},
        {"the home address asked for, folded where its town is",
         DesktopExport,
         {"--address", "home"},
         {{"", "Berg", "Anna Berg", "ACME Ltd", "Gartenweg 7", "14467 Potsdam", "Germany"}}},
        {"names in several scripts, and a card without an address",
         ManyScripts,
         {},
         {{"",
           // The family name cut to the key's ten characters.
           "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB",
           "\xCE\xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82 "
           "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE"
           "\xBF"
           "\xCF\x82",
           "\xCE\x95\xCF\x81\xCE\xBC\xCE\xBF\xCF\x8D 10",
           "10563 \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
           "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", ""},
          {"", "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2",
           "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2",
           "\xD1\x83\xD0\xBB. \xD0\xA2\xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xBA\xD0\xB0\xD1\x8F 1",
           "125009 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
           "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F", ""},
          {"", "\xE7\x8E\x8B", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",
           "\xE6\x9C\x9D\xE9\x98\xB3\xE8\xB7\xAF"
           "1\xE5\x8F\xB7",
           "100020 \xE5\x8C\x97\xE4\xBA\xAC", "\xE4\xB8\xAD\xE5\x9B\xBD", ""},
          {"", "de Vries", "Dr. Jan de Vries", "Vries & Zonen", "", "", ""}}},
    };
    return cases;
}

// Gives a test a folder of its own and runs both programs in it, so the arguments can name files
// without a path while the test writes and reads them through Dir. GoogleTest makes a new fixture
// for each test, so files stay only between runs within one test.
class AddressBookTest : public ::testing::Test {
  protected:
    ProgramRun Csv(const std::vector<std::string>& args) {
        return RunProgram(LABELDESK_CSV_BINARY, args, Dir.Path());
    }
    ProgramRun Sheet(const std::vector<std::string>& args) { return RunSheet(args, Dir.Path()); }
    // Imports `file`'s bytes with `options` into a new UTF-8 data file; its labels.
    std::vector<Label> Imported(const std::string& bytes, std::vector<std::string> options,
                                const std::string& name = "input") {
        WriteFileBytes(Dir / name, bytes);
        // An earlier call in the same test may have left its data file. Without the removal, an
        // import that wrote nothing could be judged by the labels of the one before; removing a
        // file that is not there does no harm.
        fs::remove(Dir / "NEW.DAT");
        // The command has to come first and the two file names last, so the caller's options end
        // up between them: import --encoding utf-8 --address home contacts.vcf NEW.DAT. The
        // encoding named here is the data file's, as the expected labels are UTF-8 bytes; the
        // input's own goes in through `options` as --input-encoding.
        options.insert(options.begin(), {"import", "--encoding", "utf-8"});
        options.insert(options.end(), {name, "NEW.DAT"});
        const ProgramRun run = Csv(options);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // failure the reading goes on, and a missing data file counts as empty and gives no
        // labels, so the caller's comparison fails too instead of the test stopping.
        EXPECT_EQ(run.Status, 0) << Shown(run);
        return LabelsOf(ReadFileBytes(Dir / "NEW.DAT").value_or(""));
    }
    // Draws `bytes` with `options` on a roll, a label a page; the lines of each page.
    std::vector<std::vector<std::string>> Drawn(const std::string& bytes,
                                                std::vector<std::string> options,
                                                const std::string& name = "input") {
        WriteFileBytes(Dir / name, bytes);
        // The roll puts one label on a page, which is what lets PagesOfLines return one entry a
        // label. The caller's options follow these, with the input named by --csv and not by
        // position.
        options.insert(options.begin(), {"--csv", name, "--sheet", "roll-89x36", "-o", "out.pdf"});
        const ProgramRun run = Sheet(options);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        return PagesOfLines(PdfText(Dir / "out.pdf"));
    }
    TempDir Dir;
};

TEST_F(AddressBookTest, ContactsExportsBecomeTheirLabels) {
    // The same bytes go through both programs, so the importer and the sheet must agree on how a
    // card becomes lines. `what` names the failing case in the output.
    for (const ContactsCase& c : ContactsCases()) {
        EXPECT_EQ(Imported(c.file, c.options, "contacts.vcf"), c.labels) << c.what;
        std::vector<std::vector<std::string>> expected;
        // The expected pages are derived from the expected labels, not written out twice. The card
        // without an address, for one, comes to a page of two lines: "Dr. Jan de Vries" and "Vries
        // & Zonen".
        for (const Label& label : c.labels) expected.push_back(DrawnLines(label));
        EXPECT_EQ(Drawn(c.file, c.options, "contacts.vcf"), expected) << c.what;
    }
}

// Builds a photo of at least 5 MiB from folded lines and expects the labels of the same export
// without it: the size of a property that gives no line must not have the file refused.
TEST_F(AddressBookTest, AContactsExportWithPhotosBeyondWhatACsvTextMayHoldIsRead) {
    // Four MiB of CSV is more than any 300 labels take; a card's photo may take more alone.
    std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
    while (photo.size() < 5 * 1024 * 1024) photo += "\r\n " + std::string(74, 'A');
    // The photo's continuation lines add 77 bytes each: CR LF, the space that marks a folded line,
    // and 74 characters, which keeps a line at vCard's 75 octets.
    std::string withPhoto = DesktopExport;
    // Put in just before the end of the only card, so it belongs to that card; the CR LF after it
    // closes the last folded line, without which END:VCARD would run on as part of the photo.
    withPhoto.insert(withPhoto.find("END:VCARD"), photo + "\r\n");
    EXPECT_EQ(Imported(withPhoto, {}, "contacts.vcf"), ContactsCases()[1].labels);
}

// Both programs must refuse the card with the same words, and the refusal must offer a way out
// that works: the same file is then imported with --lines.
TEST_F(AddressBookTest, ACardOfMoreLinesThanALabelIsRefusedByItsCard) {
    // Six lines come of it: the name, the company, two of the street, "10115 Berlin" and the
    // country. The \\n in the source reaches the file as a backslash and an n, vCard's own escape
    // for a line break, not as a break in the file.
    const std::string six =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Berg\r\nORG:ACME\r\n"
        "ADR:;;Main St 1\\nBuilding B;Berlin;;10115;Germany\r\nEND:VCARD\r\n";
    WriteFileBytes(Dir / "contacts.vcf", six);
    // Shared by the two checks below, as the programs differ only in what they put before it:
    // labeldesk-sheet also names the file.
    const std::string said =
        "card 1 (line 1): the lines come to 6, {ADR.street} giving 2; a label has 5: say which "
        "parts make the lines with --lines, as --lines "
        "'{FN}|{ADR.street}|{ADR.code} {ADR.locality}|{ADR.country}'\n";
    const ProgramRun imported = Csv({"import", "contacts.vcf", "NEW.DAT"});
    EXPECT_EQ(imported.Status, 1) << Shown(imported);
    EXPECT_EQ(imported.Err, "labeldesk-csv: " + said);
    // A refused import must leave no data file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(Dir / "NEW.DAT"));
    const ProgramRun drawn = Sheet({"--csv", "contacts.vcf", "-o", "out.pdf"});
    EXPECT_EQ(drawn.Status, 1) << Shown(drawn);
    EXPECT_EQ(drawn.Err, "labeldesk-sheet: vCard file \"contacts.vcf\", " + said);
    // The templates say which parts make the lines.
    EXPECT_EQ(
        Imported(six,
                 {"--lines", "{FN}|{ADR.street}|{ADR.code} {ADR.locality}", "--code", "{#+1000}"},
                 "contacts.vcf"),
        (std::vector<Label>{
            {"1001", "", "Anna Berg", "Main St 1", "Building B", "10115 Berlin", ""}}));
}

// The same table is given in three encodings without --input-encoding, so the programs have to
// tell them apart by themselves: the two UTF-16 forms carry a byte order mark, the UTF-8 form has
// none.
TEST_F(AddressBookTest, ExcelsUnicodeTextAndCellsOfTwoLinesMakeTheirLabels) {
    // Excel's "Unicode text": tab-separated, a cell of two lines in quotes.
    const std::u16string text =
        u"Name\tCompany\tStreet\tPostcode\tCity\r\n"
        u"J\u00FCrgen M\u00FCller\t\tHauptstra\u00DFe 1\t50667\tK\u00F6ln\r\n"
        u"Anna Berg\tACME Ltd\t\"Main St 1\nBuilding B\"\t10115\tBerlin\r\n";
    // Each | starts a new line of the label. A part that comes out empty leaves no gap, as the
    // first row without a company shows, and a cell of two lines takes two, so the second row
    // fills all five.
    const std::string lines = "{Name}|{Company}|{Street}|{Postcode} {City}";
    // {#:4} is the row's number, the header not counted, filled up to four digits: the first row
    // gives M0001.
    const std::vector<Label> labels = {
        {"M0001", "", "J\xC3\xBCrgen M\xC3\xBCller",
         "Hauptstra\xC3\x9F"
         "e 1",
         "50667 K\xC3\xB6ln", "", ""},
        {"M0002", "", "Anna Berg", "ACME Ltd", "Main St 1", "Building B", "10115 Berlin"}};
    std::u16string utf16 = text;
    std::string utf8;
    for (char16_t unit : utf16) {
        // Enough of an encoder for this text only: one byte below U+0080, two bytes for the rest,
        // which holds up to U+07FF. A character beyond that added to the text would come out
        // wrong, as it needs three bytes.
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else {
            // The upper bits go into the first byte and the lower six into the second: ü, U+00FC,
            // gives C3 (C0 with 3) and BC (80 with 3C).
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"UTF-16 little-endian", Utf16(text, false)},
                          Case{"UTF-16 big-endian", Utf16(text, true)}, Case{"UTF-8", utf8}}) {
        EXPECT_EQ(Imported(c.bytes, {"--lines", lines, "--code", "M{#:4}"}, "addresses.txt"),
                  labels)
            << c.what;
        // No code template is given here, and none is needed: DrawnLines leaves the code out, so
        // the labels expected of the import serve for the drawing as well.
        EXPECT_EQ(
            Drawn(c.bytes, {"--lines", lines}, "addresses.txt"),
            (std::vector<std::vector<std::string>>{DrawnLines(labels[0]), DrawnLines(labels[1])}))
            << c.what;
    }
    // The code made by {#:4} chooses the label to draw.
    EXPECT_EQ(Drawn(Utf16(text, false),
                    {"--lines", "{Name}|{Street}", "--code-template", "{#:4}", "--code", "0002"},
                    "addresses.txt"),
              (std::vector<std::vector<std::string>>{{"Anna Berg", "Main St 1", "Building B"}}));
}

// First the file is read without a named encoding and refused by both programs, then with the
// encoding the message suggests, and last with a byte that even this encoding does not have.
TEST_F(AddressBookTest, AWindows1252FileIsRefusedWithTheHintThenReadAsNamed) {
    // One byte a character, as \xE7 for ç, which is not valid UTF-8 before an ASCII letter. The
    // literal is broken after \xDF because a hex escape takes as many hex digits as follow, and
    // the e of "Hauptstraße" is one.
    const std::string old =
        "Name;Street;Postcode;City\r\n"
        "Fran\xE7ois Dupont;1 rue de l'\xC9glise;75001;Paris\r\n"
        "J\xFCrgen M\xFCller;Hauptstra\xDF"
        "e 1;50667;K\xF6ln\r\n";
    WriteFileBytes(Dir / "old.csv", old);
    const std::string lines = "{Name}|{Street}|{Postcode} {City}";
    // Rows are counted with the header as row 1, so the first name is in row 2. The column is
    // called by the line that the template makes of it, with the template in brackets.
    const std::string said =
        "row 2, column line1 ({Name}): the text is not valid UTF-8; name the file's encoding "
        "with --input-encoding, as --input-encoding windows-1252 for the CSV of an older Excel "
        "in western Europe\n";
    const ProgramRun refused = Csv({"import", "--lines", lines, "old.csv", "NEW.DAT"});
    EXPECT_EQ(refused.Status, 1) << Shown(refused);
    EXPECT_EQ(refused.Err, "labeldesk-csv: " + said);
    EXPECT_FALSE(fs::exists(Dir / "NEW.DAT"));
    const ProgramRun notDrawn = Sheet({"--csv", "old.csv", "--lines", lines, "-o", "out.pdf"});
    EXPECT_EQ(notDrawn.Status, 1) << Shown(notDrawn);
    EXPECT_EQ(notDrawn.Err, "labeldesk-sheet: CSV file \"old.csv\", " + said);

    // Code and sort key stay empty because no --code is given and --lines names only the lines;
    // the texts are the old bytes turned into UTF-8.
    const std::vector<Label> labels = {
        {"", "", "Fran\xC3\xA7ois Dupont", "1 rue de l'\xC3\x89glise", "75001 Paris", "", ""},
        {"", "", "J\xC3\xBCrgen M\xC3\xBCller",
         "Hauptstra\xC3\x9F"
         "e 1",
         "50667 K\xC3\xB6ln", "", ""}};
    const std::vector<std::string> named = {"--lines", lines, "--input-encoding", "windows-1252"};
    EXPECT_EQ(Imported(old, named, "old.csv"), labels);
    EXPECT_EQ(Drawn(old, named, "old.csv"), (std::vector<std::vector<std::string>>{
                                                DrawnLines(labels[0]), DrawnLines(labels[1])}));

    // A byte Windows-1252 has no character for is refused by its row.
    WriteFileBytes(Dir / "old.csv", old + "X;\x81;1;Y\r\n");
    // The successful import above left its data file; it goes, so that the run below starts as the
    // refused one did.
    fs::remove(Dir / "NEW.DAT");
    const ProgramRun broken =
        Csv({"import", "--lines", lines, "--input-encoding", "windows-1252", "old.csv", "NEW.DAT"});
    EXPECT_EQ(broken.Status, 1) << Shown(broken);
    // Row 4 is the line added after the header and two good rows. Unlike the refusal above, this
    // one names the encoding asked for and no column.
    EXPECT_EQ(broken.Err, "labeldesk-csv: row 4: the text is not valid windows-1252\n");
}

// Mistakes in the options end with status 2 and the usage, apart from the status 1 that the tests
// above expect for a file whose contents are refused.
TEST_F(AddressBookTest, AnEncodingOrAddressThatCannotBeReadIsBadUsage) {
    WriteFileBytes(Dir / "contacts.vcf", DesktopExport);
    // `said` is the whole first line of the error output, the program's name included, without its
    // line end.
    struct Case {
        const char* binary;
        std::vector<std::string> args;
        std::string said;
    };
    const std::string noEncoding =
        "--input-encoding \"latin-9x\" is no encoding iconv knows (iconv --list lists them), as "
        "windows-1252 or iso-8859-2";
    // N.DAT and QEVA.DAT are not written by this test, yet the message expected is about the
    // option: the arguments must be judged before a missing file is complained of. The two
    // programs share the wording where they share the option.
    const std::vector<Case> cases = {
        {LABELDESK_CSV_BINARY,
         {"import", "--input-encoding", "latin-9x", "contacts.vcf", "N.DAT"},
         "labeldesk-csv: " + noEncoding},
        {LABELDESK_CSV_BINARY,
         {"import", "--address", "office", "contacts.vcf", "N.DAT"},
         "labeldesk-csv: --address takes work or home, not \"office\""},
        {LABELDESK_CSV_BINARY,
         {"export", "--address", "home", "N.DAT"},
         "labeldesk-csv: --address is an option of import"},
        {LABELDESK_CSV_BINARY,
         {"import", "contacts.vcf", "N.DAT", "--input-encoding"},
         "labeldesk-csv: --input-encoding needs a value"},
        {LABELDESK_SHEET_BINARY,
         {"--csv", "contacts.vcf", "--input-encoding=latin-9x"},
         "labeldesk-sheet: " + noEncoding},
        {LABELDESK_SHEET_BINARY,
         {"--csv", "contacts.vcf", "--address", "office"},
         "labeldesk-sheet: --address takes work or home, not \"office\""},
        {LABELDESK_SHEET_BINARY,
         {"--address", "home", "QEVA.DAT"},
         "labeldesk-sheet: --address goes with --csv"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.binary, c.args, Dir.Path());
        EXPECT_EQ(run.Status, 2) << Shown(run);
        // Only the start is compared, up to "Usage: " on the line after the message, so the usage
        // text itself can change without touching this test. The line break makes sure nothing is
        // added to the message.
        EXPECT_TRUE(run.Err.starts_with(c.said + "\nUsage: ")) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    // Checked once after the loop: none of the import runs may have created the data file it
    // named.
    EXPECT_FALSE(fs::exists(Dir / "N.DAT"));
}

}  // namespace
}  // namespace labeldesk
