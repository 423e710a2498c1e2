// The CSV reader and writer, and labels to and from CSV rows: the quoting, the byte-order mark,
// the header in any order, and each refusal with the row and column it names.
#include "csv/csv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "csv/label_csv.h"
#include "record_printer.h"

namespace labeldesk {
namespace {

using Rows = std::vector<CsvRow>;

// A row of seven fields as CSV text, with an LF.
std::string Row(const std::string& fields) { return fields + "\n"; }

// The column names in record order, ended by an LF. Put before the data it takes row 1, so the
// first label under it stands in row 2, which the expected FirstRow values and refusals below
// count on. It is also compared with what CsvHeaderLine writes, so a renamed column has to change
// here too.
const std::string Header = "code,sort_key,line1,line2,line3,line4,line5\n";

// A line end closes the row before it and opens none after it: "a,b\nc,d\n" has two rows, not
// three. CR LF has to count as one end; taken as two, it would put a row of one empty field
// between the rows, just as a real empty line does.
TEST(CsvParserTest, ReadsRowsAndFields) {
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"an empty text has no rows", "", {}},
        {"one row without a line end", "a,b,c", {{"a", "b", "c"}}},
        {"LF ends a row", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CR LF ends a row", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"CR alone ends a row", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"line ends mixed", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"a comma at the very end leaves an empty field", "a,", {{"a", ""}}},
        {"a comma before the line end leaves an empty field", "a,\nb", {{"a", ""}, {"b"}}},
        {"an empty line is a row of one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"blanks are kept", " a , b \n", {{" a ", " b "}}},
        {"a quoted field holds commas", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"a doubled quote is a quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"a quoted field holds CR LF and LF", "\"a\r\nb\nc\",d\ne\n", {{"a\r\nb\nc", "d"}, {"e"}}},
        {"a quoted empty field", "\"\",\"\"\n", {{"", ""}}},
        {"a quoted field at the very end", "a,\"b\"", {{"a", "b"}}},
        {"a quoted field before CR LF", "\"a\"\r\n\"b\"\r\n", {{"a"}, {"b"}}},
        {"a byte-order mark at the start is skipped",
         "\xEF\xBB\xBF"
         "a,b\n",
         {{"a", "b"}}},
        {"a byte-order mark before a quoted field", "\xEF\xBB\xBF\"a\"\n", {{"a"}}},
        {"a byte-order mark further on is text",
         "a,\xEF\xBB\xBF"
         "b\n",
         {{"a",
           "\xEF\xBB\xBF"
           "b"}}},
        {"UTF-8 passes whole", "\xC3\xA9,\xE2\x94\x82\n", {{"\xC3\xA9", "\xE2\x94\x82"}}},
    };
    for (const Case& c : cases) {
        const CsvTable table = ParseCsv(c.text);
        // The message is built only when the expectation fails, which is when Error holds a value,
        // so reading Problem through it needs no check of its own.
        EXPECT_FALSE(table.Error.has_value()) << c.what << ": " << table.Error->Problem;
        EXPECT_EQ(table.Rows, c.rows) << c.what;
    }
}

TEST(CsvParserTest, ErrorsNameTheirRowAndFieldAndKeepTheRowsBefore) {
    struct Case {
        const char* what;
        std::string text;
        // Both count from 1. A row is a CSV row, not a line of text, and an unclosed quote is
        // named where it opened: in "x\n\"a\nb\nc" that is row 2, column 1, although the text runs
        // on for two more lines.
        std::size_t row, column;
        std::string problem;
        // Rows finished before the error are kept and the broken one is dropped, even if some of
        // its fields were read. In each case this is the error's row less one: an error in row 3
        // leaves 2 rows.
        std::size_t rowsBefore;
    };
    const std::string noClose = "the quoted field has no closing quote";
    const std::string afterClose = "text follows the closing quote of the field";
    const std::string inside = "a quote stands inside a field that does not start with one";
    const std::vector<Case> cases = {
        {"a quote never closed", "a,b\nc,\"d\ne", 2, 2, noClose, 1},
        {"a quote never closed, named where it began", "x\n\"a\nb\nc", 2, 1, noClose, 1},
        {"a lone quote", "\"", 1, 1, noClose, 0},
        {"text after the closing quote", "a\nb,\"c\"d,e\n", 2, 2, afterClose, 1},
        {"a blank after the closing quote", "\"a\" ,b\n", 1, 1, afterClose, 0},
        {"a quote inside a field", "a,b\"c\n", 1, 2, inside, 0},
        {"a quote at the end of a field", "a\nb\nc,d,e\"\n", 3, 3, inside, 2},
    };
    for (const Case& c : cases) {
        const CsvTable table = ParseCsv(c.text);
        // ASSERT rather than EXPECT, because the lines below read through the optional and must
        // not run when it is empty.
        ASSERT_TRUE(table.Error.has_value()) << c.what;
        EXPECT_EQ(table.Error->Row, c.row) << c.what;
        EXPECT_EQ(table.Error->Column, c.column) << c.what;
        EXPECT_EQ(table.Error->Problem, c.problem) << c.what;
        EXPECT_EQ(table.Rows.size(), c.rowsBefore) << c.what;
    }
}

// Only a comma, a quote, a CR or an LF brings quotes. Blanks at either end need none, as the
// parser keeps them. A field that is a single quote is written as four: the opening one, the quote
// doubled, and the closing one.
TEST(CsvWriterTest, QuotesOnlyTheFieldsThatNeedIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"", ""},
        {" blanks kept ", " blanks kept "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
        {"\xE2\x94\x82\xC3\xA9", "\xE2\x94\x82\xC3\xA9"},
    };
    for (const auto& [field, written] : cases) EXPECT_EQ(CsvField(field), written) << field;
    // The empty last field still shows as the comma before the line end; without that comma the
    // row would read back with two fields instead of three.
    EXPECT_EQ(CsvLine({"a", "b,c", ""}, "\r\n"), "a,\"b,c\",\r\n");
    EXPECT_EQ(CsvLine({"x"}, "\n"), "x\n");
}

// The writer and the parser have to agree on the awkward rows. A row of one empty field is written
// as a bare line end and must come back as that row rather than vanish. The byte-order mark stands
// in a third field, because at the very start of a text the parser would skip it.
TEST(CsvWriterTest, WhatIsWrittenReadsBackAsTheSameRow) {
    const Rows rows = {
        {"a", "b"},
        {""},
        {"", "", ""},
        {"\"", ",", "\r\n", "\n", "\r"},
        {"\"quoted\" at the start", "ends with a quote\"", "a,\"b\",c"},
        {" ", "\xC3\xA9\xE2\x94\x82", "\xEF\xBB\xBF"},
    };
    for (const CsvRow& row : rows) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            // The row is written twice so that its end is tested as well: a line end that was
            // missed or counted twice would change the second copy or the number of rows.
            const std::string text = CsvLine(row, lineEnd) + CsvLine(row, lineEnd);
            const CsvTable table = ParseCsv(text);
            EXPECT_FALSE(table.Error.has_value()) << text;
            EXPECT_EQ(table.Rows, (Rows{row, row})) << text;
        }
    }
}

