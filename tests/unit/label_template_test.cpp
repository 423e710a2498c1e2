// Labels made by templates from an address list's columns: the lines an address gives with and
// without each part, the running number, the widths refused or cut, and the templates and
// headers that are refused before any row is read.
#include "csv/label_template.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "csv/label_csv.h"
#include "record_printer.h"

namespace labeldesk {
namespace {

using Lines = std::array<std::string, LineCount>;

// The names here are spelled otherwise than in ListHeader, {Postcode} against "Post Code" for one,
// so each address case also passes through the matching of column names.
const char* const Address = "{FirstName} {LastName}|{Company}|{Street}|{Postcode} {City}|{Country}";
const std::string ListHeader = "First Name,last_name,COMPANY,Street,Post Code,City,Country\n";

// Builds the reading the tests hand to LabelsFromCsv. Code and key stay unset unless given;
// Separator and Cut keep their defaults, and a test that needs them sets them on the result.
CsvReading Templates(std::string_view lines, std::optional<std::string_view> code = {},
                     std::optional<std::string_view> key = {}) {
    TemplatesChoice choice = ParseTemplates(lines, code, key);
    // The message is printed if a template is refused. The test goes on with empty templates,
    // since a function that returns a value cannot use an assertion that leaves it.
    EXPECT_TRUE(choice.Templates) << choice.Refusal;
    CsvReading reading;
    reading.Templates = std::move(choice.Templates);
    return reading;
}

// A line whose places are all empty is dropped and the lines after it move up, with blanks filling
// the end. Within a line the gap closes too: without a post code "{Postcode} {City}" would give "
// Berlin", and the blank in front goes.
TEST(LabelTemplateTest, AnAddressSitsTogetherWhateverItLacks) {
    struct Case {
        const char* what;
        std::string row;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"every part",
         "Anna,Berg,ACME Ltd,Main St 1,10115,Berlin,Germany",
         {"Anna Berg", "ACME Ltd", "Main St 1", "10115 Berlin", "Germany"}},
        {"no company: the lines below move up",
         "Anna,Berg,,Main St 1,10115,Berlin,Germany",
         {"Anna Berg", "Main St 1", "10115 Berlin", "Germany", ""}},
        {"no company and no country",
         "Anna,Berg,,Main St 1,10115,Berlin,",
         {"Anna Berg", "Main St 1", "10115 Berlin", "", ""}},
        {"a company of blanks is none",
         "Anna,Berg,   ,Main St 1,10115,Berlin,UK",
         {"Anna Berg", "Main St 1", "10115 Berlin", "UK", ""}},
        {"no post code: the city alone",
         "Anna,Berg,,Main St 1,,Berlin,",
         {"Anna Berg", "Main St 1", "Berlin", "", ""}},
        {"no first name: the last name alone",
         ",Berg,ACME,Main St 1,10115,Berlin,",
         {"Berg", "ACME", "Main St 1", "10115 Berlin", ""}},
        {"extra blanks collapse, at either end too",
         "  Anna ,\tBerg  ,ACME   Ltd,Main  St 1 ,10115,  Berlin,Germany ",
         {"Anna Berg", "ACME Ltd", "Main St 1", "10115 Berlin", "Germany"}},
        {"only a name", "Anna,,,,,,", {"Anna", "", "", "", ""}},
        {"a field in quotes keeps its comma",
         "Anna,Berg,\"Smith, Jones & Co\",Main St 1,,Rome,",
         {"Anna Berg", "Smith, Jones & Co", "Main St 1", "Rome", ""}},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromCsv(ListHeader + c.row + "\n", {}, Templates(Address));
        ASSERT_EQ(taken.Refusal, "") << c.what;
        ASSERT_EQ(taken.Labels.size(), 1u) << c.what;
        EXPECT_EQ(taken.Labels[0].Lines, c.lines) << c.what;
        // With no template for the code or the key, both stay empty; neither is filled from a
        // column of the list.
        EXPECT_EQ(taken.Labels[0].LabelCode, "") << c.what;
        EXPECT_EQ(taken.Labels[0].SortKey, "") << c.what;
    }
}

// A line lives or goes by its places: Anna has no department, so "Attn: " goes with it, and Ben
// has no reference, so "Ref. " does. PRIVATE has no place that could be empty and is kept for
// both.
TEST(LabelTemplateTest, TextAroundThePlacesGoesWithThemAndALineWithoutPlacesStays) {
    const std::string text = "Name,Dept,Ref\nAnna,,7\nBen,Sales,\n";
    // The first line reads as "{{", then {Name}, then "}}", which gives "{Anna}". In the last line
    // each {|} is a bar of the text and {#} the running number, so Anna's row gives "| 1 |".
    const CsvLabels taken = LabelsFromCsv(
        text, {}, Templates("{{{Name}}}|Attn: {Dept}|PRIVATE|Ref. {Ref} {{#}}|{|} {#} {|}"));
    ASSERT_EQ(taken.Refusal, "");
    ASSERT_EQ(taken.Labels.size(), 2u);
    // "{{" and "}}" are braces; a line of text alone is no blank line; "{#}" is no place.
    EXPECT_EQ(taken.Labels[0].Lines, (Lines{"{Anna}", "PRIVATE", "Ref. 7 {#}", "| 1 |", ""}));
    EXPECT_EQ(taken.Labels[1].Lines, (Lines{"{Ben}", "Attn: Sales", "PRIVATE", "| 2 |", ""}));
}

// The code mixes text, the running number and a column, and the key names {city} in small letters
// for the column "City". Cy's row has no city, so its key is empty, but the label is still made.
TEST(LabelTemplateTest, TheCodeAndKeyAreMadeToWithTheRunningNumber) {
    // Rows that hold nothing are passed over and take no number.
    const std::string text = "Id,City,Name\n7,Oslo,Anna\n,,\n8,Rome,Ben\n9,, Cy \n";
    const CsvLabels taken = LabelsFromCsv(text, {}, Templates("{Name}", "M-{#}/{Id}", "{city}"));
    ASSERT_EQ(taken.Refusal, "");
    ASSERT_EQ(taken.Labels.size(), 3u);
    const std::vector<std::array<std::string, 3>> expected = {
        {"M-1/7", "Oslo", "Anna"}, {"M-2/8", "Rome", "Ben"}, {"M-3/9", "", "Cy"}};
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(taken.Labels[at].LabelCode, expected[at][0]);
        EXPECT_EQ(taken.Labels[at].SortKey, expected[at][1]);
        EXPECT_EQ(taken.Labels[at].Lines[0], expected[at][2]);
    }
    // Rows are counted in the file with the header as row 1, and the empty row 3 counts here
    // although it takes no running number. So the labels numbered 1, 2 and 3 come from rows 2, 4
    // and 5.
    EXPECT_EQ(taken.Rows, (std::vector<std::size_t>{2, 4, 5}));
}

