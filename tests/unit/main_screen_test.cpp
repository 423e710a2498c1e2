#include "screens/main_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/expected_colours.h"
#include "tests/expected_menu.h"

namespace labeldesk {
namespace {

constexpr std::uint8_t WhiteOnBlue = expected::Attribute(expected::White, expected::Blue);

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

ScreenModel DrawnScreen() {
    ScreenModel screen;
    DrawMainScreen(screen);
    return screen;
}

struct TextCase {
    int Row;
    int Column;
    std::string Text;
    expected::PcColour Foreground;
    expected::PcColour Background;
};

// The form and menu as the user sees them; the title lines are free text and checked apart.
const std::vector<TextCase> FormAndMenu = [] {
    std::vector<TextCase> cases = {
        {10, 17, "Label Code  :", expected::White, expected::Blue},
        {10, 30, Repeat('.', 15) + ":", expected::Yellow, expected::Blue},
        {10, 46, "        Sort Key :" + Repeat('.', 10) + ":", expected::White, expected::Blue},
        {11, 17, "Line # 1    :", expected::White, expected::Blue},
        {12, 17, "Line # 2    :", expected::White, expected::Blue},
        {13, 17, "Line # 3    :", expected::White, expected::Blue},
        {14, 17, "Line # 4    :", expected::White, expected::Blue},
        {15, 17, "Line # 5    :", expected::White, expected::Blue},
        {11, 30, Repeat('.', 30), expected::Yellow, expected::Blue},
        {12, 30, Repeat('.', 30), expected::Yellow, expected::Blue},
        {13, 30, Repeat('.', 30), expected::Yellow, expected::Blue},
        {14, 30, Repeat('.', 30), expected::Yellow, expected::Blue},
        {15, 30, Repeat('.', 30), expected::Yellow, expected::Blue},
        {11, 60, ":", expected::White, expected::Blue},
        {12, 60, ":", expected::White, expected::Blue},
        {13, 60, ":", expected::White, expected::Blue},
        {14, 60, ":", expected::White, expected::Blue},
        {15, 60, ":", expected::White, expected::Blue},
    };
    for (const expected::MenuText& text : expected::Menu)
        cases.push_back({text.Row, text.Column, text.Text, text.Foreground, text.Background});
    return cases;
}();

struct TitleLine {
    int Row;
    int Column;
};
constexpr TitleLine TitleLines[] = {{2, 23}, {4, 27}, {6, 23}};

TEST(DrawMainScreen, WritesEveryTextOfTheFormAndMenuInItsColours) {
    const ScreenModel screen = DrawnScreen();
    for (const TextCase& c : FormAndMenu) {
        SCOPED_TRACE("row " + std::to_string(c.Row) + " column " + std::to_string(c.Column) +
                     " \"" + c.Text + "\"");
        const int last = c.Column + static_cast<int>(c.Text.size()) - 1;
        EXPECT_EQ(screen.RowText(c.Row, c.Column, last), c.Text) << screen.Dump();
        for (int column = c.Column; column <= last; ++column)
            EXPECT_EQ(screen.At(column, c.Row).Attr,
                      expected::Attribute(c.Foreground, c.Background))
                << "column " << column;
    }
}

TEST(DrawMainScreen, TitleLinesStartInTheirColumnsAndStayInsideTheTitleBox) {
    const ScreenModel screen = DrawnScreen();
    for (const TitleLine& title : TitleLines) {
        SCOPED_TRACE("title row " + std::to_string(title.Row));
        EXPECT_EQ(screen.At(title.Column - 1, title.Row).Char, ' ');
        EXPECT_NE(screen.At(title.Column, title.Row).Char, ' ') << screen.Dump();
        EXPECT_EQ(screen.RowText(title.Row, 5, 5), " ");
        EXPECT_EQ(screen.RowText(title.Row, 76, 76), " ");
        for (int column = 5; column <= 76; ++column)
            EXPECT_EQ(screen.At(column, title.Row).Attr, WhiteOnBlue) << "column " << column;
    }
}

// The expected character of the frame at a cell, or 0 inside a box.
std::uint8_t FrameCharAt(int column, int row) {
    const bool markRow = (row - 1) % 3 == 0 && row <= 22;
    const bool topRow = row == 1 || row == 9 || row == 17;
    const bool bottomRow = row == 8 || row == 16 || row == 24;
    if (column == 1 || column == 80) return markRow ? 'O' : ' ';
    if (column == 2 || column == 79) return 179;
    if (column == 3 || column == 78) return ' ';
    if (topRow) return column == 4 ? 218 : column == 77 ? 191 : 196;
    if (bottomRow) return column == 4 ? 192 : column == 77 ? 217 : 196;
    if (column == 4 || column == 77) return 179;
    return 0;
}

TEST(DrawMainScreen, FrameAndEveryOtherCellAreWhiteOnBlue) {
    const ScreenModel screen = DrawnScreen();
    // Cells the texts above cover, and the title lines' stretch of their rows.
    std::array<std::array<bool, ScreenColumns + 1>, ScreenRows + 1> text{};
    for (const TextCase& c : FormAndMenu)
        for (std::size_t i = 0; i < c.Text.size(); ++i)
            text[c.Row][c.Column + static_cast<int>(i)] = true;
    for (const TitleLine& title : TitleLines)
        for (int column = 5; column <= 76; ++column) text[title.Row][column] = true;

    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            if (text[row][column]) continue;
            const std::uint8_t frame = FrameCharAt(column, row);
            const Cell& cell = screen.At(column, row);
            EXPECT_EQ(cell.Char, frame != 0 ? frame : ' ')
                << "column " << column << " row " << row << "\n"
                << screen.Dump();
            EXPECT_EQ(cell.Attr, WhiteOnBlue) << "column " << column << " row " << row;
        }
    }
    for (int column = 1; column <= ScreenColumns; ++column)
        EXPECT_EQ(screen.At(column, 25), (Cell{' ', WhiteOnBlue})) << "row 25 column " << column;
}