// Field bytes go out as the UTF-8 of their glyphs, control codes included: byte 1 leaves as ☺ and
// byte 255 as a no-break space. The blank in the last line is kept, and the empty third line
// leaves two commas side by side.
TEST(CsvLabelsTest, ExportedLinesAreUtf8InRecordOrder) {
    // The literal is split after \x82 because a hex escape runs on over every hex digit that
    // follows: joined, \x821 would be read as one escape.
    const LabelRecord record{
        "C\x82"
        "1",
        "K,1",
        {"say \"hi\"", "\xB3\xC4\xDB", "", "\x01\xFF", " "}};
    EXPECT_EQ(CsvHeaderLine("\n"), Header);
    // Two kinds of quoting reason meet here: "K,1" is quoted for its comma, and the first line for
    // its quotes, which are doubled as well. The CR LF passed in ends the line, while the header
    // above was asked for with an LF.
    EXPECT_EQ(CsvLabelLine(record, "\r\n"),
              "C\xC3\xA9"
              "1,\"K,1\",\"say \"\"hi\"\"\",\xE2\x94\x82\xE2\x94\x80\xE2\x96\x88,,"
              "\xE2\x98\xBA\xC2\xA0, \r\n");
    // Byte 0 shows as a blank on the PC and is written as one.
    EXPECT_EQ(Cp437ToUtf8(std::string("a\0b", 3)), "a b");
}

// All the cases hold the same label, so a column put in the wrong place shows up as a difference
// from the one expected record. Without a header the fields are taken in record order; with one,
// each field goes where its name says, whatever the letter case or the blanks and tabs around the
// name.
TEST(CsvLabelsTest, ColumnsComeInRecordOrderOrAsTheHeaderNamesThem) {
    const LabelRecord expected{"C1", "K1", {"one", "two", "three", "four", "five"}};
    struct Case {
        const char* what;
        std::string text;
        // The row of the text in which the first label stands, counted from 1. It is 2 under a
        // header and 1 without, and a byte-order mark does not change it.
        std::size_t firstRow;
    };
    const std::vector<Case> cases = {
        {"no header", Row("C1,K1,one,two,three,four,five"), 1},
        {"the header", Header + Row("C1,K1,one,two,three,four,five"), 2},
        {"the header in another order",
         "line5,line1,code,line4,sort_key,line3,line2\n" + Row("five,one,C1,four,K1,three,two"), 2},
        {"names in any letter case and blanks around them",
         " Line5 ,LINE1,Code,line4,\tSort_Key,line3,line2\r\n" +
             Row("five,one,C1,four,K1,three,two"),
         2},
        {"a byte-order mark before the header",
         "\xEF\xBB\xBF"
         "sort_key,code,line1,line2,line3,line4,line5\n" +
             Row("K1,C1,one,two,three,four,five"),
         2},
        {"a byte-order mark, no header", "\xEF\xBB\xBF" + Row("C1,K1,one,two,three,four,five"), 1},
        {"quoted names and fields",
         "\"code\",sort_key,line1,line2,line3,line4,\"line5\"\n\"C1\",K1,one,two,three,four,"
         "\"five\"",
         2},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromCsv(c.text);
        EXPECT_EQ(taken.Refusal, "") << c.what;
        EXPECT_EQ(taken.Labels, std::vector<LabelRecord>{expected}) << c.what;
        EXPECT_EQ(taken.FirstRow, c.firstRow) << c.what;
    }
}