TEST(LabelTemplateTest, AFieldTooLongIsRefusedByRowAndTemplateOrCut) {
    // One character past the limit of 30. The first 30 end in the blank before "B", and the cut
    // line expected below is the 29 characters without that blank.
    const std::string street31 = "Long Street Name Number 12345 B";  // 31 characters
    ASSERT_EQ(street31.size(), 31u);
    // Three bytes of UTF-8 for one character that takes two cells, so a width counted in bytes or
    // in characters would give a different answer from one counted in cells.
    const std::string han = "\xE6\xBC\xA2";  // two cells
    std::string hanLine;
    for (int k = 0; k < 16; ++k) hanLine += han;  // 32 cells
    struct Case {
        const char* what;
        std::string text;
        std::optional<TextEncoding> encoding;
        std::string refusal;
        // Counted from 0, while the refusal counts from 1: index 1 goes with "line2".
        std::size_t cutAt;    // the line that is cut
        std::string cutLine;  // as the data file's bytes
        std::string cutCode;
    };
    // In the second case the name is empty and the street moves up, so the refusal says line1,
    // where the text would be printed, beside the template it came from. "No-123456789012-1" has
    // 17 characters, and cutting it to 15 takes off the running number. Of the 16 wide characters
    // 15 stay, 30 cells.
    const std::vector<Case> cases = {
        {"a line of 31", "Name,Street,Id\nAnna,Short,1\nBen," + street31 + ",2\n",
         TextEncoding::Cp437,
         "row 3, column line2 ({Street}): the text is longer than 30 characters", 1,
         "Long Street Name Number 12345", "No-2-2"},
        {"a line of 31 after a line that moved up", "Name,Street,Id\n," + street31 + ",2\n",
         TextEncoding::Cp437,
         "row 2, column line1 ({Street}): the text is longer than 30 characters", 0,
         "Long Street Name Number 12345", "No-2-1"},
        {"a code of 16", "Name,Street,Id\nAnna,x,123456789012\n", TextEncoding::Cp437,
         "row 2, column code (No-{Id}-{#}): the text is longer than 15 characters", 1, "x",
         "No-123456789012"},
        {"a line of 32 cells in UTF-8", "Name,Street,Id\nAnna," + hanLine + ",3\n",
         TextEncoding::Utf8,
         "row 2, column line2 ({Street}): the text is longer than 30 characters, a wide "
         "character counting two",
         1, hanLine.substr(0, 15 * han.size()), "No-3-1"},
    };
    for (const Case& c : cases) {
        // The same reading serves both runs, first with Cut left at its default and then with it
        // set, so the flag alone makes the difference between a refusal and a cut.
        CsvReading reading = Templates("{Name}|{Street}", "No-{Id}-{#}");
        const CsvLabels refused = LabelsFromCsv(c.text, c.encoding, reading);
        EXPECT_EQ(refused.Refusal, c.refusal) << c.what;
        // One field that is too long refuses the whole file: in the first case Anna's row above it
        // is fine, and still no label comes back.
        EXPECT_TRUE(refused.Labels.empty()) << c.what;
        reading.Cut = true;
        const CsvLabels cut = LabelsFromCsv(c.text, c.encoding, reading);
        ASSERT_EQ(cut.Refusal, "") << c.what;
        // The row with the long field is the last one in each case, so the last label is the one
        // that was cut.
        const LabelRecord& last = cut.Labels.back();
        EXPECT_EQ(last.Lines[c.cutAt], c.cutLine) << c.what;
        EXPECT_EQ(last.LabelCode, c.cutCode) << c.what;
    }
}

