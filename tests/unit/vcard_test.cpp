// Contacts read from vCard files: each version's folding, escapes and encodings, the address a
// label takes of several, the files refused and where, and the labels a contact makes with and
// without templates.
#include "csv/vcard.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "csv/contact_labels.h"
#include "csv/label_input.h"
#include "record_printer.h"

namespace labeldesk {
namespace {

using Lines = std::array<std::string, LineCount>;

// One card of `version` holding `lines`, each ended by CR LF.
std::string Card(const std::string& version, const std::vector<std::string>& lines) {
    std::string text = "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
    // Lines go in unfolded and unescaped: a row makes a fold by giving the continuation as an
    // entry of its own that starts with a blank or tab.
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "END:VCARD\r\n";
}

// A fold costs one blank in 3.0: "Anna" and two blanks before "Berg" give one blank between them.
// In 2.1 the blank stays, so a single one is enough. Quoted-printable =0D=0A comes out as one \n,
// and bytes of a named CHARSET come out as UTF-8: F6 in ISO-8859-1 becomes C3 B6.
TEST(VcardReaderTest, ReadsEachVersionsFoldsEscapesAndEncodings) {
    struct Case {
        const char* what;
        std::string text;
        std::string fullName;
        std::string street;  // of the first address
        std::string locality;
    };
    const std::vector<Case> cases = {
        {"3.0 escapes", Card("3.0", {R"(FN:Smith\, Jones \; Co\\ \x)"}), R"(Smith, Jones ; Co\ \x)",
         "", ""},
        {"3.0 folds lose the first blank of the line that goes on",
         Card("3.0", {"FN:Anna", "  Berg", "ADR:;;Main S", "\tt 1;Berlin;;;"}), "Anna Berg",
         "Main St 1", "Berlin"},
        {"2.1 folds at a blank and keeps it", Card("2.1", {"FN:Anna", " Berg"}), "Anna Berg", "",
         ""},
        {"2.1 QUOTED-PRINTABLE goes on past a line ending in =",
         Card("2.1",
              {"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=", "=C3=BCller",
               "ADR;HOME;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:;;Hauptstr. 1=0D=0AHof;K=F6ln"}),
         "J\xC3\xBCrgen M\xC3\xBCller", "Hauptstr. 1\nHof", "K\xC3\xB6ln"},
        {"2.1 CHARSET of bytes as they are", Card("2.1", {"FN;CHARSET=windows-1252:Ren\xE9"}),
         "Ren\xC3\xA9", "", ""},
        {"a street of several values and lines, the extended address before it",
         Card("4.0", {R"(ADR:;Suite 5;Main St 1,Building B\nGate 2;Oslo\, Sentrum)"}), "",
         "Suite 5\nMain St 1\nBuilding B\nGate 2", "Oslo, Sentrum"},
        {"2.1 has no lists: a comma is a comma", Card("2.1", {"ADR:;;Main St 1, Flat 2;Oslo"}), "",
         "Main St 1, Flat 2", "Oslo"},
        {"groups, names in any case, quoted parameters",
         Card("3.0", {"item1.fn;x-a=\"a:b;c\":Anna", "item1.adr;type=HOME:;;Elm 3;Rome"}), "Anna",
         "Elm 3", "Rome"},
        {"a photo's data and a card inside the card are passed over",
         Card("2.1", {"FN:Anna", "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQ", " SkZJRgABAQ", "",
                      "AAAQABAAD", "AGENT:", "BEGIN:VCARD", "FN:Agent Smith", "ADR:;;Agency;Rome",
                      "END:VCARD", "ADR:;;Elm 3;Oslo"}),
         "Anna", "Elm 3", "Oslo"},
        {"LF line ends and blank lines between cards",
         "\n\nBEGIN:VCARD\nVERSION:3.0\nFN:Anna\nEND:VCARD\n\n", "Anna", "", ""},
    };
    for (const Case& c : cases) {
        const VcardFile file = ReadVcards(c.text);
        ASSERT_FALSE(file.Error) << c.what << ": " << file.Error->Problem;
        // One card even where another stands inside it: the AGENT's card must not be counted, nor
        // its name and address taken.
        ASSERT_EQ(file.Cards.size(), 1u) << c.what;
        const Vcard& card = file.Cards[0];
        EXPECT_EQ(card.FullName, c.fullName) << c.what;
        // Null for a card without an ADR; the rows expect an empty street and locality there, so
        // they do not tell a missing address from an empty one.
        const VcardAddress* address = ChosenAddress(card, VcardChoice::Preferred);
        EXPECT_EQ(address ? address->Street : "", c.street) << c.what;
        EXPECT_EQ(address ? address->Locality : "", c.locality) << c.what;
    }
}

// N puts the family name before the given names, whose comma list is joined with a blank:
// "Ana,Maria" gives "Ana Maria". Of ORG the first part alone is kept, its escaped comma undone, so
// "Sales" and "East" drop out.
TEST(VcardReaderTest, ReadsTheNameOrganisationAndNumbersOfACard) {
    const VcardFile file =
        ReadVcards(Card("4.0", {"N:de la Cruz;Ana,Maria;;Dr.;", "ORG:ACME\\, Ltd;Sales;East",
                                "TEL;VALUE=uri;TYPE=work:tel:+34-91-1", "TEL;TYPE=home:+34 91 2",
                                "EMAIL;PREF=1:ana@example.org"}));
    ASSERT_FALSE(file.Error);
    const Vcard& card = file.Cards.at(0);
    EXPECT_EQ(card.FamilyName, "de la Cruz");
    EXPECT_EQ(card.GivenName, "Ana Maria");
    EXPECT_EQ(card.Organisation, "ACME, Ltd");
    ASSERT_EQ(card.Phones.size(), 2u);
    EXPECT_EQ(card.Phones[0].Text, "+34-91-1");
    EXPECT_EQ(ChosenValue(card.Phones, VcardChoice::Home)->Text, "+34 91 2");
    // The e-mail is not marked for work; with none that is, the choice falls back to what there
    // is.
    EXPECT_EQ(ChosenValue(card.Emails, VcardChoice::Work)->Text, "ana@example.org");
}

// The kind asked for comes first; preference decides among the matches or, with no match, among
// all the addresses. In the first row Home takes "Home 1" though "Work 1" is preferred; in the
// last, Home finds no match and takes "Pref" though "Work" stands before it. Without any mark the
// first address is taken.
TEST(VcardReaderTest, ChoosesTheAddressMarkedForWorkOrHomeThenThePreferred) {
    struct Case {
        const char* what;
        std::string text;
        std::string preferred, work, home;  // the street each choice takes
    };
    const std::vector<Case> cases = {
        {"3.0 types and pref",
         Card("3.0",
              {"ADR;TYPE=HOME:;;Home 1", "ADR;TYPE=WORK,PREF:;;Work 1", "ADR;TYPE=work:;;Work 2"}),
         "Work 1", "Work 1", "Home 1"},
        {"2.1 parameters alone",
         Card("2.1", {"ADR;WORK:;;Work 1", "ADR;HOME;PREF:;;Home 1", "ADR;HOME:;;Home 2"}),
         "Home 1", "Work 1", "Home 1"},
        {"4.0 PREF: the lowest is preferred",
         Card("4.0", {"ADR;PREF=50:;;Other", "ADR;TYPE=home;PREF=9:;;Home 9",
                      "ADR;TYPE=\"home,work\";PREF=3:;;Both 3"}),
         "Both 3", "Both 3", "Both 3"},
        {"none marked: the first, whatever is asked", Card("3.0", {"ADR:;;First", "ADR:;;Second"}),
         "First", "First", "First"},
        {"no home: the preferred", Card("3.0", {"ADR;TYPE=work:;;Work", "ADR;TYPE=pref:;;Pref"}),
         "Pref", "Work", "Pref"},
    };
    for (const Case& c : cases) {
        const VcardFile file = ReadVcards(c.text);
        ASSERT_FALSE(file.Error) << c.what;
        const Vcard& card = file.Cards.at(0);
        // Followed without a null check, so a row added above needs at least one ADR.
        EXPECT_EQ(ChosenAddress(card, VcardChoice::Preferred)->Street, c.preferred) << c.what;
        EXPECT_EQ(ChosenAddress(card, VcardChoice::Work)->Street, c.work) << c.what;
        EXPECT_EQ(ChosenAddress(card, VcardChoice::Home)->Street, c.home) << c.what;
    }
    // A card with no address gives null, not an empty address. The card lives in a temporary that
    // ends with this statement, so the pointer is just compared, not kept.
    EXPECT_EQ(ChosenAddress(ReadVcards(Card("3.0", {"FN:A"})).Cards.at(0), VcardChoice::Work),
              nullptr);
}

// The first line that is not blank decides, in either case and with blanks after it ignored. A
// BEGIN:VCARD further down does not make a vCard file of a CSV one.
TEST(VcardReaderTest, TellsAVcardFileByItsFirstLine) {
    EXPECT_TRUE(IsVcardText("begin:vcard\r\nEND:VCARD\r\n"));
    EXPECT_TRUE(IsVcardText("\r\n  \nBEGIN:VCARD  \n"));
    EXPECT_FALSE(IsVcardText("Name,Street\nBEGIN:VCARD\n"));
    EXPECT_FALSE(IsVcardText("BEGIN:VCALENDAR\n"));
    EXPECT_FALSE(IsVcardText(""));
}

TEST(VcardReaderTest, RefusesWhatIsNoVcardNamingTheCardAndLine) {
    const std::string good = Card("3.0", {"FN:Anna"});  // lines 1 to 4
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"a version of its own", good + Card("5.0", {"FN:B"}),
         "card 2, line 6: the card is of version \"5.0\"; the versions read are 2.1, 3.0 and 4.0"},
        {"a card never ended", good + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\n",
         "card 2, line 5: the card has no END:VCARD"},
        {"an end without its card", good + "END:VCARD\r\n",
         "line 5: END:VCARD stands where no card was begun"},
        {"text between the cards", good + "NOTE:x\r\n" + good,
         "line 5: the line stands outside a card (BEGIN:VCARD to END:VCARD)"},
        {"a CHARSET iconv lacks", Card("2.1", {"FN;CHARSET=X-NONE:B"}),
         "card 1, line 3: the CHARSET \"X-NONE\" is no encoding iconv knows"},
        {"bytes that are no text of their CHARSET",
         Card("2.1", {"FN;CHARSET=UTF-16LE;QUOTED-PRINTABLE:=41"}),
         "card 1, line 3: the value is not valid UTF-16LE"},
        // The labels of the cards before are looked at first.
        {"a card too wide before the broken one",
         Card("3.0", {"FN:" + std::string(31, 'x')}) + "BEGIN:VCARD\r\n",
         "card 1 (line 1), line1 ({FN}): the text is longer than 30 characters"},
        {"a name that is not UTF-8", Card("3.0", {"FN:Ren\xE9"}),
         "card 1 (line 1), line1 ({FN}): the text is not valid UTF-8; name the file's encoding "
         "with --input-encoding, as --input-encoding windows-1252"},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(c.text);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        EXPECT_TRUE(taken.FromVcards) << c.what;
        // All or nothing: a good card before the refused one gives no label either.
        EXPECT_TRUE(taken.Labels.empty()) << c.what;
    }
}