// Width is measured after the conversion, not in the bytes of the CSV text. Pictures of control
// codes become those codes again, so ☺ is stored as byte 1, and a quoted blank stays a blank,
// distinct from the empty field before it.
TEST(CsvLabelsTest, FieldsBecomeCodePage437AndAreMeasuredInCharacters) {
    // 30 é take 60 bytes of UTF-8 and 30 of code page 437: the line is full, not too long.
    std::string thirty;
    for (int k = 0; k < 30; ++k) thirty += "\xC3\xA9";
    const CsvLabels taken =
        LabelsFromCsv(Row("\xE2\x98\xBA,\xC2\xA0,\xE2\x94\x82\xE2\x96\x88,"
                          "\xE2\x8C\x82," +
                          thirty + ",\"\",\" \""));
    ASSERT_EQ(taken.Refusal, "");
    // Indexing the first label below needs it to be there, so the test stops here if the count is
    // wrong.
    ASSERT_EQ(taken.Labels.size(), 1u);
    EXPECT_EQ(
        taken.Labels[0],
        (LabelRecord{"\x01", "\xFF", {"\xB3\xDB", "\x7F", std::string(30, '\x82'), "", " "}}));
}

TEST(CsvLabelsTest, EveryByteAFieldMayHoldComesBackFromItsExportedLine) {
    // All bytes but those that end a line or the file, spread over the fields of two labels.
    std::vector<LabelRecord> records;
    std::string bytes;
    // Starts at 1 because byte 0 is exported as a blank and would come back as 32. Without 10, 13
    // and 26 as well, 252 bytes are left to place.
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n' && byte != 26) bytes += static_cast<char>(byte);
    // With widths of 15, 10 and five times 30, a label takes 175 bytes. The first label is filled
    // completely, the second takes the remaining 77: the code, the sort key, one full line and 22
    // bytes of the next. Its last three lines stay empty.
    for (std::size_t at = 0; at < bytes.size();) {
        LabelRecord& record = records.emplace_back();
        for (Field field : AllFields) {
            FieldOf(record, field) = bytes.substr(at, static_cast<std::size_t>(FieldWidth(field)));
            // Advances by what was really taken, not by the width, so the position stops exactly
            // at the end of the bytes. There substr still gives an empty string for the fields
            // left over; one position further it would throw.
            at += FieldOf(record, field).size();
        }
    }
    std::string text = CsvHeaderLine("\r\n");
    for (const LabelRecord& record : records) text += CsvLabelLine(record, "\r\n");
    // No encoding is asked for. The exported glyphs all have a usable code page 437 byte, so the
    // text stays in that code page and the labels can be compared with the records byte for byte.
    const CsvLabels taken = LabelsFromCsv(text);
    EXPECT_EQ(taken.Refusal, "");
    EXPECT_EQ(taken.Labels, records);
}

