// The benchmark's floor on fixed screens, so that its counts can be trusted.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace labeldesk::bench
