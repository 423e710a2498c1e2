// The terminal's screen as an SVG picture, cell for cell: each run of one background colour is a
// rectangle, each run of one foreground colour a line of text in a monospace font, in the PC's
// sixteen VGA colours.
#pragma once

#include <string>
#include <vector>

#include "support/terminal_session.h"

namespace labeldesk::e2e {

// One cell's size in the picture: the VGA text mode's 9 x 16 pixels.
constexpr int SvgCellWidth = 9;
constexpr int SvgCellHeight = 16;

using ScreenCells = std::vector<std::vector<CellView>>;  // rows of cells, top row first

// Every cell the session shows.
ScreenCells CellsOf(const TerminalSession& session);

// "#RRGGBB" of a PC colour number 0 to 15; the terminal's own colours, and colours that are no PC
// colour, show as a PC screen would: light grey on black.
std::string VgaColour(int colour, bool foreground);

// Cells side by side in one row that are drawn as one.
struct CellRun {
    int Column = 1;  // of the first cell, 1-based
    int Length = 0;  // in cells
    int Colour = DefaultColour;
    bool Bold = false;  // text runs only
    std::string Text;   // text runs only: the glyphs, blanks included, as UTF-8
    friend bool operator==(const CellRun&, const CellRun&) = default;
};

// The row's background colours, as maximal runs that cover the row.
std::vector<CellRun> BackgroundRuns(const std::vector<CellView>& row);

// The row's glyphs as runs of one foreground colour and weight. A blank shows no foreground, so it
// belongs to the run around it; a run neither starts nor ends with one, and a row of blanks has
// none.
std::vector<CellRun> TextRuns(const std::vector<CellView>& row);

// The whole picture, as a standalone SVG document.
std::string ScreenSvg(const ScreenCells& screen);

}  // namespace labeldesk::e2e
