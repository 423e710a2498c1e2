// The writers of a described layout and of described settings (label/sheet_layout.h):
// labeldesk-sheet tells the form what a label product is, the form tells labeldesk-sheet what a
// print is.
#include <charconv>
#include <string>

#include "label/sheet_layout.h"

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

std::string LayoutGeometry(const SheetLayout& l) {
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
    return text;
}

std::string DescribeLayout(const SheetLayout& l) {
    std::string text = LayoutGeometry(l);
    text += '\n';
    text += DescribedPadding;
    Add(text, l.Padding);
    text += '\n';
    text += DescribedTurned;
    text += l.Turned ? "1\n" : "0\n";
    return text;
}

std::string DescribeSettings(const SheetSettings& settings) {
    const SheetLayout& l = settings.Layout;
    const PageMargins& m = settings.Margins;
    std::string text;
    // Each line's name, in the order DescribedSettingNames gives them.
    const std::string_view* name = DescribedSettingNames;
    auto line = [&text, &name](auto&& write) {
        text += *name++;
        text += ' ';
        write();
        text += '\n';
    };
    line([&] { text += LayoutGeometry(l); });
    line([&] { Add(text, l.Padding); });
    line([&] { text += l.Turned ? '1' : '0'; });
    line([&] {
        if (l.Continuous)
            Add(text, l.MinimumLength, ',', l.MaximumLength);
        else
            text += '0';
    });
    line([&] { text += std::to_string(settings.Start); });
    line([&] { Add(text, settings.OffsetX, ',', settings.OffsetY); });
    line([&] {
        Add(text, m.Left, ',', m.Top);
        text += ',';
        Add(text, m.Right, ',', m.Bottom);
    });
    line([&] { text += settings.Outline ? '1' : '0'; });
    line([&] { text += FormOf(settings.Barcode).Name; });
    return text;
}

}  // namespace labeldesk
