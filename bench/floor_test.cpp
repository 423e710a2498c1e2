// The benchmark's floor on fixed screens, so that its counts can be trusted.
#include <gtest/gtest.h>
#include <vterm.h>

#include "bench/screen_floor.h"

namespace labeldesk::bench {
namespace {

using Screen = std::vector<e2e::CellView>;

Screen Blank() { return Screen(80 * 25); }

void Put(Screen& screen, int col, int row, const std::string& text) {
    screen[static_cast<std::size_t>((row - 1) * 80 + col - 1)].Text = text;
}

TEST(ScreenFloor, NothingChangedCostsNothing) {
    FloorCount floor = ScreenFloor(Blank(), Blank(), 80, {40, 21}, {40, 21}, true);
    EXPECT_EQ(floor.ChangedCells, 0);
    EXPECT_EQ(floor.Bytes, 0);
}

TEST(ScreenFloor, GlyphsAndCheapestMoves) {
    Screen after = Blank();
    Put(after, 30, 10, "A");
    Put(after, 31, 10, "B");
    Put(after, 33, 10, "\xE2\x94\x80");  // one box glyph of three bytes, one blank between
    Put(after, 1, 11, "C");
    // From (40,21): ESC[10;30H (8), AB (2), the blank over (1), the glyph (3), CR LF (2), C (1),
    // then ESC[21;40H (8).
    FloorCount floor = ScreenFloor(Blank(), after, 80, {40, 21}, {40, 21}, true);
    EXPECT_EQ(floor.ChangedCells, 4);
    EXPECT_EQ(floor.Bytes, 8 + 2 + 1 + 3 + 2 + 1 + 8);
    // A terminal of single-byte glyphs takes the box glyph as one byte.
    EXPECT_EQ(ScreenFloor(Blank(), after, 80, {40, 21}, {40, 21}, false).Bytes, 23);
}

TEST(ScreenFloor, ColourAloneIsAChangedCell) {
    Screen after = Blank();
    after[0].Background = 1;
    FloorCount floor = ScreenFloor(Blank(), after, 80, {1, 1}, {2, 1}, true);
    EXPECT_EQ(floor.ChangedCells, 1);
    EXPECT_EQ(floor.Bytes, 1);
}

// Puts `text` from (col, row) on, a glyph a cell; the glyphs are ASCII or three-byte UTF-8.
void PutText(Screen& screen, int col, int row, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++col) {
        std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 3;
        Put(screen, col, row, text.substr(at, length));
        at += length;
    }
}

// The glyphs a terminal shows after `bytes`, and its cursor.
std::pair<std::vector<std::string>, std::pair<int, int>> Played(const std::string& bytes) {
    VTerm* term = vterm_new(25, 80);
    vterm_set_utf8(term, 1);
    VTermScreen* screen = vterm_obtain_screen(term);
    vterm_screen_reset(screen, 1);
    vterm_input_write(term, bytes.data(), bytes.size());
    std::vector<std::string> glyphs;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            std::uint32_t c = cell.chars[0];
            std::string glyph;
            if (c == 0) {
                glyph = " ";
            } else if (c < 0x80) {
                glyph += static_cast<char>(c);
            } else {
                glyph += static_cast<char>(0xE0 | (c >> 12));
                glyph += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                glyph += static_cast<char>(0x80 | (c & 0x3F));
            }
            glyphs.push_back(glyph);
        }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(term), &cursor);
    vterm_free(term);
    return {glyphs, {cursor.col + 1, cursor.row + 1}};
}

struct Change {
    int Col;
    int Row;
    std::string Text;
};

struct DrawingCase {
    std::string What;
    std::vector<Change> Before;
    std::vector<Change> After;  // put over the screen before
    std::pair<int, int> CursorBefore;
    std::pair<int, int> CursorAfter;
    std::string Takes;  // the cheapest way, which the drawing must hold
};

// The floor's own bytes, written to a terminal that shows the screen before, make it show the
// screen after, and they are as many as the floor counts.
TEST(ScreenFloor, DrawingMakesTheChangeInTheCountedBytes) {
    const std::string box = "\xE2\x94\x80";
    const std::vector<DrawingCase> cases = {
        {"unchanged glyphs written over",
         {{1, 5, "Hello"}},
         {{1, 5, "J"}, {5, 5, "y"}},
         {40, 21},
         {40, 21},
         "\x1b[5HJelly\x1b[21;40H"},
        {"a long step right", {}, {{10, 5, "A"}, {30, 5, "B"}}, {40, 21}, {40, 21}, "A\x1b[19CB"},
        {"a step right over wide glyphs",
         {{11, 5, box + box}},
         {{10, 5, "A"}, {13, 5, "B"}},
         {40, 21},
         {40, 21},
         "A\x1b[2CB"},
        {"a line feed", {}, {{20, 7, "A"}, {21, 8, "B"}}, {40, 21}, {40, 21}, "A\nB"},
        {"CR LF", {}, {{79, 3, "A"}, {1, 4, "B"}}, {40, 21}, {40, 21}, "A\r\nB"},
        {"the last column, then the next row",
         {},
         {{80, 6, "A"}, {1, 7, "B"}},
         {40, 21},
         {40, 21},
         "A\r\nB"},
        {"the last column, then below it",
         {},
         {{80, 6, "A"}, {80, 7, "B"}},
         {40, 21},
         {40, 21},
         "A\nB"},
        {"row 1 without its number", {}, {{5, 1, "A"}}, {40, 21}, {40, 21}, "\x1b[;5HA"},
        {"column 1 without its number", {}, {{1, 12, "A"}}, {40, 21}, {40, 21}, "\x1b[12HA"},
        {"back one", {}, {{50, 10, "A"}}, {40, 10}, {50, 10}, "\x1b[10CA\b"},
        {"back several", {}, {{50, 10, "A"}}, {40, 10}, {45, 10}, "A\x1b[6D"},
        {"back to column 1", {}, {{50, 10, "A"}}, {40, 10}, {1, 10}, "A\r"},
        {"a blank over a glyph",
         {{30, 10, "XYZ"}},
         {{31, 10, " "}},
         {40, 21},
         {40, 21},
         "\x1b[10;31H "},
    };
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.What);
        Screen before = Blank();
        for (const Change& change : c.Before) PutText(before, change.Col, change.Row, change.Text);
        Screen after = before;
        for (const Change& change : c.After) PutText(after, change.Col, change.Row, change.Text);
        std::string drawing;
        FloorCount floor =
            ScreenFloor(before, after, 80, c.CursorBefore, c.CursorAfter, true, &drawing);
        EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
        EXPECT_NE(drawing.find(c.Takes), std::string::npos) << drawing;
        auto [glyphs, cursor] = Played(DrawingOf(before, c.CursorBefore) + drawing);
        for (std::size_t at = 0; at < after.size(); ++at)
            EXPECT_EQ(glyphs[at], after[at].Text)
                << "column " << at % 80 + 1 << " row " << at / 80 + 1;
        EXPECT_EQ(cursor, c.CursorAfter);
    }
}

}  // namespace
}  // namespace labeldesk::bench
