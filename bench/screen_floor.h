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
// current row, which may be written over as they are to step right. With `text`, the move's bytes
// (glyphs as UTF-8) are added to it.
inline int MoveBytes(const std::vector<e2e::CellView>& now, int columns, int col, int row,
                     int toCol, int toRow, bool utf8, std::string* text = nullptr) {
    if (col == toCol && row == toRow) return 0;
    // ESC [ row ; col H, the numbers left out where they are 1.
    std::string best = "\x1b[" + (toRow > 1 ? std::to_string(toRow) : std::string()) +
                       (toCol > 1 ? ";" + std::to_string(toCol) : std::string()) + "H";
    int bestBytes = static_cast<int>(best.size());
    auto consider = [&](int bytes, const std::string& move) {
        if (bytes >= bestBytes) return;
        bestBytes = bytes;
        best = move;
    };
    if (row == toRow && toCol > col) {
        int over = 0;
        std::string glyphs;
        for (int c = col; c < toCol; ++c) {
            const e2e::CellView& cell = now[static_cast<std::size_t>((row - 1) * columns + c - 1)];
            over += GlyphBytes(cell, utf8);
            glyphs += cell.Text;
        }
        consider(over, glyphs);
        consider(toCol - col == 1 ? 3 : 3 + Digits(toCol - col),
                 toCol - col == 1 ? "\x1b[C" : "\x1b[" + std::to_string(toCol - col) + "C");
    }
    if (row == toRow && toCol < col) {
        if (toCol == 1)
            consider(1, "\r");
        else if (col - toCol == 1)
            consider(1, "\b");
        else
            consider(3 + Digits(col - toCol), "\x1b[" + std::to_string(col - toCol) + "D");
    }
    if (toRow == row + 1 && toCol == col) consider(1, "\n");  // line feed
    if (toRow == row + 1 && toCol == 1) consider(2, "\r\n");
    if (text) *text += best;
    return bestBytes;
}

// With `drawing`, the bytes that make the change are added to it, glyphs as UTF-8: what a
// program that knew the change beforehand would write to a UTF-8 terminal.
inline FloorCount ScreenFloor(const std::vector<e2e::CellView>& before,
                              const std::vector<e2e::CellView>& after, int columns,
                              std::pair<int, int> cursorBefore, std::pair<int, int> cursorAfter,
                              bool utf8, std::string* drawing = nullptr) {
    FloorCount floor;
    auto [col, row] = cursorBefore;
    for (std::size_t at = 0; at < after.size() && at < before.size(); ++at) {
        if (after[at] == before[at]) continue;
        int cellCol = static_cast<int>(at) % columns + 1;
        int cellRow = static_cast<int>(at) / columns + 1;
        ++floor.ChangedCells;
        floor.Bytes += MoveBytes(after, columns, col, row, cellCol, cellRow, utf8, drawing);
        floor.Bytes += GlyphBytes(after[at], utf8);
        if (drawing) *drawing += after[at].Text;
        col = cellCol + 1;
        row = cellRow;
        // A glyph in the last column leaves the cursor there.
        if (col > columns) col = columns;
    }
    floor.Bytes +=
        MoveBytes(after, columns, col, row, cursorAfter.first, cursorAfter.second, utf8, drawing);
    return floor;
}

// The screen as the fewest bytes that draw it on a cleared terminal, for the floor program.
inline std::string DrawingOf(const std::vector<e2e::CellView>& screen, std::pair<int, int> cursor) {
    auto ansi = [](int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); };
    std::string bytes = "\x1b[H\x1b[2J";
    std::string current;
    for (const e2e::CellView& cell : screen) {
        std::string look = "\x1b[0";
        if (cell.Bold) look += ";1";
        if (cell.Foreground >= 0)
            look += ";" + std::to_string(cell.Foreground < 8 ? 30 + ansi(cell.Foreground)
                                                             : 90 + ansi(cell.Foreground) - 8);
        if (cell.Background >= 0)
            look += ";" + std::to_string(cell.Background < 8 ? 40 + ansi(cell.Background)
                                                             : 100 + ansi(cell.Background) - 8);
        look += "m";
        if (look != current) bytes += current = look;
        bytes += cell.Text;
    }
    bytes += "\x1b[" + std::to_string(cursor.second) + ";" + std::to_string(cursor.first) + "H";
    return bytes;
}

}  // namespace labeldesk::bench
