/*
 * Turns a terminal screen into an SVG picture. CellsOf copies the session's cells into rows, and
 * ScreenSvg reads only that copy, so a picture can also be drawn from cells built by hand. Each
 * row is cut into runs twice, by background for the rectangles and by foreground and boldness for
 * the text. Runs carry 1-based columns, which ScreenSvg turns into pixels counted from 0.
 */
#include "e2e/screen_svg.h"

#include <array>
#include <sstream>

namespace labeldesk::e2e {

namespace {

// The VGA palette in PC colour order: Black, Blue, Green, Cyan, Red, Magenta, Brown, Light Grey,
// then their bright forms.
constexpr std::array<const char*, 16> Vga = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
constexpr int LightGrey = 7;
constexpr int Black = 0;

bool IsBlank(const CellView& cell) { return cell.Text.empty() || cell.Text == " "; }

// Text and attribute values as XML needs them; control characters, which XML cannot hold and no
// glyph shows, become blanks.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character
                // would be negative there, compare below 0x20 and be blanked.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

}  // namespace

ScreenCells CellsOf(const TerminalSession& session) {
    ScreenCells screen;
    for (int row = 1; row <= session.Rows(); ++row) {
        std::vector<CellView>& cells = screen.emplace_back();
        // Cell takes the column first, then the row, both from 1, while the vectors built here
        // count from 0.
        for (int col = 1; col <= session.Columns(); ++col) cells.push_back(session.Cell(col, row));
    }
    return screen;
}

std::string VgaColour(int colour, bool foreground) {
    // A colour outside the palette falls back by role: -1 gives #AAAAAA for text and #000000
    // behind it.
    if (colour < 0 || colour > 15) colour = foreground ? LightGrey : Black;
    return Vga[static_cast<std::size_t>(colour)];
}

// The runs cover the row without gaps, blanks included: backgrounds 0, 0, 1 give a run at column 1
// of length 2 and one at column 3 of length 1.
std::vector<CellRun> BackgroundRuns(const std::vector<CellView>& row) {
    std::vector<CellRun> runs;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int colour = row[i].Background;
        if (runs.empty() || runs.back().Colour != colour)
            runs.push_back({static_cast<int>(i) + 1, 0, colour, false, {}});
        ++runs.back().Length;
    }
    return runs;
}

// Blanks are held back until the next glyph shows whether they lie inside a run. "A", two blanks
// and "B" in one style from column 3 give one run at column 3, length 4; if "B" differs in style
// it starts its own run at column 6. Blanks at either end of the row are dropped.
std::vector<CellRun> TextRuns(const std::vector<CellView>& row) {
    std::vector<CellRun> runs;
    bool open = false;
    int blanks = 0;  // since the open run's last glyph
    for (std::size_t i = 0; i < row.size(); ++i) {
        const CellView& cell = row[i];
        if (IsBlank(cell)) {
            ++blanks;
            continue;
        }
        if (open && runs.back().Colour == cell.Foreground && runs.back().Bold == cell.Bold) {
            runs.back().Text += std::string(static_cast<std::size_t>(blanks), ' ');
            runs.back().Length += blanks;
        } else {
            runs.push_back({static_cast<int>(i) + 1, 0, cell.Foreground, cell.Bold, {}});
            open = true;
        }
        runs.back().Text += cell.Text;
        // Length counts cells, not bytes, since a cell's text may take several bytes.
        ++runs.back().Length;
        blanks = 0;
    }
    return runs;
}

std::string ScreenSvg(const ScreenCells& screen) {
    const int rows = static_cast<int>(screen.size());
    // The first row sets the width for the whole picture; an empty screen has no front() to ask.
    const int columns = rows == 0 ? 0 : static_cast<int>(screen.front().size());
    const int width = columns * SvgCellWidth;
    const int height = rows * SvgCellHeight;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height
        << "\">\n"
        // A 15 pixel monospace glyph is 9 pixels wide; each glyph is still placed at its cell,
        // so a font of another width cannot push the columns apart.
        << "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,"
           "monospace;font-size:15px;white-space:pre}</style>\n"
        << "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < rows; ++row) {
        for (const CellRun& run : BackgroundRuns(screen[static_cast<std::size_t>(row)])) {
            svg << "<rect x=\"" << (run.Column - 1) * SvgCellWidth << "\" y=\""
                << row * SvgCellHeight << "\" width=\"" << run.Length * SvgCellWidth
                << "\" height=\"" << SvgCellHeight << "\" fill=\"" << VgaColour(run.Colour, false)
                << "\"/>\n";
        }
    }
    svg << "</g>\n";
    // Text follows all the rectangles because SVG paints later elements over earlier ones.
    for (int row = 0; row < rows; ++row) {
        // The baseline sits so that descenders stay in the cell, as in the VGA font.
        const int baseline = row * SvgCellHeight + 12;
        for (const CellRun& run : TextRuns(screen[static_cast<std::size_t>(row)])) {
            svg << "<text xml:space=\"preserve\" x=\"";
            // One x for each cell of the run, inner blanks included, so positions and characters
            // stay in step.
            for (int cell = 0; cell < run.Length; ++cell)
                svg << (cell ? " " : "") << (run.Column - 1 + cell) * SvgCellWidth;
            svg << "\" y=\"" << baseline << "\" fill=\"" << VgaColour(run.Colour, true) << "\""
                << (run.Bold ? " font-weight=\"bold\"" : "") << ">" << Escaped(run.Text)
                << "</text>\n";
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace labeldesk::e2e