// ParseTemplates finds these faults from the template text alone, before there is a file. The
// message quotes the line at fault and gives its number among the lines, or calls it the code.
TEST(LabelTemplateTest, TemplatesThatCannotBeReadAreRefused) {
    struct Case {
        const char* what;
        std::string lines;
        std::optional<std::string> code;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"six lines",
         "a|b|c|d|e|f",
         {},
         "the lines \"a|b|c|d|e|f\" are 6 lines; a label has 5 (write {|} for a '|' in a line)"},
        {"a place left open",
         "{Name}|{Street",
         {},
         "line 2 of the lines, \"{Street\": a '{' is never closed"},
        {"a brace alone",
         "Name}",
         {},
         "line 1 of the lines, \"Name}\": a '}' stands alone (write \"}}\" for one)"},
        {"an empty place",
         "{ }",
         {},
         "line 1 of the lines, \"{ }\": the place { } names no column"},
        {"a code left open", "{Name}", "{Id", "the code \"{Id\": a '{' is never closed"},
    };
    for (const Case& c : cases) {
        // The code is passed only where a case has one; the explicit optional type is needed so
        // that both branches of the conditional agree.
        const TemplatesChoice choice = ParseTemplates(
            c.lines, c.code ? std::optional<std::string_view>(*c.code) : std::nullopt);
        EXPECT_FALSE(choice.Templates) << c.what;
        EXPECT_EQ(choice.Refusal, c.refusal) << c.what;
    }
    // A '|' inside a place splits no line.
    const TemplatesChoice five = ParseTemplates("a|b|c|d|{|}e{|}");
    ASSERT_TRUE(five.Templates) << five.Refusal;
    // Four bars stand outside braces, which makes five lines. If the two {|} split as well there
    // would be seven, and the text would be refused.
    EXPECT_EQ(five.Templates->Lines.size(), 5u);
}

// The header is checked against the places first, and the first trouble ends the reading. The
// unclosed quote in row 2 is never reached, and a column named twice is reported although {Street}
// and {Town} are lacking as well.
TEST(LabelTemplateTest, APlaceTheHeaderLacksIsRefusedBeforeAnyRow) {
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;
        std::optional<char> separator;
    };
    const std::vector<Case> cases = {
        {"a column the header lacks, the rows unread",
         "First Name,Street,,\nAnna,\"never closed\n",
         "row 1: the header has no column \"Town\" for {Town}; its columns are First Name, "
         "Street",
         {}},
        {"a column named twice",
         "first_name,FIRST NAME\nA,B\n",
         "row 1: the header names the column of {FirstName} twice, in columns 1 and 2",
         {}},
        {"a header read with the wrong separator", "First Name;Street;Town\nAnna;Main St;Oslo\n",
         "row 1: the header has no column \"FirstName\" for {FirstName}; its columns are First "
         "Name;Street;Town; the file seems to be separated by ';': say --separator ';'",
         ','},
    };
    for (const Case& c : cases) {
        CsvReading reading = Templates("{FirstName}|{Street}|{Town}");
        // Set only in the last case: a forced ',' turns "First Name;Street;Town" into a single
        // column, and the refusal then points to the ';' it sees in the header. The other cases
        // leave the separator unset.
        reading.Separator = c.separator;
        const CsvLabels taken = LabelsFromCsv(c.text, {}, reading);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        EXPECT_TRUE(taken.Labels.empty()) << c.what;
    }
}

TEST(LabelTemplateTest, ColumnsAreKnownWhateverTheirCaseBlanksAndUnderscores) {
    for (const char* name : {"FirstName", "first_name", "First Name", "FIRST_NAME", " firstname "})
        EXPECT_EQ(ColumnKey(name), "firstname") << name;
    // Only case, blanks and underscores are disregarded. A hyphen stays part of the key, so
    // "First-Name" is a different column.
    EXPECT_NE(ColumnKey("First-Name"), "firstname");
    const CsvLabels taken = LabelsFromCsv("FIRST NAME,Post_Code\nAnna,0042\n", {},
                                          Templates("{first_name} {postcode}"));
    ASSERT_EQ(taken.Refusal, "");
    // The post code keeps its leading zeros, since fields are carried as text and never turned
    // into numbers.
    EXPECT_EQ(taken.Labels.at(0).Lines[0], "Anna 0042");
}

}  // namespace
}  // namespace labeldesk
