// The text spreadsheets save, as import reads it: UTF-16 with its mark (Excel's "Unicode text"),
// UTF-8 with or without one, any encoding iconv knows when it is named, and refused with a hint
// when it is not; cells of several lines in templates; running numbers padded and counted on.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "csv/input_text.h"
#include "csv/label_input.h"
#include "csv/label_template.h"
#include "record_printer.h"

namespace labeldesk {
namespace {

using Lines = std::array<std::string, LineCount>;

// The text in UTF-16, with the mark of its byte order first.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    // The mark is U+FEFF in the order the text will have: FE FF with the high byte first, FF FE
    // with the low byte first. Neither byte is zero, so building the string from a literal keeps
    // both.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Shifting and masking work on the unit's value, so the bytes come out the same whatever
        // the byte order of the machine running the test: U+0141 gives high 0x01 and low 0x41,
        // appended as 41 01 for little-endian.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces make a string of exactly two chars. An ASCII letter has a zero high byte ('N'
        // is 4E 00 in little-endian), and anything that took the bytes as a C string would stop
        // there.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A reading ready for LabelsFromInput. In the templates '|' parts one label line from the next, so
// "{Name}|{City}" fills the first two; without a code or an encoding those stay unset.
CsvReading Templates(std::string_view lines, std::optional<std::string_view> code = {},
                     std::optional<std::string> encoding = {}) {
    TemplatesChoice choice = ParseTemplates(lines, code);
    // An ASSERT returns without a value, which a function returning a CsvReading cannot do, so a
    // refused template is only recorded here and the caller's own checks still run.
    EXPECT_TRUE(choice.Templates) << choice.Refusal;
    CsvReading reading;
    reading.Templates = std::move(choice.Templates);
    reading.InputEncoding = std::move(encoding);
    return reading;
}

TEST(SpreadsheetTextTest, TextOfAnyEncodingWithItsMarkOrNamedGivesTheSameLabels) {
    const std::u16string tabbed = u"Name\tCity\r\nAnna Berg\tBerlin\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> encoding;
        std::string line1, line2;
    };
    // No case says what separates the cells: tab, semicolon and comma each have to be found from
    // the text. Expected lines are UTF-8 whatever came in, as the byte 0x80 of Windows-1252
    // becomes the euro sign, E2 82 AC. Literals are split before a 'd' because a hex escape would
    // otherwise take it as another digit.
    const std::vector<Case> cases = {
        {"UTF-16 little-endian", Utf16(tabbed, false), {}, "Anna Berg", "Berlin"},
        {"UTF-16 big-endian", Utf16(tabbed, true), {}, "Anna Berg", "Berlin"},
        {"UTF-16 beyond Latin-1, as Excel saves Unicode text",
         Utf16(u"Name\tCity\r\nM\u00FCller\t\u0141\u00F3d\u017A\r\n", false),
         {},
         "M\xC3\xBCller",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA"},
        {"the mark says what the text is, whatever is named", Utf16(tabbed, true), "windows-1252",
         "Anna Berg", "Berlin"},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBFName;City\nZo\xC3\xAB;K\xC3\xB6ln\n",
         {},
         "Zo\xC3\xAB",
         "K\xC3\xB6ln"},
        {"Windows-1252 named", "Name;City\nM\xFCller \x80;K\xF6ln\n", "windows-1252",
         "M\xC3\xBCller \xE2\x82\xAC", "K\xC3\xB6ln"},
        {"ISO 8859-2 named", "Name,City\nAnna,\xA3\xF3\x64\xBC\n", "ISO-8859-2", "Anna",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA"},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(c.bytes, TextEncoding::Utf8,
                                                Templates("{Name}|{City}", {}, c.encoding));
        // A refusal or a missing label ends the test here, before Labels[0] is indexed below.
        ASSERT_EQ(taken.Refusal, "") << c.what;
        ASSERT_EQ(taken.Labels.size(), 1u) << c.what;
        // Lines are compared as a whole array, so the three that no template fills must be empty
        // too.
        EXPECT_EQ(taken.Labels[0].Lines, (Lines{c.line1, c.line2, "", "", ""})) << c.what;
    }
}

TEST(SpreadsheetTextTest, TextThatIsNotItsEncodingIsRefusedByRow) {
    // The byte FC can occur nowhere in UTF-8. It stands in the third row, counting the header as
    // the first, after a row that reads well.
    const std::string cp1252 = "Name;City\nAnna;Oslo\nM\xFCller;K\xF6ln\n";
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> encoding;
        CsvReading reading;
        std::string refusal;
    };
    // Rows are counted with the header as row 1. In the third case the quoted break keeps Anna and
    // Berg in row 2, so X is row 3 though it stands on the fourth line of text. In the last, the
    // single byte after the final line feed is half a UTF-16 unit and begins row 3.
    const std::vector<Case> cases = {
        {"Windows-1252 read as UTF-8, by templates",
         cp1252,
         {},
         Templates("{Name}|{City}"),
         "row 3, column line1 ({Name}): the text is not valid UTF-8; name the file's encoding with "
         "--input-encoding, as --input-encoding windows-1252 for the CSV of an older Excel in "
         "western Europe"},
        {"Windows-1252 read as UTF-8, as a label's seven columns",
         "C1,K1,Caf\xE9,,,,\n",
         {},
         {},
         "row 1, column line1: the text is not valid UTF-8; name the file's encoding with "
         "--input-encoding, as --input-encoding windows-1252 for the CSV of an older Excel in "
         "western Europe"},
        // 0x81 is no character of Windows-1252; the row is counted as CSV counts rows.
        {"a byte its encoding lacks", "Name;City\n\"Anna\nBerg\";Oslo\nX;\x81\n", "windows-1252",
         Templates("{Name}|{City}", {}, "windows-1252"),
         "row 3: the text is not valid windows-1252"},
        {"UTF-16 cut short",
         Utf16(u"Name\nAnna\n", false) + "A",
         {},
         Templates("{Name}"),
         "row 3: the text is not valid UTF-16LE"},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(c.bytes, {}, c.reading);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        // One bad row refuses the whole input: Anna of Oslo comes before the bad byte and still
        // gets no label.
        EXPECT_TRUE(taken.Labels.empty()) << c.what;
    }
    EXPECT_TRUE(IsKnownEncoding("windows-1252"));
    EXPECT_TRUE(IsKnownEncoding("UTF-16LE"));
    EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
    EXPECT_FALSE(IsKnownEncoding(""));
}