// Without templates the lines are the name, the first part of ORG, the street, the code with the
// locality, and the country; the region is left out. Empty ones close up, and an organisation
// equal to the name is not repeated. The key is the family name cut to 10 characters,
// "Papadopoulos" giving "Papadopoul"; without N it is empty, even if FN is there.
TEST(VcardLabelsTest, AContactGivesItsNameOrganisationAndAddress) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // of a 3.0 card
        std::string key;
        Lines labelLines;
    };
    const std::vector<Case> cases = {
        {"every part",
         {"N:Berg;Anna;;;", "FN:Anna Berg", "ORG:ACME Ltd;Sales",
          "ADR:;;Main St 1;Berlin;BE;10115;Germany"},
         "Berg",
         {"Anna Berg", "ACME Ltd", "Main St 1", "10115 Berlin", "Germany"}},
        {"no organisation and no country: the lines move up",
         {"N:Berg;Anna;;;", "FN:Anna Berg", "ADR:;;Main St 1;Berlin;;10115;"},
         "Berg",
         {"Anna Berg", "Main St 1", "10115 Berlin", "", ""}},
        {"a street of two lines",
         {"FN:Anna Berg", "ADR:;;Main St 1\\nBuilding B;Berlin;;10115;"},
         "",
         {"Anna Berg", "Main St 1", "Building B", "10115 Berlin", ""}},
        {"no address",
         {"N:Berg;Anna;;;", "FN:Anna Berg", "ORG:ACME"},
         "Berg",
         {"Anna Berg", "ACME", "", "", ""}},
        {"no FN: the given and family names",
         {"N:Papadopoulos;Sokratis;;;", "ADR:;;Odos 1;Athina;;10552;"},
         "Papadopoul",
         {"Sokratis Papadopoulos", "Odos 1", "10552 Athina", "", ""}},
        {"a company's card: the organisation is its name",
         {"FN:ACME Ltd", "ORG:ACME Ltd;", "ADR:;;Main St 1;Berlin;;;"},
         "",
         {"ACME Ltd", "Main St 1", "Berlin", "", ""}},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(Card("3.0", c.lines));
        ASSERT_EQ(taken.Refusal, "") << c.what;
        ASSERT_EQ(taken.Labels.size(), 1u) << c.what;
        EXPECT_EQ(taken.Labels[0].Lines, c.labelLines) << c.what;
        EXPECT_EQ(taken.Labels[0].SortKey, c.key) << c.what;
        EXPECT_EQ(taken.Labels[0].LabelCode, "") << c.what;
    }
    // Six lines do not fit a label: the card is refused, pointing to the templates.
    const std::string six = Card(
        "3.0", {"FN:Anna Berg", "ORG:ACME", "ADR:;;Main St 1\\nBuilding B;Berlin;;10115;Germany"});
    EXPECT_EQ(LabelsFromInput(Card("3.0", {"FN:Ben"}) + six).Refusal,
              "card 2 (line 5): the lines come to 6, {ADR.street} giving 2; a label has 5: say "
              "which parts make the lines with --lines, as --lines "
              "'{FN}|{ADR.street}|{ADR.code} {ADR.locality}|{ADR.country}'");
}

