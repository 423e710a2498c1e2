/*
 * Checks the main screen by drawing it into an in-memory ScreenModel and reading back cells,
 * colours and cursor. DrawMainScreen is compared cell for cell with a stored golden screen, and a
 * few rules are checked apart from that file so that they hold even when it is rewritten.
 * ShowRecord paints a label into the form already drawn, in whatever attribute is current, so its
 * tests first draw the screen through DrawnScreen. Rows and columns count from 1 throughout.
 */
#include "screens/main_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/cp437.h"
#include "console/utf8.h"
#include "tests/expected_colours.h"
#include "tests/golden_screen.h"

namespace labeldesk {
namespace {

// Made from the tests' own colour values, so the checks do not simply repeat what the drawing code
// uses.
constexpr std::uint8_t WhiteOnBlue = expected::Attribute(expected::White, expected::Blue);

// The count must not be negative: the cast would turn it into a huge length and the string could
// not be built.
std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

ScreenModel DrawnScreen() {
    ScreenModel screen;
    DrawMainScreen(screen);
    return screen;
}

// The main screen as it was reviewed once, cell for cell, in the file; the end-to-end tests hold
// the terminal to the same file.
constexpr const char* GoldenName = "main_screen.txt";

// Brings a drawn screen into the golden file's form, one UTF-8 glyph and one attribute for each
// cell.
expected::GoldenScreen AsGolden(const ScreenModel& screen) {
    expected::GoldenScreen golden;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell& cell = screen.At(column, row);
            // A cell holding character 0 is taken as a blank, since the two look alike on screen
            // and would otherwise count as a difference.
            golden.At(column, row) = {Utf8Of(cell.Char == 0 ? U' ' : cell.Char), cell.Attr};
        }
    return golden;
}

// With updating switched on, the test writes the file and compares nothing; otherwise it reads the
// file and compares every cell's glyph and attribute.
TEST(DrawMainScreen, DrawsEveryCellOfFrameFormAndMenuAsTheGoldenScreen) {
    const ScreenModel screen = DrawnScreen();
    const auto path = expected::GoldenPath(GoldenName);
    if (expected::UpdatingGolden()) {
        ASSERT_TRUE(expected::WriteGoldenScreen(
            path, AsGolden(screen),
            "The main screen as DrawMainScreen draws it, before a label is shown: the frame, the\n"
            "form and the menu. Checked against the screen model by tests/unit/main_screen_test\n"
            "and against the terminal by tests/e2e/start_up_test; LABELDESK_UPDATE_GOLDEN=1 and\n"
            "the unit test write it afresh, to be read over before it is committed."))
            << path;
        // Skipping, not passing, keeps a run that only wrote the file from looking like a
        // successful comparison.
        GTEST_SKIP() << "wrote " << path << ": read it over before it goes in";
    }
    const expected::GoldenRead golden = expected::ReadGoldenScreen(path);
    // Stops here when the file cannot be read, because the loop below dereferences the screen.
    ASSERT_TRUE(golden.Screen) << golden.Fault;
    const expected::GoldenScreen drawn = AsGolden(screen);
    int faults = 0;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const expected::GoldenCell& want = golden.Screen->At(column, row);
            const expected::GoldenCell& got = drawn.At(column, row);
            if (want.Glyph == got.Glyph && want.Attribute == got.Attribute) continue;
            // Only the first 30 differences are reported one by one, but counting goes on, so the
            // closing message gives the true total even if a changed colour touches most of the
            // screen.
            if (++faults > 30) continue;
            ADD_FAILURE() << "column " << column << " row " << row << ": expected \"" << want.Glyph
                          << "\" " << expected::AttributeWords(want.Attribute) << ", drew \""
                          << got.Glyph << "\" " << expected::AttributeWords(got.Attribute);
        }
    if (faults > 0)
        ADD_FAILURE() << faults << " cells differ from " << path
                      << " (LABELDESK_UPDATE_GOLDEN=1 writes it afresh)\n"
                      << screen.Dump();
}

struct TitleLine {
    int Row;
    int Column;
};
// Each column is where the line's first visible character stands, so a reworded title must still
// begin there.
constexpr TitleLine TitleLines[] = {{2, 23}, {4, 27}, {6, 23}};