TEST(SpreadsheetTextTest, ACellOfSeveralLinesGivesALineForEachOfThem) {
    const std::string header = "Name,Street,City,Country\n";
    struct Case {
        const char* what;
        std::string row;
        std::string lines;  // the templates
        Lines labelLines;
    };
    // Four templates for a label of five lines leave one to spare, so a street of two lines just
    // fits when no other cell is empty.
    const char* const address = "{Name}|{Street}|{City}|{Country}";
    // Lines left empty are dropped and the rest close up. In the second case the street gives
    // three lines, which with Anna and Berlin make five; the empty country takes none, or there
    // would be six. In the last, "Attn: " goes along with its empty street, and Berlin moves up to
    // the second line.
    const std::vector<Case> cases = {
        {"a street of two lines: the lines below move down",
         "Anna,\"Main St 1\nBuilding B\",Berlin,Germany",
         address,
         {"Anna", "Main St 1", "Building B", "Berlin", "Germany"}},
        {"CR LF and CR break lines too, and empty ones go",
         "Anna,\"Main St 1\r\n\r\nBuilding B\rGate 2\n\",Berlin,",
         address,
         {"Anna", "Main St 1", "Building B", "Gate 2", "Berlin"}},
        {"the text around a place goes with its first and last lines",
         "Anna,\"Main St 1\nBuilding B\",Berlin,",
         "{Name}|Attn: {Street} (rear)|{City}",
         {"Anna", "Attn: Main St 1", "Building B (rear)", "Berlin", ""}},
        {"a cell of line breaks alone is empty",
         "Anna,\"\n\r\n\",Berlin,",
         "{Name}|Attn: {Street}|{City}",
         {"Anna", "Berlin", "", "", ""}},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(header + c.row + "\n", {}, Templates(c.lines));
        ASSERT_EQ(taken.Refusal, "") << c.what;
        ASSERT_EQ(taken.Labels.size(), 1u) << c.what;
        EXPECT_EQ(taken.Labels[0].Lines, c.labelLines) << c.what;
    }
    // In the code and the key a line break is a blank.
    const CsvLabels coded =
        LabelsFromInput("Id,Name\n\"A\n7\",Anna\n", {}, Templates("{Name}", "{Id}"));
    ASSERT_EQ(coded.Refusal, "");
    EXPECT_EQ(coded.Labels.at(0).LabelCode, "A 7");

    // Six lines do not fit: the row is refused, --cut or not.
    const std::string six = header + "Ben,x,y,z\n" + "Anna,\"a\nb\nc\",Berlin,Germany\n";
    CsvReading reading = Templates(address);
    EXPECT_EQ(LabelsFromInput(six, {}, reading).Refusal,
              "row 3: the lines come to 6, {Street} giving 3; a label has 5");
    reading.Cut = true;
    EXPECT_EQ(LabelsFromInput(six, {}, reading).Refusal,
              "row 3: the lines come to 6, {Street} giving 3; a label has 5");
    // Without templates a field is a field of the data file, which holds no line break.
    EXPECT_EQ(LabelsFromInput("C1,K1,\"a\nb\",,,,\n").Refusal,
              "row 1, column line1: the text holds a line break, which a field of the data file "
              "cannot hold");
}