// Template names match in any case, as {n.family} does. The second card has just an FN, which no
// template here names, so the comma and dash between empty places make no label of it.
TEST(VcardLabelsTest, TemplatesNameTheContactsParts) {
    const std::string text =
        Card("3.0", {"N:Berg;Anna;;;", "TEL;TYPE=work:+49 30 1", "TEL;TYPE=home:+49 30 2",
                     "EMAIL:anna@example.org", "ADR;TYPE=home:;;Elm 3;Potsdam;BB;14467;DE",
                     "ADR;TYPE=work:;;Main St 1;Berlin;BE;10115;DE"}) +
        Card("3.0", {"FN:Passed over: no line comes of it"}) + Card("3.0", {"N:Cy;;;;"});
    CsvReading reading;
    // Three templates in order: the label's lines parted by |, the label code, and the sort key.
    reading.Templates =
        ParseTemplates("{n.family}, {N.given}|{ADR.street}|{ADR.region}-{ADR.code}|{TEL}|{EMAIL}",
                       "M{#:3}", "{ADR.Locality}")
            .Templates;
    // Applies to phones as well as addresses: the home TEL is taken though the work TEL comes
    // first.
    reading.Address = VcardChoice::Home;
    const CsvLabels taken = LabelsFromInput(text, {}, reading);
    ASSERT_EQ(taken.Refusal, "");
    ASSERT_EQ(taken.Labels.size(), 2u);
    EXPECT_EQ(taken.Labels[0].Lines,
              (Lines{"Berg, Anna", "Elm 3", "BB-14467", "+49 30 2", "anna@example.org"}));
    EXPECT_EQ(taken.Labels[0].LabelCode, "M001");
    EXPECT_EQ(taken.Labels[0].SortKey, "Potsdam");
    // With the given name and address empty, the blank after the comma and the dash between region
    // and code go too.
    EXPECT_EQ(taken.Labels[1].Lines, (Lines{"Cy,", "", "", "", ""}));
    // {#:3} counts labels, not cards: the third card makes the second label and gets 002.
    EXPECT_EQ(taken.Labels[1].LabelCode, "M002");
    // Card numbers from 1, one for each label, so a label can be traced to its card although card
    // 2 was passed over.
    EXPECT_EQ(taken.Rows, (std::vector<std::size_t>{1, 3}));

    // The unknown name is refused by LabelsFromInput, with no card or line given, as the fault
    // lies in the template and not in a contact.
    reading.Templates = ParseTemplates("{FN}|{Town}").Templates;
    EXPECT_EQ(LabelsFromInput(text, {}, reading).Refusal,
              "the place {Town} names no part of a contact; the parts are FN, N.given, N.family, "
              "ORG, ADR.street, ADR.locality, ADR.region, ADR.code, ADR.country, TEL, EMAIL");
}

}  // namespace
}  // namespace labeldesk
