// The writer of a described layout (printer/sheet_layout.h); labeldesk-sheet alone calls it.
#include <charconv>
#include <string>

#include "printer/sheet_layout.h"

namespace labeldesk {

namespace {

// The shortest figure that reads back as the same number.
void Add(std::string& text, double value) {
    char figure[32];
    const auto [end, error] = std::to_chars(figure, figure + sizeof figure, value);
    text.append(figure, error == std::errc() ? end : figure);
}

void Add(std::string& text, double first, char separator, double second) {
    Add(text, first);
    text += separator;
    Add(text, second);
}

void AddGrid(std::string& text, const LabelGrid& grid) {
    text += ':' + std::to_string(grid.Columns) + 'x' + std::to_string(grid.Rows) + ':';
    Add(text, grid.Left, ',', grid.Top);
    text += ':';
    Add(text, grid.ColumnPitch, ',', grid.RowPitch);
}

}  // namespace

std::string DescribeLayout(const SheetLayout& l) {
    std::string text(CustomLayoutPrefix);
    Add(text, l.PageWidth, 'x', l.PageHeight);
    // The custom form gives the label's size between the first grid's count and its corner.
    text += ':' + std::to_string(l.Columns) + 'x' + std::to_string(l.Rows) + ':';
    Add(text, l.LabelWidth, 'x', l.LabelHeight);
    text += ':';
    Add(text, l.Left, ',', l.Top);
    text += ':';
    Add(text, l.ColumnPitch, ',', l.RowPitch);
    for (const LabelGrid& grid : l.MoreGrids) AddGrid(text, grid);
    text += '\n';
    text += DescribedPadding;
    Add(text, l.Padding);
    text += '\n';
    text += DescribedTurned;
    text += l.Turned ? "1\n" : "0\n";
    return text;
}

}  // namespace labeldesk