TEST(SpreadsheetTextTest, RunningNumbersArePaddedAndCountedOnAsAsked) {
    const std::string text = "Name\nAnna\nBen\n";
    struct Case {
        const char* code;
        std::string first, second;
    };
    // The number after '+' is added to the label's position, and the one after ':' is the least
    // count of digits: {#+1000:6} on the first label is 1 + 1000, padded to 001001. Each place has
    // its own offset, so the {#} beside it still gives 1.
    const std::vector<Case> cases = {
        {"{#}", "1", "2"},
        {"{#:4}", "0001", "0002"},
        {"{#+1000}", "1001", "1002"},
        {"M{#+1000:6}-{#}", "M001001-1", "M001002-2"},
        {"{#:1}", "1", "2"},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromInput(text, {}, Templates("{Name} {#:2}", c.code));
        ASSERT_EQ(taken.Refusal, "") << c.code;
        ASSERT_EQ(taken.Labels.size(), 2u) << c.code;
        EXPECT_EQ(taken.Labels[0].LabelCode, c.first) << c.code;
        EXPECT_EQ(taken.Labels[1].LabelCode, c.second) << c.code;
        // The place in the line counts the same labels as the code but keeps its own form, so the
        // second label reads 02 whatever the code adds or pads.
        EXPECT_EQ(taken.Labels[1].Lines[0], "Ben 02") << c.code;
    }
    // Refused are a width that is missing, zero, 16 or not a number, an offset that is missing or
    // negative, and a width put before the offset: {#+1000:6} is read, {#:4+1} is not.
    for (const char* wrong : {"{#:}", "{#:0}", "{#:16}", "{#+}", "{#+-3}", "{#:4+1}", "{#+1:x}"}) {
        const TemplatesChoice choice = ParseTemplates("{Name}", std::string_view(wrong));
        EXPECT_FALSE(choice.Templates) << wrong;
        // The message quotes the whole code first and then the place at fault; here the code is
        // that one place, so the same text appears twice.
        EXPECT_EQ(choice.Refusal, "the code \"" + std::string(wrong) + "\": " + wrong +
                                      " is no running number: {#} numbers the labels from 1, "
                                      "{#:4} with four digits (0001), {#+1000} from 1001")
            << wrong;
    }
    // A column whose name starts with '#' is a place still.
    const CsvLabels taken = LabelsFromInput("#No,Name\n7,Anna\n", {}, Templates("{#No} {Name}"));
    ASSERT_EQ(taken.Refusal, "");
    // The 7 comes from the column's cell; read as a running number, the place would have given 1
    // for this first label.
    EXPECT_EQ(taken.Labels.at(0).Lines[0], "7 Anna");
}

}  // namespace
}  // namespace labeldesk
