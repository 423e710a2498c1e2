// Where a print's symbol stands on each label: at its place beside or below the lines, moved
// inward where a printer's margins reach into it, and why it has no place where none holds it.
#include <algorithm>
#include <cmath>
#include <string>

#include "label/figures.h"
#include "label/sheet_layout.h"

namespace labeldesk {

namespace {

// A millimetre's hundredth, for the rounding of the figures the margins and sizes come in.
constexpr double PlaceSlack = 0.01;

// What of the label at `position` the printer can print and its padding leaves, in millimetres of
// the label as its lines are read: from AlongFrom to AlongTo along the lines, DownFrom to DownTo
// down the label.
struct Printable {
    double AlongFrom, AlongTo, DownFrom, DownTo;
};

Printable PrintableOf(const SheetSettings& settings, int position, double padding) {
    const SheetLayout& l = settings.Layout;
    const PageMargins& m = settings.Margins;
    const LabelPlace place = l.PlaceOf(position);
    const double x = place.X + settings.OffsetX;
    const double y = place.Y + settings.OffsetY;
    const double along = l.Turned ? l.LabelHeight : l.LabelWidth;
    const double down = l.Turned ? l.LabelWidth : l.LabelHeight;
    // The page's printable part in the label's own terms: a turned label reads down the page, its
    // top at the page's right.
    double alongFrom = m.Left - x, alongTo = l.PageWidth - m.Right - x;
    double downFrom = m.Top - y, downTo = l.PageHeight - m.Bottom - y;
    if (l.Turned) {
        alongFrom = m.Top - y;
        alongTo = l.PageHeight - m.Bottom - y;
        downFrom = x + l.LabelWidth - (l.PageWidth - m.Right);
        downTo = x + l.LabelWidth - m.Left;
    }
    return {std::max(padding, alongFrom), std::min(along - padding, alongTo),
            std::max(padding, downFrom), std::min(down - padding, downTo)};
}

// `from` moved the least that puts [from, from + length] inside [low, high]; nothing where it
// does not fit.
std::optional<double> Within(double from, double length, double low, double high) {
    if (high - low < length - PlaceSlack) return std::nullopt;
    return std::clamp(from, low, std::max(low, high - length));
}

std::optional<SymbolPlace> PlaceWithPadding(const SheetSettings& settings, int position,
                                            double padding) {
    SheetSettings padded = settings;
    padded.Layout.Padding = padding;
    const LabelParts parts = PartsOf(padded.Layout, settings.Barcode, RoomOf(settings));
    const Printable printable = PrintableOf(padded, position, padding);
    const std::optional<double> left =
        Within(parts.SymbolLeft, parts.SymbolAlong, printable.AlongFrom, printable.AlongTo);
    const std::optional<double> top =
        Within(parts.SymbolTop, parts.SymbolDown, printable.DownFrom, printable.DownTo);
    if (!left || !top) return std::nullopt;
    return SymbolPlace{*left, *top, parts.SymbolAlong, parts.SymbolDown};
}

// Whether every label of the page has a place for the symbol with the padding `padding`.
bool PlacedEverywhere(const SheetSettings& settings, double padding) {
    for (int position = 0; position < settings.Layout.LabelsPerPage(); ++position)
        if (!PlaceWithPadding(settings, position, padding)) return false;
    return true;
}

}  // namespace

void ApplyBarcodeText(SettingsChoice& choice, std::string_view text) {
    if (!choice.Settings) return;
    if (const std::optional<bool> below = ParseBarcodeText(text)) {
        choice.Settings->BarcodeText = *below;
        return;
    }
    choice = {std::nullopt, "barcode text \"" + std::string(text) + "\" is not below or none"};
}

BarcodeRoom RoomOf(const SheetSettings& settings) {
    if (settings.Room) return *settings.Room;
    return LongestRoom(settings.Barcode);
}

std::optional<SymbolPlace> PlaceSymbol(const SheetSettings& settings, int position) {
    if (settings.Barcode == BarcodeKind::None) return std::nullopt;
    return PlaceWithPadding(settings, position, settings.Layout.Padding);
}

std::string BarcodeMarginsRefusal(const SheetSettings& settings) {
    if (settings.Barcode == BarcodeKind::None) return {};
    const double padding = settings.Layout.Padding;
    if (PlacedEverywhere(settings, padding)) return {};
    const BarcodeRoom room = RoomOf(settings);
    const std::string needs = "the " + std::string(FormOf(settings.Barcode).Name) + " barcode (" +
                              ShortestFigure(RoundedFigure(room.Along * 10) / 10) + " x " +
                              ShortestFigure(RoundedFigure(room.Down * 10) / 10) +
                              " mm) has no place inside the printer's margins";
    // A smaller padding, in half millimetres, where one gives it a place.
    for (double smaller = std::floor(padding * 2 - 1) / 2; smaller >= 0; smaller -= 0.5)
        if (PlacedEverywhere(settings, smaller))
            return needs + "; a padding of " + ShortestFigure(smaller) + " mm would fit it";
    // Else how much larger each label must be, judged with no padding at all.
    const SheetLayout& l = settings.Layout;
    double along = l.Turned ? l.LabelHeight : l.LabelWidth;
    double down = l.Turned ? l.LabelWidth : l.LabelHeight;
    double shortAlong = 0, shortDown = 0;
    for (int position = 0; position < l.LabelsPerPage(); ++position) {
        const Printable printable = PrintableOf(settings, position, 0);
        shortAlong = std::max(shortAlong, room.Along - (printable.AlongTo - printable.AlongFrom));
        shortDown = std::max(shortDown, room.Down - (printable.DownTo - printable.DownFrom));
    }
    along += std::max(0.0, shortAlong);
    down += std::max(0.0, shortDown);
    // Said as the layout's sizes are, width by height: a turned label reads down the page.
    const double width = l.Turned ? down : along;
    const double height = l.Turned ? along : down;
    return needs + "; labels of " + ShortestFigure(std::ceil(width)) + " x " +
           ShortestFigure(std::ceil(height)) + " mm would fit it";
}

}  // namespace labeldesk