// Rows are counted as they stand in the text, with the header and empty rows included, so that a
// message points at the right place. The column is given by its name, found through the header
// when there is one, and by its number where it has no name, as with the ninth field of a row or a
// wrong name in the header.
TEST(CsvLabelsTest, RefusalsNameTheRowAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;
    };
    // A good row, put before the bad one so that the row number is tested: after the header and
    // this row, the bad row is row 3.
    const std::string ok = "C,K,1,2,3,4,5";
    // Some byte sequences look decodable but are not valid UTF-8. C1 81 would give U+0041 and E0
    // 80 A0 would give U+0020, both in more bytes than needed; ED A0 80 would give the surrogate
    // U+D800, and F4 90 80 80 would give U+110000, just past the last code point. The glyphs ♪, ◙
    // and → are valid and have bytes, but 13, 10 and 26 would end a line or the whole data file.
    const std::vector<Case> cases = {
        {"a code longer than 15", Header + Row(ok) + Row("0123456789ABCDEF,K,1,2,3,4,5"),
         "row 3, column code: the text is longer than 15 characters"},
        {"a sort key longer than 10", Row("C,0123456789A,1,2,3,4,5"),
         "row 1, column sort_key: the text is longer than 10 characters"},
        {"a line longer than 30",
         Header + Row(ok) + Row("C,K,1," + std::string(31, 'x') + ",3,4,5"),
         "row 3, column line2: the text is longer than 30 characters"},
        {"the width under a header in another order",
         "line2,code,sort_key,line1,line3,line4,line5\n" +
             Row(std::string(31, 'x') + ",C,K,1,3,4,5"),
         "row 2, column line2: the text is longer than 30 characters"},
        {"a character without a code page 437 form", Row("C,K,1,2,3,4,5 \xE2\x82\xAC"),
         "row 1, column line5: the character \"\xE2\x82\xAC\" (U+20AC) has no code page 437 form"},
        {"a tab, shown by its code", Row("C,K,a\tb,2,3,4,5"),
         "row 1, column line1: the character U+0009 has no code page 437 form"},
        {"a C1 control, shown by its code", Row("C,K,\xC2\x9B,2,3,4,5"),
         "row 1, column line1: the character U+009B has no code page 437 form"},
        {"an LF inside quotes", Row(ok) + Row("C,K,\"a\nb\",2,3,4,5"),
         "row 2, column line1: the text holds a line break, which a field of the data file "
         "cannot hold"},
        {"a CR inside quotes", Row("\"C\r\",K,1,2,3,4,5"),
         "row 1, column code: the text holds a line break, which a field of the data file "
         "cannot hold"},
        {"the glyph of CR", Row("C,K,1,2,\xE2\x99\xAA,4,5"),
         "row 1, column line3: the character \"\xE2\x99\xAA\" (U+266A) is code page 437's byte "
         "13, which ends a line of the data file"},
        {"the glyph of LF", Row("C,\xE2\x97\x99,1,2,3,4,5"),
         "row 1, column sort_key: the character \"\xE2\x97\x99\" (U+25D9) is code page 437's "
         "byte 10, which ends a line of the data file"},
        {"the glyph of Ctrl-Z", Row("C,K,1,2,3,go \xE2\x86\x92 there,5"),
         "row 1, column line4: the character \"\xE2\x86\x92\" (U+2192) is code page 437's Ctrl-Z, "
         "which ends the data file"},
        {"a stray continuation byte", Row("C,K,1,2,3,4,\x80"),
         "row 1, column line5: the text is not valid UTF-8"},
        {"a character cut short", Row("C,K,\xE2\x94,2,3,4,5"),
         "row 1, column line1: the text is not valid UTF-8"},
        {"a character cut short at the end of the text", "C,K,1,2,3,4,\xE2\x94",
         "row 1, column line5: the text is not valid UTF-8"},
        {"an overlong form of A", Row("\xC1\x81,K,1,2,3,4,5"),
         "row 1, column code: the text is not valid UTF-8"},
        {"an overlong form of the blank", Row("C,\xE0\x80\xA0,1,2,3,4,5"),
         "row 1, column sort_key: the text is not valid UTF-8"},
        {"a surrogate", Row("C,K,\xED\xA0\x80,2,3,4,5"),
         "row 1, column line1: the text is not valid UTF-8"},
        {"past U+10FFFF", Row("C,K,\xF4\x90\x80\x80,2,3,4,5"),
         "row 1, column line1: the text is not valid UTF-8"},
        {"a Latin-1 byte", Row("Caf\xE9,K,1,2,3,4,5"),
         "row 1, column code: the text is not valid UTF-8"},
        {"a row too short", Header + Row(ok) + Row("C,K,1,2,3,4"),
         "row 3: the row has 6 fields; a label has 7"},
        {"a row too long", Row(ok) + Row("C,K,1,2,3,4,5,6"),
         "row 2: the row has 8 fields; a label has 7"},
        {"a first row too long, which names no column either", Row("C,K,1,2,3,4,5,6"),
         "row 1: the row has 8 fields; a label has 7; as a header the row names none of the "
         "columns code, sort_key, line1, line2, line3, line4, line5 (or the form's Label Code, "
         "Sort Key, Line # 1 to Line # 5): say which column makes which line with --lines"},
        {"a row of one field", Row(ok) + Row("C"), "row 2: the row has 1 field; a label has 7"},
        {"a row after an empty line is named by its own number",
         Row(ok) + "\n" + Row("C,K,1,2,3,4"), "row 3: the row has 6 fields; a label has 7"},
        {"a header name unknown", "code,sort_key,line1,line2,line3,notes,line5\n" + Row(ok),
         "row 1, column 6: \"notes\" is not a column name; the columns are code, sort_key, "
         "line1, line2, line3, line4, line5"},
        {"a header name twice", "code,line1,sort_key,line1,line3,line4,line5\n" + Row(ok),
         "row 1, column 4: the column line1 is named twice"},
        {"a header without a column", "code,sort_key,line1,line2,line3,line4\n" + Row(ok),
         "row 1: the header row has no column line5"},
        {"a quote never closed, in record order", Row(ok) + "C,K,1,\"2,3,4,5\n",
         "row 2, column line2: the quoted field has no closing quote"},
        {"a quote never closed, under a header in another order",
         "line2,code,sort_key,line1,line3,line4,line5\n" + Row(ok) + "C,\"K,1,2,3,4,5\n",
         "row 3, column code: the quoted field has no closing quote"},
        {"a quote inside a field", Row("C,K,1,2,3,4,5\"\""),
         "row 1, column line5: a quote stands inside a field that does not start with one"},
        {"text after a closing quote", Row("C,\"K\"x,1,2,3,4,5"),
         "row 1, column sort_key: text follows the closing quote of the field"},
        {"a quote error past the seventh column", Row("C,K,1,2,3,4,5,6,\"7"),
         "row 1, column 9: the quoted field has no closing quote"},
        {"a wrong row is named before a broken quote after it",
         Row(ok) + Row("C,K,1,2,3,4," + std::string(31, 'x')) + "\"",
         "row 2, column line5: the text is longer than 30 characters"},
    };
    // As a code page 437 file refuses them; where nothing asks, a character code page 437
    // lacks makes the file UTF-8 instead (below).
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromCsv(c.text, TextEncoding::Cp437);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        // A refusal takes back the whole file: the good rows read before the bad one are not
        // handed out either.
        EXPECT_TRUE(taken.Labels.empty()) << c.what;
    }
}

