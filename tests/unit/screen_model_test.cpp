/*
 * Drives a ScreenModel, a text screen of 80 columns by 25 rows kept in memory, and checks the
 * cells, cursor, attribute and bell count it ends with. Positions count from 1 with the column
 * first, while the Cells array counts rows from 0. Tests that could scroll usually start from a
 * screen of lettered rows, then set the attribute and the cursor before writing, because a write
 * takes both from the model's state. The later tests write characters two cells wide and text in
 * two encodings, and read rows back both as UTF-8 and as code page 437 bytes.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace labeldesk {
namespace {

// Every row holds its own letter, A on row 1 to Y on row 25, so a scroll shows.
ScreenModel LetteredScreen(std::uint8_t attribute) {
    ScreenModel screen;
    // The model's own attribute is set along with the cells, so what a test writes blends in with
    // the rows unless it picks another attribute first.
    screen.CurrentAttribute = attribute;
    // Row 1 goes to Cells[0] as 'A' and row 25 to Cells[24] as 'A' + 24 = 'Y'. The cells are
    // filled directly, not through WriteText, which would wrap at the end of row 25 and scroll the
    // letters up.
    for (int row = 1; row <= ScreenRows; ++row)
        for (auto& cell : screen.Cells[row - 1])
            cell = Cell{static_cast<std::uint8_t>('A' + row - 1), attribute};
    return screen;
}

// Compares all 80 cells of one row, character and attribute together. ASSERT_EQ returns from this
// helper at the first wrong cell, so a bad row prints one dump instead of 80; the calling test
// still goes on.
void ExpectRowIs(const ScreenModel& screen, int row, Cell cell) {
    for (int column = 1; column <= ScreenColumns; ++column)
        ASSERT_EQ(screen.At(column, row), cell) << "column " << column << " row " << row << "\n"
                                                << screen.Dump();
}

TEST(ScreenModel, ClearScreenFillsEveryCellWithABlankInTheCurrentAttribute) {
    ScreenModel screen = LetteredScreen(0x4E);
    // Moved away from the top left corner, so that finding it at (1, 1) afterwards shows that
    // clearing brought it there.
    screen.GoToXY(33, 17);
    // Differs from the 0x4E already in the cells; a clear that replaced only the characters would
    // fail.
    screen.CurrentAttribute = 0x1F;
    screen.ClearScreen();
    for (int row = 1; row <= ScreenRows; ++row) ExpectRowIs(screen, row, Cell{' ', 0x1F});
    EXPECT_EQ(screen.CursorColumn, 1);
    EXPECT_EQ(screen.CursorRow, 1);
    EXPECT_EQ(screen.CurrentAttribute, 0x1F);
}

TEST(ScreenModel, GoToXYIgnoresPositionsOffTheScreen) {
    struct Case {
        int Column, Row;
        bool Moves;
    };
    // The four corners must be accepted, and the first values outside each edge (0 and 81, 0 and
    // 26) refused.
    const Case cases[] = {
        {1, 1, true},   {80, 25, true}, {80, 1, true},  {1, 25, true},   {0, 5, false},
        {81, 5, false}, {5, 0, false},  {5, 26, false}, {-1, -1, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        ScreenModel screen;
        // A known starting point away from the edges. A refused move leaves both coordinates
        // alone: (81, 5) stays at (40, 12), neither clamped to column 80 nor moved to row 5.
        screen.GoToXY(40, 12);
        screen.GoToXY(c.Column, c.Row);
        const int column = c.Moves ? c.Column : 40, row = c.Moves ? c.Row : 12;
        EXPECT_EQ(screen.CursorColumn, column) << "GoToXY(" << c.Column << ", " << c.Row << ")";
        EXPECT_EQ(screen.CursorRow, row) << "GoToXY(" << c.Column << ", " << c.Row << ")";
    }
}

TEST(ScreenModel, ColourSettersChangeOnlyTheirBits) {
    struct Case {
        const char* Name;
        std::uint8_t Before;
        bool Foreground;  // SetTextColour, else SetBackground
        int Colour;
        std::uint8_t After;
    };
    // Bits 0 to 3 hold the text colour, bits 4 to 6 the background and bit 7 blink. Setting the
    // text colour keeps only the background: 0xC1 with 15 becomes 0x40 + 0x0F = 0x4F. Setting the
    // background keeps the text colour and blink: 0x8E with 3 becomes 0x8E + 0x30 = 0xBE.
    // Backgrounds have three bits, so 9 counts as 1 and 15 as 7.
    const Case cases[] = {
        {"text colour keeps the background", 0x17, true, 14, 0x1E},
        {"text colour clears blink", 0xC1, true, 15, 0x4F},
        {"text colour Black", 0x3F, true, 0, 0x30},
        {"background keeps foreground", 0x0E, false, 4, 0x4E},
        {"background keeps blink", 0x8E, false, 3, 0xBE},
        {"background taken modulo 8", 0x1F, false, 9, 0x1F},
        {"background 8 is Black", 0x7F, false, 8, 0x0F},
        {"background 15 is LightGray", 0x0F, false, 15, 0x7F},
    };
    for (const Case& c : cases) {
        ScreenModel screen;
        screen.CurrentAttribute = c.Before;
        if (c.Foreground)
            screen.SetTextColour(c.Colour);
        else
            screen.SetBackground(c.Colour);
        // Widened to int because gtest would print a std::uint8_t as a character.
        EXPECT_EQ(int{screen.CurrentAttribute}, int{c.After}) << c.Name;
    }
}

TEST(ScreenModel, WriteTextPutsEachCharacterInTheCurrentAttribute) {
    ScreenModel screen;
    screen.CurrentAttribute = 0x2E;
    screen.GoToXY(10, 3);
    screen.WriteText("Hi!");
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces as
    // one between macro arguments.
    EXPECT_EQ(screen.At(10, 3), (Cell{'H', 0x2E}));
    EXPECT_EQ(screen.At(12, 3), (Cell{'!', 0x2E}));
    // The cell under the cursor is still as constructed, so the write stopped after three cells.
    EXPECT_EQ(screen.At(13, 3), Cell{});
    EXPECT_EQ(screen.CursorColumn, 13);
    EXPECT_EQ(screen.CursorRow, 3);
}

TEST(ScreenModel, WritingColumn80WrapsToTheNextRow) {
    ScreenModel screen;
    screen.GoToXY(79, 7);
    screen.WriteText("xyz");
    EXPECT_EQ(screen.At(79, 7).Char, 'x');
    EXPECT_EQ(screen.At(80, 7).Char, 'y');
    EXPECT_EQ(screen.At(1, 8).Char, 'z');
    // Filling column 80 with 'y' wraps at once to column 1 of row 8; 'z' then goes there and
    // leaves the cursor in column 2.
    EXPECT_EQ(screen.CursorColumn, 2);
    EXPECT_EQ(screen.CursorRow, 8);
}

TEST(ScreenModel, FillingRow24LeavesTheCursorOnRow25WithoutScrolling) {
    ScreenModel screen = LetteredScreen(0x07);
    screen.GoToXY(1, 24);
    screen.WriteText(std::string(80, '*'));
    // The eightieth star wraps the cursor onto row 25, which is still on the screen. Only a move
    // below row 25 scrolls, so 'A' stays on row 1 and 'Y' on row 25.
    EXPECT_EQ(screen.CursorColumn, 1);
    EXPECT_EQ(screen.CursorRow, 25);
    ExpectRowIs(screen, 1, Cell{'A', 0x07});
    ExpectRowIs(screen, 24, Cell{'*', 0x07});
    ExpectRowIs(screen, 25, Cell{'Y', 0x07});
}

TEST(ScreenModel, WritingColumn80OfRow25ScrollsUpOneRow) {
    ScreenModel screen = LetteredScreen(0x07);
    screen.CurrentAttribute = 0x1E;
    screen.GoToXY(80, 25);
    screen.WriteText("Z");
    // After the scroll each row shows the letter of the row that was below it: row 1 has 'A' + 1 =
    // 'B' and row 23 has 'A' + 23 = 'X'.
    for (int row = 1; row <= 23; ++row)
        ExpectRowIs(screen, row, Cell{static_cast<std::uint8_t>('A' + row), 0x07});
    EXPECT_EQ(screen.At(79, 24), (Cell{'Y', 0x07}));
    // The character is written before the scroll, so it travels up with the old bottom row and
    // keeps its own attribute beside the 79 'Y' cells.
    EXPECT_EQ(screen.At(80, 24), (Cell{'Z', 0x1E}));
    // The row that comes in is blank in the attribute current at the time, not in that of the rows
    // around it.
    ExpectRowIs(screen, 25, Cell{' ', 0x1E});
    EXPECT_EQ(screen.CursorColumn, 1);
    EXPECT_EQ(screen.CursorRow, 25);
}

TEST(ScreenModel, LineFeedOnRow25ScrollsWithABlankBottomRowInTheCurrentAttribute) {
    ScreenModel screen = LetteredScreen(0x07);
    screen.CurrentAttribute = 0x4F;
    screen.GoToXY(10, 25);
    screen.WriteText("\n");
    ExpectRowIs(screen, 1, Cell{'B', 0x07});
    ExpectRowIs(screen, 24, Cell{'Y', 0x07});
    ExpectRowIs(screen, 25, Cell{' ', 0x4F});
    // A line feed moves down only; the column stays.
    EXPECT_EQ(screen.CursorColumn, 10);
    EXPECT_EQ(screen.CursorRow, 25);
}

TEST(ScreenModel, LineFeedAboveRow25MovesDownWithoutScrolling) {
    ScreenModel screen = LetteredScreen(0x07);
    screen.GoToXY(10, 24);
    screen.WriteText("\n");
    // Comparing with a screen whose cursor was merely moved shows that the line feed did nothing
    // else. The lambda is called on the spot to build that screen.
    EXPECT_EQ(screen, [] {
        ScreenModel expected = LetteredScreen(0x07);
        expected.GoToXY(10, 25);
        return expected;
    }()) << screen.Dump();
}

TEST(ScreenModel, ControlCharactersWithAMeaningMoveTheCursorOrRing) {
    struct Case {
        const char* Name;
        int Column, Row;
        std::string Text;
        int ColumnAfter, RowAfter;
        int Bells;
    };
    // Backspace stops at column 1 and does not climb to the row above. In "\r\n" the first
    // character takes column 44 to 1 and the second takes row 5 to 6.
    const Case cases[] = {
        {"bell", 10, 5, "\a", 10, 5, 1},
        {"two bells", 10, 5, "\a\a", 10, 5, 2},
        {"backspace", 10, 5, "\b", 9, 5, 0},
        {"backspace at column 1", 1, 5, "\b\b", 1, 5, 0},
        {"backspace does not go to the row above", 1, 6, "\b", 1, 6, 0},
        {"carriage return", 44, 5, "\r", 1, 5, 0},
        {"line feed", 44, 5, "\n", 44, 6, 0},
        {"carriage return and line feed", 44, 5, "\r\n", 1, 6, 0},
    };
    for (const Case& c : cases) {
        ScreenModel screen = LetteredScreen(0x07);
        screen.GoToXY(c.Column, c.Row);
        screen.WriteText(c.Text);
        EXPECT_EQ(screen.CursorColumn, c.ColumnAfter) << c.Name;
        EXPECT_EQ(screen.CursorRow, c.RowAfter) << c.Name;
        EXPECT_EQ(screen.BellsRung, c.Bells) << c.Name;
        // A fresh copy to compare with: backspace in particular moves over a letter without
        // erasing it.
        ScreenModel untouched = LetteredScreen(0x07);
        EXPECT_EQ(screen.Cells, untouched.Cells) << c.Name << ": no cell may change\n"
                                                 << screen.Dump();
    }
}

TEST(ScreenModel, OtherControlCodesShowAsTheirGlyphs) {
    // Leaves out 7, 8, 10 and 13, which act in the test above. Tab (9), form feed (12) and escape
    // (27) are in the list, so they too must draw a glyph and advance one column.
    for (std::uint8_t code : {0, 1, 6, 9, 11, 12, 14, 26, 27, 31, 127, 255}) {
        ScreenModel screen;
        screen.CurrentAttribute = 0x1F;
        screen.GoToXY(5, 5);
        // Built by count, since a string made from a plain char pointer would be empty for code 0.
        screen.WriteText(std::string(1, static_cast<char>(code)));
        EXPECT_EQ(screen.At(5, 5), (Cell{CharacterOfByte(code), 0x1F})) << "code " << int{code};
        EXPECT_EQ(screen.CursorColumn, 6) << "code " << int{code};
        EXPECT_EQ(screen.BellsRung, 0) << "code " << int{code};
    }
}

TEST(ScreenModel, WriteLineEndsWithCarriageReturnAndLineFeed) {
    ScreenModel screen;
    screen.GoToXY(30, 10);
    screen.WriteLine("AB");
    EXPECT_EQ(screen.RowText(10, 30, 32), "AB ");
    EXPECT_EQ(screen.CursorColumn, 1);
    EXPECT_EQ(screen.CursorRow, 11);

    ScreenModel bottom = LetteredScreen(0x07);
    bottom.GoToXY(1, 25);
    bottom.WriteLine("last");
    // The line feed on row 25 scrolls, so the text ends up on row 24. It covers four cells, and
    // the old 'Y' remains in column 5.
    EXPECT_EQ(bottom.RowText(24, 1, 5), "lastY") << bottom.Dump();
    EXPECT_EQ(bottom.RowText(25), std::string(80, ' '));
    EXPECT_EQ(bottom.CursorRow, 25);
}

TEST(ScreenModel, WriteLineOfAFullRowMovesDownTwice) {
    // The text wraps by itself as column 80 fills; the line end then adds its own line feed.
    ScreenModel screen;
    screen.GoToXY(1, 3);
    screen.WriteLine(std::string(80, 'w'));
    EXPECT_EQ(screen.CursorColumn, 1);
    // The wrap takes row 3 to 4, the carriage return changes nothing in column 1, and the line
    // feed takes row 4 to 5, leaving row 4 empty.
    EXPECT_EQ(screen.CursorRow, 5);
}

// A two-cell character holds its cell and the next; whatever is written over either half leaves
// no half of it standing.
TEST(ScreenModel, TwoCellCharactersTakeTheirCellAndTheNext) {
    struct Case {
        const char* Name;
        int Column;  // where the first text is written, on row 4
        std::u32string First;
        int OverColumn;  // where the second is written over it (0: none)
        std::u32string Over;
        std::string Row;           // the cursor's row from column 1, as UTF-8
        std::vector<int> Seconds;  // the columns marked as second halves
        int CursorColumn, CursorRow;
    };
    // Overwriting one half blanks the other. In the straddling case 東 holds columns 1 and 2 and 京
    // holds 3 and 4; 北 written at 2 takes 2 and 3, so 1 and 4 turn blank. In the last case 'a'
    // fills column 79 and 東 would need 80 and 81, so it moves whole to row 5, columns 1 and 2.
    const Case cases[] = {
        {"one wide character", 3, U"東", 0, U"", "  東 ", {4}, 5, 4},
        {"wide and narrow side by side", 1, U"a東b京", 0, U"", "a東b京 ", {3, 6}, 7, 4},
        {"a narrow one over the first half", 1, U"東京", 1, U"x", "x 京 ", {4}, 2, 4},
        {"a narrow one over the second half", 1, U"東京", 2, U"y", " y京 ", {4}, 3, 4},
        {"a wide one straddling two", 1, U"東京", 2, U"北", " 北  ", {3}, 4, 4},
        {"a blank over the first half", 1, U"😀", 1, U" ", "   ", {}, 2, 4},
        {"no width, never written", 1, U"a\u200Bb\u0301c", 0, U"", "abc ", {}, 4, 4},
        {"one that does not fit in column 80 goes to the next row",
         79,
         U"a東",
         0,
         U"",
         "東 ",
         {2},
         3,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ScreenModel screen;
        screen.CurrentAttribute = 0x1E;
        screen.GoToXY(c.Column, 4);
        screen.WriteCharacters(c.First);
        if (c.OverColumn) {
            screen.GoToXY(c.OverColumn, 4);
            screen.WriteCharacters(c.Over);
        }
        // Taken from the expected cursor, because the case that wraps has its wide character on
        // row 5 and not on row 4.
        const int row = c.CursorRow;
        // Padded by cells, not bytes: "  東 " is six bytes but five cells, so 75 blanks follow. A
        // second half therefore adds nothing to the row's text.
        const std::string whole =
            c.Row + std::string(static_cast<std::size_t>(ScreenColumns -
                                                         TextWidth(c.Row, TextEncoding::Utf8)),
                                ' ');
        EXPECT_EQ(screen.RowUtf8(row), whole) << screen.Dump();
        std::vector<int> seconds;
        for (int column = 1; column <= ScreenColumns; ++column)
            if (screen.At(column, row).Char == SecondHalf) seconds.push_back(column);
        EXPECT_EQ(seconds, c.Seconds);
        // Both halves must carry the attribute, or a wide character would show in two colours.
        for (int column : c.Seconds) EXPECT_EQ(screen.At(column, row).Attr, 0x1E);
        EXPECT_EQ(screen.CursorColumn, c.CursorColumn);
        EXPECT_EQ(screen.CursorRow, c.CursorRow);
    }
}

// A field's bytes are shown by their encoding: in code page 437 each byte's glyph, in UTF-8
// each character; RowText gives code page 437 bytes and '?' where the code page has none.
TEST(ScreenModel, FieldTextIsShownByItsEncoding) {
    ScreenModel screen;
    screen.GoToXY(1, 2);
    // C3 89 is one character in UTF-8, É, so seven bytes fill six cells and the cursor stops in
    // column 7.
    screen.WriteText("CAF\xC3\x89-1", TextEncoding::Utf8);
    EXPECT_EQ(screen.RowUtf8(2, 1, 7), "CAFÉ-1 ");
    EXPECT_EQ(screen.RowText(2, 1, 7), "CAF\x90-1 ");
    EXPECT_EQ(screen.CursorColumn, 7);
    screen.GoToXY(1, 3);
    // The same bytes in code page 437 are two glyphs, ├ and ë, and fill seven cells.
    screen.WriteText("CAF\xC3\x89-1", TextEncoding::Cp437);
    EXPECT_EQ(screen.RowUtf8(3, 1, 7), "CAF├ë-1");
    EXPECT_EQ(screen.RowText(3, 1, 7), "CAF\xC3\x89-1");
    screen.GoToXY(1, 4);
    screen.WriteText("Ł東x", TextEncoding::Utf8);
    // Five columns give four bytes: Ł and 東 have no place in the code page and become one '?'
    // each, and the second half of 東 adds none.
    EXPECT_EQ(screen.RowText(4, 1, 5), "??x ");
    EXPECT_EQ(screen.RowUtf8(4, 1, 5), "Ł東x ");
}

}  // namespace
}  // namespace labeldesk