// The wording of the title lines may change; where they stand may not.
TEST(DrawMainScreen, TitleLinesStartInTheirColumnsAndStayInsideTheTitleBox) {
    const ScreenModel screen = DrawnScreen();
    for (const TitleLine& title : TitleLines) {
        SCOPED_TRACE("title row " + std::to_string(title.Row));
        // A blank just before the column and something else in it fix the start exactly: a line
        // shifted either way fails one of the two checks.
        EXPECT_EQ(screen.At(title.Column - 1, title.Row).Char, ' ');
        EXPECT_NE(screen.At(title.Column, title.Row).Char, ' ') << screen.Dump();
        // Columns 5 and 76 must stay blank, so a title that grows too long is caught before it
        // reaches the edge of the box.
        EXPECT_EQ(screen.RowText(title.Row, 5, 5), " ");
        EXPECT_EQ(screen.RowText(title.Row, 76, 76), " ");
        for (int column = 5; column <= 76; ++column)
            EXPECT_EQ(screen.At(column, title.Row).Attr, WhiteOnBlue) << "column " << column;
    }
}

// The attribute left behind matters as much as the cursor, because ShowRecord paints in the
// current attribute and sets none of its own.
TEST(DrawMainScreen, EndsAtColumn80OfRow24InWhiteOnBlue) {
    const ScreenModel screen = DrawnScreen();
    EXPECT_EQ(screen.CursorColumn, 80);
    EXPECT_EQ(screen.CursorRow, 24);
    EXPECT_EQ(screen.CurrentAttribute, WhiteOnBlue);
}

TEST(DrawMainScreen, LeavesColumn80OfTheShortFrameRowsAsTheClearLeftThem) {
    const ScreenModel screen = DrawnScreen();
    // In these rows nothing is drawn in column 80, so it must hold the blank, in the screen's
    // colours, that clearing leaves.
    for (int row : {8, 9, 17, 24})
        EXPECT_EQ(screen.At(80, row), (Cell{' ', WhiteOnBlue})) << "row " << row;
}

// Starts from other colours, the blink bit, '#' characters all over and the cursor in the last
// corner, so anything DrawMainScreen fails to reset shows up against a fresh screen.
TEST(DrawMainScreen, DrawsTheSameWhateverTheScreenHeldBefore) {
    ScreenModel dirty;
    dirty.CurrentAttribute =
        expected::Attribute(expected::Yellow, expected::Red) | expected::BlinkBit;
    for (int row = 1; row <= ScreenRows; ++row) {
        dirty.GoToXY(1, row);
        // The last row gets only 79 characters, since on a text screen writing into the bottom
        // right cell can scroll everything up a row.
        dirty.WriteText(Repeat('#', row == ScreenRows ? 79 : 80));
    }
    dirty.GoToXY(80, 25);
    DrawMainScreen(dirty);
    const ScreenModel clean = DrawnScreen();
    EXPECT_EQ(dirty, clean) << "after a dirty screen:\n"
                            << dirty.Dump() << "fresh:\n"
                            << clean.Dump();
}

// The main screen with a slot painted into it.
ScreenModel ShownRecord(const LabelRecord& record) {
    ScreenModel screen = DrawnScreen();
    ShowRecord(screen, record);
    return screen;
}

// Chosen for its edges: an empty line between filled ones must show as dots without the next line
// moving up, and the last line fills its 30 columns and so leaves no dots.
LabelRecord SampleRecord() {
    LabelRecord record;
    record.LabelCode = "AB";
    record.SortKey = "KEY1";
    record.Lines = {"Jane Doe", "12 High Street", "", "Springfield", Repeat('z', 30)};
    return record;
}

// Where the user sees each field, in record order: code, sort key, lines 1 to 5.
struct FieldPlace {
    int Column;
    int Row;
    int Width;
};
// Written out here instead of taken from the program's field table, so a wrong entry there cannot
// hide itself. Column plus width is the closing colon: 30 + 15 gives 45 for the code.
constexpr FieldPlace FieldPlaces[FieldCount] = {
    {30, 10, 15}, {64, 10, 10}, {30, 11, 30}, {30, 12, 30},
    {30, 13, 30}, {30, 14, 30}, {30, 15, 30},
};