// Characters are composed first, then the encoding is chosen for the file as a whole, and only
// then are widths measured. The order matters: "Cafe" with a combining acute stays code page 437
// because é has a byte there, while the lone mark has none.
TEST(CsvLabelsTest, TheTextChoosesUtf8WhereCodePage437LacksACharacterAndCellsAreCounted) {
    // No encoding asked for, so the text decides. Code page 437 is kept unless some character
    // needs UTF-8.
    const std::optional<TextEncoding> none;
    const auto cp437 = std::optional<TextEncoding>(TextEncoding::Cp437);
    const auto utf8 = std::optional<TextEncoding>(TextEncoding::Utf8);
    const std::string lodz =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA";  // Łódź
    // The same word as above with its accents as separate marks. Ł is written whole in both, as
    // Unicode has no decomposition for its stroke; the o and the z each join with the U+0301 after
    // them.
    const std::string lodzDecomposed =
        "\xC5\x81o\xCC\x81"
        "dz\xCC\x81";  // o and z + acute
    const std::string oslo =
        "\xC3\x98"
        "stre Aker";                         // Østre
    const std::string han = "\xE6\xBC\xA2";  // 漢, two cells
    // Widths at the limit, in cells rather than bytes. Seven wide characters take 14 cells and 21
    // bytes, so one more narrow letter fills the 15 cells of a code, while an eighth wide one
    // makes 16. Thirty Ł take 60 bytes but only the 30 cells of a line.
    std::string sevenHan, thirtyL;
    for (int k = 0; k < 7; ++k) sevenHan += han;
    for (int k = 0; k < 30; ++k) thirtyL += "\xC5\x81";
    struct Case {
        const char* what;
        std::optional<TextEncoding> asked;
        std::string text;
        // Expected for refused files as well, because the wording of a refusal depends on it: the
        // same tab "has no code page 437 form" in one file and is "a control or invisible
        // character" in another that was made UTF-8.
        TextEncoding encoding;
        std::vector<std::string> line1s;  // each label's line 1, as the data file holds it
        std::string refusal;
        // True only where code page 437 was asked for and the refused character is one that UTF-8
        // could have held, such as Ł or ◙. A tab does not set it, since UTF-8 refuses a tab too.
        bool lacksCp437 = false;
    };
    // The choice covers every label: once Ø appears in the second row, the é of the first is
    // stored as C3 A9 and not as 82, although code page 437 has it. The note ♪ also leads to
    // UTF-8, because its byte 13 would end a line of the data file.
    const std::vector<Case> cases = {
        {"letters code page 437 has stay code page 437",
         none,
         Row("C,K,Krak\xC3\xB3w Caf\xC3\xA9,,,,"),
         TextEncoding::Cp437,
         {"Krak\xA2w Caf\x82"},
         ""},
        {"decomposed, they are composed first",
         none,
         Row("C,K,Cafe\xCC\x81,,,,"),
         TextEncoding::Cp437,
         {"Caf\x82"},
         ""},
        {"a letter code page 437 lacks makes every label UTF-8",
         none,
         Header + Row("C1,K,Caf\xC3\xA9,,,,") + Row("C2,K," + oslo + ",,,,"),
         TextEncoding::Utf8,
         {"Caf\xC3\xA9", oslo},
         ""},
        {"a glyph code page 437 keeps for its line ends",
         none,
         Row("C,K,\xE2\x99\xAA,,,,"),
         TextEncoding::Utf8,
         {"\xE2\x99\xAA"},
         ""},
        {"a control refused as code page 437 refuses it",
         none,
         Row("C,K,a\tb,,,,"),
         TextEncoding::Cp437,
         {},
         "row 1, column line1: the character U+0009 has no code page 437 form"},
        {"ASCII where UTF-8 is asked",
         utf8,
         Row("C,K,plain,,,,"),
         TextEncoding::Utf8,
         {"plain"},
         ""},
        {"composed in UTF-8",
         utf8,
         Row("C,K," + lodzDecomposed + ",,,,"),
         TextEncoding::Utf8,
         {lodz},
         ""},
        {"30 two-byte letters fill a line",
         utf8,
         Row("C,K," + thirtyL + ",,,,"),
         TextEncoding::Utf8,
         {thirtyL},
         ""},
        {"31 do not",
         none,
         Row("C,K," + thirtyL + "\xC5\x81,,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column line1: the text is longer than 30 characters, a wide character counting "
         "two"},
        {"seven wide characters and one more fill a code",
         none,
         Row(sevenHan + "x,K,,,,,"),
         TextEncoding::Utf8,
         {""},
         ""},
        {"eight wide characters take 16 cells",
         none,
         Header + Row(sevenHan + han + ",K,,,,,"),
         TextEncoding::Utf8,
         {},
         "row 2, column code: the text is longer than 15 characters, a wide character counting "
         "two"},
        {"a zero-width character",
         utf8,
         Row("C,K,a\xE2\x80\x8B"
             "b,,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column line1: the character U+200B is a control or invisible character, which a "
         "field does not hold"},
        {"a tab in a file made UTF-8",
         none,
         Row("C,\t," + oslo + ",,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column sort_key: the character U+0009 is a control or invisible character, "
         "which a field does not hold"},
        {"a combining mark with nothing to compose with",
         utf8,
         Row("C,K,\xCC\x81,,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column line1: the character U+0301 is a control or invisible character, which a "
         "field does not hold"},
        {"a line break in UTF-8",
         utf8,
         Row("C,K,\"a\nb\",,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column line1: the text holds a line break, which a field of the data file "
         "cannot hold"},
        {"not UTF-8, whatever is asked",
         utf8,
         Row("C,K,Caf\xE9,,,,"),
         TextEncoding::Utf8,
         {},
         "row 1, column line1: the text is not valid UTF-8"},
        {"code page 437 asked: the letter it lacks",
         cp437,
         Row("C,K," + lodz + ",,,,"),
         TextEncoding::Cp437,
         {},
         "row 1, column line1: the character \"\xC5\x81\" (U+0141) has no code page 437 form",
         true},
        {"code page 437 asked: the glyph of its line end",
         cp437,
         Row("C,K,\xE2\x97\x99,,,,"),
         TextEncoding::Cp437,
         {},
         "row 1, column line1: the character \"\xE2\x97\x99\" (U+25D9) is code page 437's byte "
         "10, which ends a line of the data file",
         true},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromCsv(c.text, c.asked);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        EXPECT_EQ(taken.LacksCp437, c.lacksCp437) << c.what;
        EXPECT_EQ(taken.Encoding, c.encoding) << c.what;
        std::vector<std::string> line1s;
        for (const LabelRecord& record : taken.Labels) line1s.push_back(record.Lines[0]);
        EXPECT_EQ(line1s, c.line1s) << c.what;
    }
    // The wide code is kept whole, as written.
    EXPECT_EQ(LabelsFromCsv(Row(sevenHan + "x,K,,,,,")).Labels.at(0).LabelCode, sevenHan + "x");
}

// The fields of a UTF-8 record are already UTF-8, so export must not convert them a second time.
// Only the CSV quoting is added, here for the line with a comma.
TEST(CsvLabelsTest, ExportGivesAUtf8FilesBytesAsTheyAre) {
    const LabelRecord record{
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA",
        "\xCE\x95",
        {"a,\xE6\xBC\xA2", "", "", "", "\xC3\x98"}};
    EXPECT_EQ(CsvLabelLine(record, "\n", TextEncoding::Utf8),
              "\xC5\x81\xC3\xB3"
              "d\xC5\xBA,\xCE\x95,\"a,\xE6\xBC\xA2\",,,,\xC3\x98\n");
    // The same bytes in a code page 437 file are its glyphs.
    EXPECT_EQ(Utf8OfField("\xC3\x98", TextEncoding::Cp437), "\xE2\x94\x9C\xC3\xBF");
    // Read as UTF-8 the two bytes are the single letter Ø and pass unchanged; read as code page
    // 437 above they are two glyphs, ├ and ÿ, and take five bytes. The encoding given has to be
    // that of the record.
    EXPECT_EQ(Utf8OfField("\xC3\x98", TextEncoding::Utf8), "\xC3\x98");
    // What is exported comes back as the same UTF-8 labels.
    const CsvLabels taken =
        LabelsFromCsv(CsvHeaderLine("\r\n") + CsvLabelLine(record, "\r\n", TextEncoding::Utf8));
    EXPECT_EQ(taken.Refusal, "");
    // UTF-8 was not asked for: the Ł of the code, which code page 437 lacks, is enough to choose
    // it.
    EXPECT_EQ(taken.Encoding, TextEncoding::Utf8);
    EXPECT_EQ(taken.Labels, std::vector<LabelRecord>{record});
}

// The limit counts labels, not rows. A header takes none of the 300 places, yet it moves the
// number of the first row too many from 301 to 302.
TEST(CsvLabelsTest, TakesAtMost300Labels) {
    std::string labels;
    for (int n = 1; n <= MaxLabels; ++n) labels += Row("C" + std::to_string(n) + ",K,1,2,3,4,5");
    const std::string extra = Row("C301,K,1,2,3,4,5");
    struct Case {
        const char* what;
        std::string text;
        std::string refusal;
        // 0 for a file with too many labels: it is refused as a whole and not cut down to its
        // first 300.
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"300 labels", labels, "", 300},
        {"300 labels under a header", Header + labels, "", 300},
        {"301 labels", labels + extra,
         "row 301: more than 300 labels; a data file holds at most 300", 0},
        {"301 labels under a header", Header + labels + extra,
         "row 302: more than 300 labels; a data file holds at most 300", 0},
    };
    for (const Case& c : cases) {
        const CsvLabels taken = LabelsFromCsv(c.text);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        ASSERT_EQ(taken.Labels.size(), c.count) << c.what;
        // A refused file has no last label, and calling back() on an empty vector is undefined.
        if (c.count) {
            EXPECT_EQ(taken.Labels.back().LabelCode, "C300") << c.what;
        }
    }
}

// The first row that is not empty decides, and what stands inside quotes does not count. In
// "Street, No;City;Country" two semicolons win over one comma, while "a,b;c" has one of each and
// gives the comma, which is also the answer when no separator is found. The semicolons under "one
// column" are not looked at.
TEST(CsvDialectTest, TheSeparatorIsTheOneTheHeaderHoldsOutsideQuotes) {
    const std::vector<std::pair<std::string, char>> cases = {
        {"code,sort_key,line1\n", ','},
        {"code;sort_key;line1\n", ';'},
        {"code\tsort_key\tline1\n", '\t'},
        {"\"a;b;c\",d,e\n", ','},
        {"\"a,b,c\";d;e\n", ';'},
        {"Street, No;City;Country\n", ';'},
        {"one column\nand;rows;below\n", ','},
        {"\n\r\nx;y\n", ';'},
        {"\xEF\xBB\xBF"
         "a\tb\n",
         '\t'},
        {"a,b;c\n", ','},
        {"", ','},
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(FindCsvSeparator(text), separator) << text;
}

// What spreadsheets add must not change the label. Unnamed empty columns at the end are ignored
// instead of making the row too long: "C1,K1,one,two,three,,,," has nine fields and is still
// taken. Rows holding nothing but blanks, tabs and separators are passed over instead of becoming
// empty labels.
TEST(CsvDialectTest, FilesAsSpreadsheetsWriteThemAreTaken) {
    const LabelRecord expected{"C1", "K1", {"one", "two", "three", "", ""}};
    struct Case {
        const char* what;
        std::string text;
        // Left empty, the separator is found from the text; a value is used as it is given.
        std::optional<char> separator;
    };
    const std::vector<Case> cases = {
        {"semicolons",
         "code;sort_key;line1;line2;line3;line4;line5\r\nC1;K1;one;two;three;;\r\n",
         {}},
        {"tabs",
         "code\tsort_key\tline1\tline2\tline3\tline4\tline5\nC1\tK1\tone\ttwo\tthree\t\t\n",
         {}},
        {"a semicolon named",
         "code;sort_key;line1;line2;line3;line4;line5\nC1;K1;one;two;three;;\n", ';'},
        {"quoted separators",
         "\"code\";\"sort_key\";line1;line2;line3;line4;line5\n\"C1\";K1;one;two;three;\"\";\n",
         {}},
        {"the form's own titles",
         "Label Code;Sort Key;Line # 1;Line # 2;Line # 3;Line # 4;Line # "
         "5\nC1;K1;one;two;three;;\n",
         {}},
        {"the form's titles in another order and letter case",
         "line # 3,LABEL CODE,Line # 1,sort key,Line #2,Line # 4,Line # 5\nthree,C1,one,K1,two,,\n",
         {}},
        {"empty rows and empty columns at the end",
         "code,sort_key,line1,line2,line3,line4,line5,,,\n\n,,,,,,,,,\nC1,K1,one,two,three,,,,,\n"
         ",,,,,,,,,\r\n\r\n",
         {}},
        {"empty columns at the end without a header", "C1,K1,one,two,three,,,,\n,,,\n", {}},
        {"a row of blanks", "C1,K1,one,two,three,,\n  ,\t\n", {}},
    };
    for (const Case& c : cases) {
        CsvReading reading;
        reading.Separator = c.separator;
        const CsvLabels taken = LabelsFromCsv(c.text, {}, reading);
        EXPECT_EQ(taken.Refusal, "") << c.what;
        EXPECT_EQ(taken.Labels, std::vector<LabelRecord>{expected}) << c.what;
    }
}

// A wrong separator shows as a wrong number of fields, so the refusal adds the separator that
// seems to be meant. The hint comes only where the row holds another one: a row with four fields
// split by commas and nothing else is simply reported as too short.
TEST(CsvDialectTest, ASeparatorMistakeIsNamedAsOne) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<char> separator;
        std::string refusal;
    };
    // Read with a comma, the header itself becomes one long field. The refusal then speaks of the
    // separator and not of unknown column names, which would lead the user astray.
    const std::string semicolons = "code;sort_key;line1;line2;line3;line4;line5\nC;K;1;2;3;4;5\n";
    const std::vector<Case> cases = {
        {"a comma asked for a file of semicolons", semicolons, ',',
         "row 1: the row has 1 field; a label has 7; the file seems to be separated by ';': say "
         "--separator ';'"},
        {"rows of semicolons under a header of commas",
         "code,sort_key,line1,line2,line3,line4,line5\nC;K;1;2;3;4;5\n",
         {},
         "row 2: the row has 1 field; a label has 7; the file seems to be separated by ';': say "
         "--separator ';'"},
        {"tabs read as semicolons", "C\tK\t1\t2\t3\t4\t5\n", ';',
         "row 1: the row has 1 field; a label has 7; the file seems to be separated by tabs: say "
         "--separator tab"},
        {"a list with columns of its own",
         "FirstName,LastName,Company,Street,Postcode,City,Country,Phone,Email\nA,B,,S,1,C,,,\n",
         {},
         "row 1: the row has 9 fields; a label has 7; as a header the row names none of the "
         "columns code, sort_key, line1, line2, line3, line4, line5 (or the form's Label Code, "
         "Sort Key, Line # 1 to Line # 5): say which column makes which line with --lines"},
        {"a row short of fields with no other separator",
         "code,sort_key,line1,line2,line3,line4,line5\nC,K,1,2\n",
         {},
         "row 2: the row has 4 fields; a label has 7"},
    };
    for (const Case& c : cases) {
        CsvReading reading;
        reading.Separator = c.separator;
        const CsvLabels taken = LabelsFromCsv(c.text, {}, reading);
        EXPECT_EQ(taken.Refusal, c.refusal) << c.what;
        EXPECT_TRUE(taken.Labels.empty()) << c.what;
    }
}

// Two forms keep a spreadsheet from changing a text. One that starts with a digit, such as 00042
// or 1/2, is wrapped as ="00042", which keeps its zeros. One that starts with =, +, -, @, a tab or
// a CR gets an apostrophe in front.
TEST(CsvSpreadsheetTest, NoFieldReachesASpreadsheetAsAFormulaOrANumber) {
    struct Case {
        std::string text;
        std::string spreadsheet;  // as --spreadsheet writes it
        // Plain export protects only what the reader would otherwise take for a protected field.
        // The text '=1+1 goes out as ''=1+1, because with a single apostrophe it would come back
        // as =1+1; for the same reason ="5" gets one, or it would come back as 5. The name
        // 's-Hertogenbosch needs none, as no formula sign follows its apostrophe.
        std::string plain;        // as plain export writes it
    };
    const std::vector<Case> cases = {
        {"00042", "=\"00042\"", "00042"},
        {"1/2", "=\"1/2\"", "1/2"},
        {"1E5", "=\"1E5\"", "1E5"},
        {"10 115", "=\"10 115\"", "10 115"},
        {"12:30", "=\"12:30\"", "12:30"},
        {"=1+1", "'=1+1", "=1+1"},
        {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
        {"+49 30 1234", "'+49 30 1234", "+49 30 1234"},
        {"-5", "'-5", "-5"},
        {"\tx", "'\tx", "\tx"},
        {"\rx", "'\rx", "\rx"},
        {"'=1+1", "''=1+1", "''=1+1"},
        {"''@x", "'''@x", "'''@x"},
        {"=\"5\"", "'=\"5\"", "'=\"5\""},
        {"'s-Hertogenbosch", "'s-Hertogenbosch", "'s-Hertogenbosch"},
        {"'", "'", "'"},
        {"Main St 5", "Main St 5", "Main St 5"},
        {"e", "e", "e"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProtectedField(c.text, CsvForm::Spreadsheet), c.spreadsheet) << c.text;
        EXPECT_EQ(ProtectedField(c.text, CsvForm::Plain), c.plain) << c.text;
        // Both written forms must lead back to the text, since the reader is not told which form a
        // file was exported in. Exactly one apostrophe is removed, so '''@x gives ''@x again.
        EXPECT_EQ(UnprotectedField(c.spreadsheet), c.text) << c.text;
        EXPECT_EQ(UnprotectedField(c.plain), c.text) << c.text;
    }
    // Only the two forms are taken back.
    for (const char* field : {"'x", "=\"a\"b\"", "=\"", "=x", "x'=y"})
        EXPECT_EQ(UnprotectedField(field), field) << field;
}

TEST(CsvSpreadsheetTest, AnExportForASpreadsheetComesBackAsTheSameLabels) {
    // These fields are awkward in both layers. In the spreadsheet form 00042 becomes ="00042", and
    // because that holds quotes the CSV writer has to quote it in turn, as "=""00042"""; left
    // unquoted, the parser would refuse the quote inside it. Reading undoes the CSV quoting first
    // and the protection after it.
    const std::vector<LabelRecord> records = {
        {"00042", "=1+1", {"@SUM(A1)", "'=x", "-", "=\"7\"", "1/2"}},
        {"+1", "'", {"'s-Hertogenbosch", "", "plain", "0", "\xB3"}},
    };
    // The plain form is included because it protects some fields too: without that, '=x would come
    // back as =x and ="7" as 7.
    for (CsvForm form : {CsvForm::Plain, CsvForm::Spreadsheet}) {
        std::string text = CsvHeaderLine("\r\n");
        for (const LabelRecord& record : records)
            text += CsvLabelLine(record, "\r\n", TextEncoding::Cp437, form);
        // Code page 437 is used for writing and asked for in reading, so that byte B3 goes out as
        // │ and comes back as the same byte.
        const CsvLabels taken = LabelsFromCsv(text, TextEncoding::Cp437);
        EXPECT_EQ(taken.Refusal, "");
        EXPECT_EQ(taken.Labels, records) << text;
    }
}

}  // namespace
}  // namespace labeldesk
