// The fewest bytes a terminal needs to go from one screen to the next: the glyphs of the cells
// that changed, and the cheapest cursor moves between them and to the final cursor place.
// Colours are not counted. Screens are row-major lists of cells, 1-based places.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/terminal_session.h"

namespace labeldesk::bench {

inline int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of one cell's glyph: its UTF-8 form, or one byte on a terminal of single-byte glyphs.
inline int GlyphBytes(const e2e::CellView& cell, bool utf8) {
    return utf8 ? static_cast<int>(cell.Text.size()) : 1;
}

struct FloorCount {
    int ChangedCells = 0;
    int Bytes = 0;
};

// The cheapest move from (col, row) to (toCol, toRow); `row` holds the screen's cells of the
// current row, which may be written over as they are to step right.
inline int MoveBytes(const std::vector<e2e::CellView>& now, int columns, int col, int row,
                     int toCol, int toRow, bool utf8) {
    if (col == toCol && row == toRow) return 0;
    // ESC [ row ; col H, the numbers left out where they are 1.
    int best = 3 + (toRow > 1 ? Digits(toRow) : 0) + (toCol > 1 ? 1 + Digits(toCol) : 0);
    if (row == toRow && toCol > col) {
        int over = 0;
        for (int c = col; c < toCol; ++c)
            over += GlyphBytes(now[static_cast<std::size_t>((row - 1) * columns + c - 1)], utf8);
        int forward = toCol - col == 1 ? 3 : 3 + Digits(toCol - col);
        best = std::min({best, over, forward});
    }
    if (row == toRow && toCol < col) {
        int back = col - toCol == 1 ? 1 : 3 + Digits(col - toCol);
        best = std::min(best, toCol == 1 ? 1 : back);
    }
    if (toRow == row + 1 && toCol == col) best = std::min(best, 1);  // line feed
    if (toRow == row + 1 && toCol == 1) best = std::min(best, 2);    // CR LF
    return best;
}

inline FloorCount ScreenFloor(const std::vector<e2e::CellView>& before,
                              const std::vector<e2e::CellView>& after, int columns,
                              std::pair<int, int> cursorBefore, std::pair<int, int> cursorAfter,
                              bool utf8) {
    FloorCount floor;
    auto [col, row] = cursorBefore;
    for (std::size_t at = 0; at < after.size() && at < before.size(); ++at) {
        if (after[at] == before[at]) continue;
        int cellCol = static_cast<int>(at) % columns + 1;
        int cellRow = static_cast<int>(at) / columns + 1;
        ++floor.ChangedCells;
        floor.Bytes += MoveBytes(after, columns, col, row, cellCol, cellRow, utf8);
        floor.Bytes += GlyphBytes(after[at], utf8);
        col = cellCol + 1;
        row = cellRow;
        // A glyph in the last column leaves the cursor there.
        if (col > columns) col = columns;
    }
    floor.Bytes += MoveBytes(after, columns, col, row, cursorAfter.first, cursorAfter.second, utf8);
    return floor;
}

}  // namespace labeldesk::bench