TEST(DrawMainScreen, EndsAtColumn80OfRow24InWhiteOnBlue) {
    const ScreenModel screen = DrawnScreen();
    EXPECT_EQ(screen.CursorColumn, 80);
    EXPECT_EQ(screen.CursorRow, 24);
    EXPECT_EQ(screen.CurrentAttribute, WhiteOnBlue);
}

TEST(DrawMainScreen, LeavesColumn80OfTheShortFrameRowsAsTheClearLeftThem) {
    const ScreenModel screen = DrawnScreen();
    for (int row : {8, 9, 17, 24})
        EXPECT_EQ(screen.At(80, row), (Cell{' ', WhiteOnBlue})) << "row " << row;
}

TEST(DrawMainScreen, DrawsTheSameWhateverTheScreenHeldBefore) {
    ScreenModel dirty;
    dirty.CurrentAttribute =
        expected::Attribute(expected::Yellow, expected::Red) | expected::BlinkBit;
    for (int row = 1; row <= ScreenRows; ++row) {
        dirty.GoToXY(1, row);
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
constexpr FieldPlace FieldPlaces[FieldCount] = {
    {30, 10, 15}, {64, 10, 10}, {30, 11, 30}, {30, 12, 30},
    {30, 13, 30}, {30, 14, 30}, {30, 15, 30},
};

TEST(ShowRecord, ShowsEachFieldFromItsFirstColumnFollowedByWhiteDots) {
    struct Case {
        const char* Name;
        LabelRecord Record;
        std::array<std::string, FieldCount> Texts;  // each shown from the field's first column
    };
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
            EXPECT_EQ(screen.RowText(at.Row, at.Column, last),
                      text + Repeat('.', at.Width - static_cast<int>(text.size())))
                << screen.Dump();
            for (int column = at.Column; column <= last; ++column)
                EXPECT_EQ(screen.At(column, at.Row).Attr, WhiteOnBlue) << "column " << column;
        }
        // The colons closing the fields keep their colours.
        SCOPED_TRACE(c.Name);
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
