#include "label/sheet_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "label/figures.h"

namespace labeldesk {

namespace {

constexpr double MillimetresPerInch = 25.4;
constexpr double A4Width = 210.0;
constexpr double A4Height = 297.0;
constexpr double LetterWidth = 8.5 * MillimetresPerInch;
constexpr double LetterHeight = 11.0 * MillimetresPerInch;
// What the page must hold beyond its labels' edges: a millimetre's hundredth for the rounding of
// the sheet makers' inch and millimetre figures.
constexpr double Slack = 0.01;

// The lines of a label, each of at most 30 characters.
constexpr int LinesPerLabel = 5;

constexpr std::string_view CustomPrefix = CustomLayoutPrefix;
constexpr const char* CustomForm =
    "custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,"
    "ROWPITCH (millimetres)";
// The parts of the custom form that give a grid after the first:
// COLSxROWS:LEFT,TOP:COLPITCH,ROWPITCH.
constexpr std::size_t GridParts = 3;
// Most labels a page may hold: more than any sheet sold; the bound keeps the arithmetic small.
constexpr int MostLabels = 1000;

SheetLayout Inches(const char* name, int columns, int rows, double width, double height,
                   double left, double top, double columnPitch, double rowPitch) {
    const double mm = MillimetresPerInch;
    return {name,        LetterWidth, LetterHeight, columns,          rows,         width * mm,
            height * mm, left * mm,   top * mm,     columnPitch * mm, rowPitch * mm};
}

SheetLayout Roll(const char* name, double width, double height) {
    return {name, width, height, 1, 1, width, height, 0, 0, width, height};
}

// A roll cut to each label's length as it prints, up to `longest` millimetres: the printers'
// drivers take any length from 12.7 mm on.
SheetLayout ContinuousRoll(const char* name, double width, double shortest, double longest) {
    SheetLayout roll = Roll(name, width, longest);
    roll.Continuous = true;
    roll.MinimumLength = shortest;
    roll.MaximumLength = longest;
    return roll;
}

// A roll too narrow for a line of 30 characters across, long enough for one down its length.
SheetLayout TurnedRoll(const char* name, double width, double height) {
    SheetLayout roll = Roll(name, width, height);
    roll.Turned = true;
    return roll;
}

const std::vector<SheetLayout>& KnownLayouts() {
    static const std::vector<SheetLayout> known{
        {"a4-3x7", A4Width, A4Height, 3, 7, 63.5, 38.1, 7.2, 15.15, 66.0, 38.1},
        {"a4-2x7", A4Width, A4Height, 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1},
        {"a4-3x8", A4Width, A4Height, 3, 8, 63.5, 33.9, 7.2, 12.9, 66.0, 33.9},
        Inches("letter-3x10", 3, 10, 2.625, 1.0, 3.0 / 16, 0.5, 2.75, 1.0),
        Inches("letter-2x10", 2, 10, 4.0, 1.0, 5.0 / 32, 0.5, 4.0 + 3.0 / 16, 1.0),
        Roll("roll-62x29", 62, 29),
        Roll("roll-89x28", 89, 28),
        Roll("roll-89x36", 89, 36),
        TurnedRoll("roll-29x90", 29, 90),
        Roll("roll-54x25", 54, 25),
        // Brother's DK-22205 and the like. Half an inch is the shortest label the QL printers
        // cut, 13 mm the whole millimetre above it; their drivers' own page for the tape is
        // 100 mm long, where five lines need a quarter of that.
        ContinuousRoll("roll-62", 62, 13, 100),
        // Shipping labels, 4 x 2 and 4 x 6 inches, named by their millimetres as the others are.
        Roll("roll-102x51", 4 * MillimetresPerInch, 2 * MillimetresPerInch),
        Roll("roll-102x152", 4 * MillimetresPerInch, 6 * MillimetresPerInch),
    };
    return known;
}

std::string KnownNames() {
    std::string names;
    for (const SheetLayout& layout : KnownLayouts()) names += layout.Name + ", ";
    return names + "or " + CustomForm;
}

std::string Refused(std::string_view text, std::string_view why) {
    return "label sheet \"" + std::string(text) + "\" " + std::string(why) + "; the layouts are " +
           KnownNames();
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<double> Number(std::string_view text) { return ReadFigure(text); }

std::optional<int> Count(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Two numbers joined by `separator`, as "63.5x38.1" or "7.2,15.15".
bool Pair(std::string_view text, char separator, double& first, double& second) {
    const std::vector<std::string_view> parts = Split(text, separator);
    if (parts.size() != 2) return false;
    const std::optional<double> a = Number(parts[0]);
    const std::optional<double> b = Number(parts[1]);
    if (!a || !b) return false;
    first = *a;
    second = *b;
    return true;
}

// A grid's COLSxROWS, LEFT,TOP and COLPITCH,ROWPITCH parts.
bool Grid(std::string_view count, std::string_view corner, std::string_view pitch,
          LabelGrid& grid) {
    const std::vector<std::string_view> parts = Split(count, 'x');
    if (parts.size() != 2 || !Pair(corner, ',', grid.Left, grid.Top) ||
        !Pair(pitch, ',', grid.ColumnPitch, grid.RowPitch))
        return false;
    const std::optional<int> c = Count(parts[0]);
    const std::optional<int> r = Count(parts[1]);
    if (!c || !r) return false;
    grid.Columns = *c;
    grid.Rows = *r;
    return true;
}

std::optional<SheetLayout> Custom(std::string_view text) {
    const std::vector<std::string_view> parts =
        Split(text.substr(std::string_view(CustomPrefix).size()), ':');
    if (parts.size() < 5 || (parts.size() - 5) % GridParts != 0) return std::nullopt;
    SheetLayout layout;
    layout.Name = std::string(text);
    LabelGrid first;
    if (!Pair(parts[0], 'x', layout.PageWidth, layout.PageHeight) ||
        !Pair(parts[2], 'x', layout.LabelWidth, layout.LabelHeight) ||
        !Grid(parts[1], parts[3], parts[4], first))
        return std::nullopt;
    layout.Columns = first.Columns;
    layout.Rows = first.Rows;
    layout.Left = first.Left;
    layout.Top = first.Top;
    layout.ColumnPitch = first.ColumnPitch;
    layout.RowPitch = first.RowPitch;
    for (std::size_t at = 5; at < parts.size(); at += GridParts)
        if (!Grid(parts[at], parts[at + 1], parts[at + 2], layout.MoreGrids.emplace_back()))
            return std::nullopt;
    return layout;
}

// Every grid of the layout, the first one's too.
std::vector<LabelGrid> GridsOf(const SheetLayout& l) {
    std::vector<LabelGrid> grids{{l.Columns, l.Rows, l.Left, l.Top, l.ColumnPitch, l.RowPitch}};
    grids.insert(grids.end(), l.MoreGrids.begin(), l.MoreGrids.end());
    return grids;
}

std::string Figure(double value) { return ShortestFigure(value); }

// Whether the room inside the labels' padding holds one line of a few characters at
// SmallestTypeSize: a label's own lines decide the rest, as they are printed.
bool HoldsALine(const SheetLayout& l) {
    const double along = (l.Turned ? l.LabelHeight : l.LabelWidth) - 2 * l.Padding;
    const double down = (l.Turned ? l.LabelWidth : l.LabelHeight) - 2 * l.Padding;
    return along * PointsPerMillimetre >= SmallestTypeSize * NominalAdvance * ShortestLine &&
           down * PointsPerMillimetre >= SmallestTypeSize * LineSpacing;
}

}  // namespace

const std::vector<SheetLayout>& BuiltInLayouts() { return KnownLayouts(); }

std::string LayoutRefusal(std::string_view text, std::string_view why) {
    return Refused(text, why);
}

int SheetLayout::LabelsPerPage() const {
    int count = Columns * Rows;
    for (const LabelGrid& grid : MoreGrids) count += grid.Columns * grid.Rows;
    return count;
}

LabelPlace SheetLayout::PlaceOf(int position) const {
    for (const LabelGrid& grid : GridsOf(*this)) {
        if (position < grid.Columns * grid.Rows)
            return {grid.Left + (position % grid.Columns) * grid.ColumnPitch,
                    grid.Top + (position / grid.Columns) * grid.RowPitch};
        position -= grid.Columns * grid.Rows;
    }
    return {Left, Top};
}

std::optional<std::string> LayoutUnfit(const SheetLayout& l) {
    const std::vector<LabelGrid> grids = GridsOf(l);
    long long labels = 0;
    for (const LabelGrid& g : grids) {
        if (g.Columns < 1 || g.Rows < 1 || g.Columns > MostLabels || g.Rows > MostLabels)
            return "has no whole number of columns and rows between 1 and 1000 labels a page";
        labels += static_cast<long long>(g.Columns) * g.Rows;
    }
    if (labels > MostLabels)
        return "has no whole number of columns and rows between 1 and 1000 labels a page";
    if (l.PageWidth <= 0 || l.PageHeight <= 0 || l.PageWidth > 5000 || l.PageHeight > 5000)
        return "has no page size between 0 and 5000 mm";
    if (l.LabelWidth <= 0 || l.LabelHeight <= 0)
        return "has a label size that is not positive or a margin below 0";
    // Each grid's labels keep apart by their pitches, and the grids by the corners of the ground
    // they cover.
    struct Box {
        double Left, Top, Right, Bottom;
    };
    std::vector<Box> boxes;
    for (const LabelGrid& g : grids) {
        if (g.Left < 0 || g.Top < 0)
            return "has a label size that is not positive or a margin below 0";
        if ((g.Columns > 1 && g.ColumnPitch < l.LabelWidth - Slack) ||
            (g.Rows > 1 && g.RowPitch < l.LabelHeight - Slack))
            return "has labels that overlap: a pitch is less than the label's size";
        const Box box{g.Left, g.Top, g.Left + (g.Columns - 1) * g.ColumnPitch + l.LabelWidth,
                      g.Top + (g.Rows - 1) * g.RowPitch + l.LabelHeight};
        if (box.Right > l.PageWidth + Slack || box.Bottom > l.PageHeight + Slack)
            return "has labels that leave the page";
        for (const Box& other : boxes)
            if (box.Left < other.Right - Slack && other.Left < box.Right - Slack &&
                box.Top < other.Bottom - Slack && other.Top < box.Bottom - Slack)
                return "has labels that overlap: two of its grids cover the same ground";
        boxes.push_back(box);
    }
    if (!HoldsALine(l)) return "has labels too small for a line of text at 6 points";
    return std::nullopt;
}

namespace {

// How far a label printer's media may differ from a roll's size and still be that roll: the sheet
// makers' inches against the rolls' whole millimetres.
constexpr double RollTolerance = 1.5;

bool IsBlank(std::string_view line) {
    for (char byte : line)
        if (byte != ' ' && byte != '\0' && byte != '\xFF') return false;
    return true;
}

}  // namespace

int DrawnLineCount(std::span<const std::string_view> lines) {
    int count = static_cast<int>(lines.size());
    while (count > 0 && IsBlank(lines[static_cast<std::size_t>(count - 1)])) --count;
    return count;
}

int DrawnLineCount(const LabelRecord& label) {
    std::array<std::string_view, LineCount> lines;
    std::copy(label.Lines.begin(), label.Lines.end(), lines.begin());
    return DrawnLineCount(lines);
}

PageSize PageSizeFor(const SheetLayout& layout, int drawnLines, BarcodeKind barcode,
                     const PageMargins& margins, const std::optional<BarcodeRoom>& room) {
    if (!layout.Continuous) return {layout.PageWidth, layout.PageHeight};
    const double lineHeight =
        TypeSizeFor(layout, NominalAdvance, barcode, room) * LineSpacing / PointsPerMillimetre;
    // Code 128's bars stand at the label's end, below the lines: the lines' zone ends before its
    // room, so the page's bottom margin is not theirs to keep clear of.
    const bool linear = barcode != BarcodeKind::None && !FormOf(barcode).BesideTheLines;
    double needed = drawnLines * lineHeight + std::max(FeedPadding, margins.Top) +
                    (linear ? FeedPadding : std::max(FeedPadding, margins.Bottom));
    if (barcode != BarcodeKind::None) {
        const LabelParts parts = PartsOf(layout, barcode, room.value_or(LongestRoom(barcode)));
        if (linear)
            needed += parts.SymbolDown + LinearGap;
        else
            needed = std::max(needed, parts.SymbolDown + 2 * std::max({layout.Padding, margins.Top,
                                                                       margins.Bottom}));
    }
    // A hundredth off before rounding up, so that a length of whole millimetres stays itself.
    needed = std::ceil(needed - Slack);
    return {layout.PageWidth, std::clamp(needed, layout.MinimumLength, layout.MaximumLength)};
}

PageSize JobPageSize(const SheetLayout& layout, int mostDrawnLines, BarcodeKind barcode,
                     const PageMargins& margins, const std::optional<BarcodeRoom>& room) {
    return PageSizeFor(layout, mostDrawnLines, barcode, margins, room);
}

TextArea LabelTextArea(const SheetSettings& settings, int position) {
    const SheetLayout& l = settings.Layout;
    const PageMargins& m = settings.Margins;
    const LabelParts parts = PartsOf(l, settings.Barcode, RoomOf(settings));
    const double pad = l.Padding;
    // The label on the page, its lines' zone on the page, then what of that zone inside the
    // padding the printer can print.
    const LabelPlace place = l.PlaceOf(position);
    const double x = place.X + settings.OffsetX;
    const double y = place.Y + settings.OffsetY;
    // A turned label is drawn upright with its top at the page's right: its lines run down the
    // page, and its zone's top is the label's right edge.
    const double zoneLeft = l.Turned ? x + l.LabelWidth - parts.TextDown : x;
    const double zoneTop = y;
    const double zoneRight = l.Turned ? x + l.LabelWidth : x + parts.TextAlong;
    const double zoneBottom = l.Turned ? y + parts.TextAlong : y + parts.TextDown;
    const double left = std::max(zoneLeft + pad, m.Left);
    const double right = std::min(zoneRight - pad, l.PageWidth - m.Right);
    const double top = std::max(zoneTop + pad, m.Top);
    const double bottom = std::min(zoneBottom - pad, l.PageHeight - m.Bottom);
    const double width = std::max(0.0, right - left);
    const double height = std::max(0.0, bottom - top);
    TextArea area = l.Turned ? TextArea{top - y, x + l.LabelWidth - right, height, width}
                             : TextArea{left - x, top - y, width, height};
    // A symbol moved inward by the margins takes the room it moved into from the lines.
    if (settings.Barcode != BarcodeKind::None)
        if (const std::optional<SymbolPlace> symbol = PlaceSymbol(settings, position)) {
            if (FormOf(settings.Barcode).BesideTheLines)
                area.Width = std::max(0.0, std::min(area.Width, symbol->Left - area.Left));
            else
                area.Height =
                    std::max(0.0, std::min(area.Height, symbol->Top - LinearGap - area.Top));
        }
    return area;
}

double TypeSizeWithin(const SheetSettings& settings, double advance) {
    double size = LargestTypeSize;
    for (int position = 0; position < settings.Layout.LabelsPerPage(); ++position) {
        const TextArea area = LabelTextArea(settings, position);
        size = std::min({size, area.Width * PointsPerMillimetre / (30 * advance),
                         area.Height * PointsPerMillimetre / (5 * LineSpacing)});
    }
    return size;
}

double LayoutTypeSize(const SheetSettings& settings, double advance) {
    return std::max(TypeSizeWithin(settings, advance), SmallestTypeSize);
}

std::string MarginsRefusal(const SheetSettings& given) {
    // Before the codes are measured, judged by the smallest symbol: a code's own is judged as it
    // is printed.
    SheetSettings settings = given;
    if (!settings.Room && settings.Barcode != BarcodeKind::None)
        settings.Room = SmallestRoom(settings.Barcode);
    SheetSettings unbounded = settings;
    unbounded.Margins = {};
    if (TypeSizeWithin(settings) < SmallestTypeSize &&
        TypeSizeWithin(unbounded) >= SmallestTypeSize)
        return "label too small for 6 pt text inside margins";
    // The symbol's room, quiet zones and all, must find a printable place on every label.
    return BarcodeMarginsRefusal(settings);
}

std::optional<PageMargins> ParseMargins(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != 4) return std::nullopt;
    double values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<double> value = Number(parts[i]);
        if (!value || *value < 0 || *value > 5000) return std::nullopt;
        values[i] = *value;
    }
    return PageMargins{values[0], values[1], values[2], values[3]};
}

std::string MarginsText(const PageMargins& m) {
    return Figure(m.Left) + "," + Figure(m.Top) + "," + Figure(m.Right) + "," + Figure(m.Bottom);
}

std::optional<SheetLayout> RollForMedia(double width, double length) {
    if (width <= 0 || length <= 0 || width > LabelPrinterWidth + Slack) return std::nullopt;
    // The nearest roll of the size either way round: the printer's filters turn a page onto
    // media of the other orientation. A continuous roll's page is its longest label.
    const SheetLayout* nearest = nullptr;
    double nearestOff = RollTolerance;
    for (const SheetLayout& known : KnownLayouts()) {
        if (!known.Name.starts_with("roll-") || known.LabelsPerPage() != 1) continue;
        for (bool across : {false, true}) {
            const double w = across ? known.PageHeight : known.PageWidth;
            const double h = across ? known.PageWidth : known.PageHeight;
            const double off = std::max(std::abs(w - width), std::abs(h - length));
            if (off <= nearestOff) {
                nearest = &known;
                nearestOff = off;
            }
        }
    }
    if (nearest) return *nearest;
    // Else a label the media's size, the page laid the way its lines are longer: printed on the
    // media the other way round, it is turned as a roll's is.
    auto label = [](double w, double h) {
        const std::string size = Figure(w) + "x" + Figure(h);
        return SheetLayout{
            "custom:" + size + ":1x1:" + size + ":0,0:" + Figure(w) + "," + Figure(h),
            w,
            h,
            1,
            1,
            w,
            h,
            0,
            0,
            w,
            h};
    };
    const SheetLayout upright = label(width, length);
    const SheetLayout across = label(length, width);
    return TypeSizeFor(across) > TypeSizeFor(upright) ? across : upright;
}

std::string MediaName(const PageSize& page) {
    auto near = [](double a, double b) { return std::abs(a - b) < Slack; };
    if (near(page.Width, A4Width) && near(page.Height, A4Height)) return "iso_a4_210x297mm";
    if (near(page.Width, LetterWidth) && near(page.Height, LetterHeight))
        return "na_letter_8.5x11in";
    // Shipping labels are sold by the inch: 4 x 6 has its own name, 4 x 2 none but its size.
    if (near(page.Width, 4 * MillimetresPerInch) && near(page.Height, 6 * MillimetresPerInch))
        return "na_index-4x6_4x6in";
    if (near(page.Width, 4 * MillimetresPerInch) && near(page.Height, 2 * MillimetresPerInch))
        return "custom_4x2in_4x2in";
    // To a hundredth of a millimetre, as CUPS and lp write sizes: a label product's sizes come
    // from points, and their last digits say nothing.
    auto hundredths = [](double mm) { return Figure(RoundedFigure(mm * 100) / 100); };
    const std::string size = hundredths(page.Width) + "x" + hundredths(page.Height) + "mm";
    return "custom_" + size + "_" + size;
}

std::string MediaName(const SheetLayout& layout, BarcodeKind barcode) {
    return MediaName(JobPageSize(layout, LinesPerLabel, barcode));
}

LabelParts PartsOf(const SheetLayout& layout, BarcodeKind barcode) {
    return PartsOf(layout, barcode, LongestRoom(barcode));
}

LabelParts PartsOf(const SheetLayout& layout, BarcodeKind barcode, const BarcodeRoom& room) {
    LabelParts parts;
    parts.TextAlong = layout.Turned ? layout.LabelHeight : layout.LabelWidth;
    parts.TextDown = layout.Turned ? layout.LabelWidth : layout.LabelHeight;
    const BarcodeForm& form = FormOf(barcode);
    if (barcode == BarcodeKind::None) return parts;
    parts.SymbolAlong = room.Along;
    parts.SymbolDown = room.Down;
    if (form.BesideTheLines) {
        // The symbol's quiet zone lies beside the lines' padding: nothing more is needed between.
        parts.SymbolLeft = parts.TextAlong - layout.Padding - parts.SymbolAlong;
        parts.SymbolTop = (parts.TextDown - parts.SymbolDown) / 2;
        parts.TextAlong -= parts.SymbolAlong;
    } else {
        parts.SymbolLeft = layout.Padding;
        parts.SymbolTop = parts.TextDown - layout.Padding - parts.SymbolDown;
        parts.TextDown -= parts.SymbolDown + LinearGap;
    }
    return parts;
}

double TypeSizeFor(const SheetLayout& layout, double advance, BarcodeKind barcode,
                   const std::optional<BarcodeRoom>& room) {
    const LabelParts parts = PartsOf(layout, barcode, room.value_or(LongestRoom(barcode)));
    const double across = (parts.TextAlong - 2 * layout.Padding) * PointsPerMillimetre;
    const double down = (parts.TextDown - 2 * layout.Padding) * PointsPerMillimetre;
    return std::min({across / (30 * advance), down / (5 * LineSpacing), LargestTypeSize});
}

LayoutChoice ParseLayout(std::string_view text, const ProductLookup& products) {
    std::optional<SheetLayout> layout;
    for (const SheetLayout& known : KnownLayouts())
        if (known.Name == text) layout = known;
    if (!layout && text.starts_with(CustomPrefix)) {
        layout = Custom(text);
        if (!layout) return {std::nullopt, Refused(text, "is not written as the custom form")};
    }
    if (!layout && products && !text.empty()) {
        // The catalogue's own sentence: a product it has not, or has but cannot print on.
        LayoutChoice product = products(text);
        if (!product.Layout) return product;
        layout = std::move(product.Layout);
    }
    if (!layout) return {std::nullopt, Refused(text, "is not known")};
    if (std::optional<std::string> why = LayoutUnfit(*layout))
        return {std::nullopt, Refused(text, *why)};
    return {layout, {}};
}

LayoutChoice ReadDescribedLayout(std::string_view description) {
    const LayoutChoice refused{std::nullopt,
                               "labeldesk-sheet described the label product in a form not known"};
    std::vector<std::string_view> lines = Split(description, '\n');
    // A continuous roll's line of lengths, where there is one.
    std::optional<std::string_view> lengths;
    if (lines.size() == 5 && lines[3].starts_with(DescribedContinuous)) {
        lengths = lines[3].substr(DescribedContinuous.size());
        lines.erase(lines.begin() + 3);
    }
    if (lines.size() != 4 || !lines[3].empty() || !lines[0].starts_with(CustomPrefix) ||
        !lines[1].starts_with(DescribedPadding) || !lines[2].starts_with(DescribedTurned))
        return refused;
    std::optional<SheetLayout> layout = Custom(lines[0]);
    const std::optional<double> padding = Number(lines[1].substr(DescribedPadding.size()));
    const std::string_view turned = lines[2].substr(DescribedTurned.size());
    if (!layout || !padding || *padding < 0 || (turned != "0" && turned != "1")) return refused;
    layout->Padding = *padding;
    layout->Turned = turned == "1";
    if (lengths) {
        layout->Continuous = true;
        if (!Pair(*lengths, ',', layout->MinimumLength, layout->MaximumLength) ||
            !(layout->MinimumLength > 0 && layout->MinimumLength <= layout->MaximumLength &&
              layout->MaximumLength <= layout->PageHeight + Slack))
            return refused;
    }
    return {layout, {}};
}

namespace {

std::string StartRefusal(std::string_view start, int positions) {
    return "start position \"" + std::string(start) + "\" is not a label of the sheet: 1 to " +
           std::to_string(positions) + " by rows from the top left";
}

std::string OffsetRefusal(std::string_view offset) {
    return "offset \"" + std::string(offset) +
           "\" is not X,Y in millimetres (right and down, at most 100)";
}

bool OffsetWithin(double x, double y) {
    return std::abs(x) <= OffsetLimit && std::abs(y) <= OffsetLimit;
}

}  // namespace

SettingsChoice ParseSettings(std::string_view layoutText, std::string_view start,
                             std::string_view offset, std::string_view outline,
                             std::string_view barcode, std::string_view padding,
                             const ProductLookup& products) {
    LayoutChoice layout = ParseLayout(layoutText, products);
    if (!layout.Layout) return {std::nullopt, layout.Refusal};
    SheetSettings settings;
    settings.Layout = *layout.Layout;
    const int positions = settings.Layout.LabelsPerPage();
    if (!start.empty()) {
        const std::optional<int> at = Count(start);
        if (!at || *at < 1 || *at > positions)
            return {std::nullopt, StartRefusal(start, positions)};
        settings.Start = *at;
    }
    if (!offset.empty() && (!Pair(offset, ',', settings.OffsetX, settings.OffsetY) ||
                            !OffsetWithin(settings.OffsetX, settings.OffsetY)))
        return {std::nullopt, OffsetRefusal(offset)};
    if (outline == "1")
        settings.Outline = true;
    else if (!outline.empty() && outline != "0")
        return {std::nullopt, "outline \"" + std::string(outline) + "\" is not 0 or 1"};
    if (!padding.empty()) {
        const std::optional<double> room = Number(padding);
        if (!room || *room < 0 || *room > PaddingLimit)
            return {std::nullopt, "padding \"" + std::string(padding) +
                                      "\" is not a number of millimetres from 0 to " +
                                      Figure(PaddingLimit)};
        settings.Layout.Padding = *room;
        if (!HoldsALine(settings.Layout))
            return {std::nullopt, "padding \"" + std::string(padding) +
                                      "\" leaves the labels of \"" + std::string(layoutText) +
                                      "\" too small for a line of text at 6 points"};
    } else if (settings.Layout.Padding == 0) {
        // A label printed to its very edge loses its first letters to the printer's.
        settings.Layout.Padding = EdgePadding;
    }
    const BarcodeChoice kind = ParseBarcode(barcode);
    if (!kind.Kind) return {std::nullopt, kind.Refusal};
    settings.Barcode = *kind.Kind;
    if (std::string why = BarcodeStartRefusal(settings); !why.empty())
        return {std::nullopt, "label sheet \"" + settings.Layout.Name + "\" " + why};
    return {settings, {}};
}

std::optional<SheetLayout> ReadLayoutGeometry(std::string_view text) {
    if (!text.starts_with(CustomPrefix)) return std::nullopt;
    return Custom(text);
}

SettingsChoice ReadDescribedSettings(std::span<const std::string_view> lines, std::size_t count) {
    SheetSettings settings;
    SheetLayout& l = settings.Layout;
    auto flag = [](std::string_view value, bool& set) {
        set = value == "1";
        return value == "0" || value == "1";
    };
    // Each setting's reader, in the order of DescribedSettingNames: true where its value is
    // written as it must be.
    const std::function<bool(std::string_view)> readers[] = {
        [&](std::string_view value) {  // layout
            std::optional<SheetLayout> geometry = ReadLayoutGeometry(value);
            if (geometry) l = std::move(*geometry);
            return geometry.has_value();
        },
        [&](std::string_view value) {  // padding
            const std::optional<double> padding = Number(value);
            l.Padding = padding.value_or(0);
            return padding.has_value();
        },
        [&](std::string_view value) { return flag(value, l.Turned); },
        [&](std::string_view value) {  // continuous
            l.Continuous = value != "0";
            return !l.Continuous || Pair(value, ',', l.MinimumLength, l.MaximumLength);
        },
        [&](std::string_view value) {  // start
            const std::optional<int> start = Count(value);
            settings.Start = start.value_or(0);
            return start.has_value();
        },
        [&](std::string_view value) {  // offset
            return Pair(value, ',', settings.OffsetX, settings.OffsetY);
        },
        [&](std::string_view value) {  // margins
            const std::optional<PageMargins> margins = ParseMargins(value);
            settings.Margins = margins.value_or(PageMargins{});
            return margins.has_value();
        },
        [&](std::string_view value) { return flag(value, settings.Outline); },
        [&](std::string_view value) {  // barcode: named, "" is no kind here
            const BarcodeChoice barcode = ParseBarcode(value);
            settings.Barcode = barcode.Kind.value_or(BarcodeKind::None);
            return barcode.Kind && !value.empty();
        },
        [&](std::string_view value) { return ReadFontFamily(value, settings.Type.Font); },
        [&](std::string_view value) { return ReadAlignment(value, settings.Type.Align); },
        [&](std::string_view value) { return flag(value, settings.Type.BoldFirstLine); },
        [&](std::string_view value) {  // language
            return ReadTextLanguage(value, settings.Type.HanLanguage);
        },
        [&](std::string_view value) {  // barcode-text
            const std::optional<bool> below = ParseBarcodeText(value);
            settings.BarcodeText = below.value_or(true);
            return below.has_value() && !value.empty();
        },
    };
    static_assert(sizeof readers / sizeof readers[0] == DescribedSettingCount);
    for (std::size_t at = 0; at < std::min(count, DescribedSettingCount); ++at) {
        const std::string_view name = DescribedSettingNames[at];
        const std::string_view line = at < lines.size() ? lines[at] : std::string_view();
        if (!line.starts_with(name) || line.size() == name.size() || line[name.size()] != ' ')
            return {std::nullopt, "the label stream's header has no \"" + std::string(name) +
                                      "\" line where it is due"};
        if (!readers[at](line.substr(name.size() + 1)))
            return {std::nullopt, "the label stream's header line \"" +
                                      std::string(line.substr(0, 80)) +
                                      "\" does not give its setting in the stream's form"};
    }
    return {settings, {}};
}

std::string SettingsRefusal(const SheetSettings& settings) {
    const SheetLayout& l = settings.Layout;
    const std::string sheet = "label sheet \"" + l.Name + "\" ";
    if (!(l.Padding >= 0)) return "padding \"" + Figure(l.Padding) + "\" is below 0";
    if (std::optional<std::string> why = LayoutUnfit(l)) return sheet + *why;
    if (l.Continuous && !(l.MinimumLength > 0 && l.MinimumLength <= l.MaximumLength &&
                          l.MaximumLength <= l.PageHeight + Slack))
        return sheet + "has no continuous roll's label lengths, from above 0 to its page's";
    if (settings.Start < 1 || settings.Start > l.LabelsPerPage())
        return StartRefusal(std::to_string(settings.Start), l.LabelsPerPage());
    if (!OffsetWithin(settings.OffsetX, settings.OffsetY))
        return OffsetRefusal(Figure(settings.OffsetX) + "," + Figure(settings.OffsetY));
    if (std::string why = BarcodeStartRefusal(settings); !why.empty()) return sheet + why;
    const PageMargins& m = settings.Margins;
    if (m.Left > 0 || m.Top > 0 || m.Right > 0 || m.Bottom > 0)
        if (std::string refusal = MarginsRefusal(settings); !refusal.empty())
            return sheet + "with the margins " + MarginsText(m) + " mm: " + refusal;
    return {};
}

}  // namespace labeldesk