// Painting replaces the text and fills the rest of the field with dots, so "AB" in the code field
// is followed by 13 of them and nothing of an earlier label could remain.
TEST(ShowRecord, ShowsEachFieldFromItsFirstColumnFollowedByWhiteDots) {
    struct Case {
        const char* Name;
        LabelRecord Record;
        std::array<std::string, FieldCount> Texts;  // each shown from the field's first column
    };
    // A blanked slot shows one blank and then dots in each field, while a never-used slot shows
    // dots alone; its empty list of texts stands for seven empty strings.
    const Case cases[] = {
        {"a label",
         SampleRecord(),
         {"AB", "KEY1", "Jane Doe", "12 High Street", "", "Springfield", Repeat('z', 30)}},
        {"the blanked slot a deletion leaves", BlankedSlot(), {" ", " ", " ", " ", " ", " ", " "}},
        {"a slot never used", PlaceholderText(), {}},
    };
    for (const Case& c : cases) {
        const ScreenModel screen = ShownRecord(c.Record);
        for (int field = 0; field < FieldCount; ++field) {
            const FieldPlace at = FieldPlaces[field];
            SCOPED_TRACE(std::string(c.Name) + ", field " + std::to_string(field) + " at row " +
                         std::to_string(at.Row) + " column " + std::to_string(at.Column));
            const std::string& text = c.Texts[static_cast<std::size_t>(field)];
            const int last = at.Column + at.Width - 1;
            // The width less the text's length gives the number of dots. The length counts bytes,
            // which equals columns here because the sample texts are ASCII.
            EXPECT_EQ(screen.RowText(at.Row, at.Column, last),
                      text + Repeat('.', at.Width - static_cast<int>(text.size())))
                << screen.Dump();
            for (int column = at.Column; column <= last; ++column)
                EXPECT_EQ(screen.At(column, at.Row).Attr, WhiteOnBlue) << "column " << column;
        }
        // The colons closing the fields keep their colours.
        SCOPED_TRACE(c.Name);
        // These columns lie one past the end of a field, 45 = 30 + 15, 74 = 64 + 10 and 60 = 30 +
        // 30, so a field painted one cell too wide would overwrite them.
        EXPECT_EQ(screen.At(45, 10),
                  (Cell{':', expected::Attribute(expected::Yellow, expected::Blue)}));
        EXPECT_EQ(screen.At(74, 10), (Cell{':', WhiteOnBlue}));
        EXPECT_EQ(screen.At(60, 15), (Cell{':', WhiteOnBlue}));
    }
}

TEST(ShowRecord, PaintsInTheCurrentAttributeKeepsItAndEndsAtColumn1OfRow16) {
    struct Case {
        const char* Name;
        std::uint8_t Attribute;
    };
    // The second case is needed because white on blue alone could not tell painting in the current
    // attribute from painting in a fixed colour.
    const Case cases[] = {
        {"as the main screen leaves it", WhiteOnBlue},
        {"Black text set before", expected::Attribute(expected::Black, expected::Blue)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenModel screen = DrawnScreen();
        screen.CurrentAttribute = c.Attribute;
        ShowRecord(screen, SampleRecord());
        EXPECT_EQ(screen.At(30, 10), (Cell{'A', c.Attribute}));
        // Column 59 is the last cell of the fifth line, 30 + 29, so the attribute is seen to hold
        // from the first field to the end of the last.
        EXPECT_EQ(screen.At(59, 15), (Cell{'z', c.Attribute}));
        EXPECT_EQ(screen.CursorColumn, 1);
        EXPECT_EQ(screen.CursorRow, 16);
        EXPECT_EQ(screen.CurrentAttribute, c.Attribute);
    }
}

TEST(ShowRecord, ChangesNothingOutsideTheSevenFields) {
    const ScreenModel before = DrawnScreen();
    const ScreenModel after = ShownRecord(SampleRecord());
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            bool inField = false;
            // A cell is exempt if it lies in any of the seven places; every other cell, captions
            // and colons included, must equal the screen before painting in both character and
            // attribute.
            for (const FieldPlace& at : FieldPlaces)
                inField |= row == at.Row && column >= at.Column && column < at.Column + at.Width;
            if (inField) continue;
            EXPECT_EQ(after.At(column, row), before.At(column, row))
                << "column " << column << " row " << row << "\n"
                << after.Dump();
        }
    }
}

}  // namespace
}  // namespace labeldesk
