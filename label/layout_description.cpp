// The writers of a described layout and of described settings (label/sheet_layout.h):
// labeldesk-sheet tells the form what a label product is, the form tells labeldesk-sheet what a
// print is.
#include <charconv>
#include <cmath>
#include <string>

#include "label/figures.h"
#include "label/sheet_layout.h"

namespace labeldesk {

namespace {

// The shortest figure that reads back as the same number.
void Add(std::string& text, double value) { text += ShortestFigure(value); }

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
    // The page's and the labels' sizes to a hundredth of a millimetre, as CUPS and lp write
    // sizes: a label product's come from points. The places stay as they are, so that a sheet
    // of many rows is not pushed past its page by the rounding; a pitch that places nothing (of
    // a single column or row) is a size too.
    SheetLayout sized = l;
    for (double* size : {&sized.PageWidth, &sized.PageHeight, &sized.LabelWidth, &sized.LabelHeight,
                         sized.Columns == 1 ? &sized.ColumnPitch : nullptr,
                         sized.Rows == 1 ? &sized.RowPitch : nullptr})
        if (size) *size = RoundedFigure(*size * 100) / 100;
    std::string text = LayoutGeometry(sized);
    text += '\n';
    text += DescribedPadding;
    Add(text, l.Padding);
    text += '\n';
    text += DescribedTurned;
    text += l.Turned ? "1\n" : "0\n";
    if (l.Continuous) {
        text += DescribedContinuous;
        Add(text, l.MinimumLength, ',', l.MaximumLength);
        text += '\n';
    }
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
    const TypeSettings& type = settings.Type;
    line([&] { text += type.Font; });
    line([&] { text += AlignmentName(type.Align); });
    line([&] { text += type.BoldFirstLine ? '1' : '0'; });
    line([&] { text += type.HanLanguage; });
    line([&] { text += BarcodeTextName(settings.BarcodeText); });
    return text;
}

}  // namespace labeldesk
