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

namespace {

// A line of ShortestLine characters at SmallestTypeSize, in millimetres along and down.
constexpr double LineAlong = SmallestTypeSize * NominalAdvance * ShortestLine / PointsPerMillimetre;
constexpr double LineDown = SmallestTypeSize * LineSpacing / PointsPerMillimetre;

// The sentence's words for where the lines stand by the symbol.
std::string ByTheLine(BarcodeKind kind) {
    return FormOf(kind).BesideTheLines ? "beside a line of text at 6 points"
                                       : "below a line of text at 6 points";
}

}  // namespace

std::string RoomText(const BarcodeRoom& room) {
    return ShortestFigure(RoundedFigure(room.Along * 10) / 10) + " x " +
           ShortestFigure(RoundedFigure(room.Down * 10) / 10) + " mm";
}

bool HoldsSymbolAndLine(const SheetSettings& settings, const BarcodeRoom& room) {
    SheetSettings judged = settings;
    judged.Room = room;
    for (int position = 0; position < judged.Layout.LabelsPerPage(); ++position) {
        if (!PlaceSymbol(judged, position)) return false;
        const TextArea area = LabelTextArea(judged, position);
        if (area.Width < LineAlong - PlaceSlack || area.Height < LineDown - PlaceSlack)
            return false;
    }
    return true;
}

std::string RoomThatHolds(const SheetSettings& settings, const BarcodeRoom& room) {
    const double padding = settings.Layout.Padding;
    // The largest smaller padding, in half millimetres, that holds it; and labels large enough
    // with the padding as it is, which keep clear what the printer may not print.
    std::string padded;
    for (double smaller = std::floor(padding * 2 - 1) / 2; smaller >= 0 && padded.empty();
         smaller -= 0.5) {
        SheetSettings less = settings;
        less.Layout.Padding = smaller;
        if (HoldsSymbolAndLine(less, room))
            padded = "a padding of " + ShortestFigure(smaller) + " mm or ";
    }
    // Labels large enough for the symbol, the line and the padding, and what the printer's
    // margins take where they reach into them.
    const SheetLayout& l = settings.Layout;
    const PageMargins& m = settings.Margins;
    const bool beside = FormOf(settings.Barcode).BesideTheLines;
    double along =
        (beside ? room.Along + LineAlong : std::max(room.Along, LineAlong)) + 2 * padding;
    double down =
        (beside ? std::max(room.Down, LineDown) : room.Down + LinearGap + LineDown) + 2 * padding;
    along += l.Turned ? m.Top + m.Bottom : m.Left + m.Right;
    down += l.Turned ? m.Left + m.Right : m.Top + m.Bottom;
    along = std::max(along, l.Turned ? l.LabelHeight : l.LabelWidth);
    down = std::max(down, l.Turned ? l.LabelWidth : l.LabelHeight);
    const double width = std::ceil((l.Turned ? down : along) - PlaceSlack);
    const double height = std::ceil((l.Turned ? along : down) - PlaceSlack);
    std::string labels = padded + "labels of at least " + ShortestFigure(width) + " x " +
                         ShortestFigure(height) + " mm";
    // The smallest built-in layout's labels of that size at least that hold it, each with its
    // own padding.
    const SheetLayout* smallest = nullptr;
    for (const SheetLayout& known : BuiltInLayouts()) {
        if ((known.Turned ? known.LabelHeight : known.LabelWidth) < along - PlaceSlack ||
            (known.Turned ? known.LabelWidth : known.LabelHeight) < down - PlaceSlack)
            continue;
        SheetSettings other = settings;
        other.Layout = known;
        other.Start = 1;
        other.OffsetX = other.OffsetY = 0;
        if (other.Layout.Padding == 0) other.Layout.Padding = EdgePadding;
        if (!HoldsSymbolAndLine(other, room)) continue;
        if (!smallest ||
            known.LabelWidth * known.LabelHeight < smallest->LabelWidth * smallest->LabelHeight)
            smallest = &known;
    }
    if (smallest) labels += " (as \"" + smallest->Name + "\")";
    return labels;
}

std::string BarcodeStartRefusal(const SheetSettings& settings) {
    if (settings.Barcode == BarcodeKind::None) return {};
    const BarcodeRoom room = SmallestRoom(settings.Barcode);
    if (HoldsSymbolAndLine(settings, room)) return {};
    const std::string would = RoomThatHolds(settings, room);
    return "has labels too small for the smallest " + std::string(FormOf(settings.Barcode).Name) +
           " barcode (" + RoomText(room) + ") " + ByTheLine(settings.Barcode) +
           (would.empty() ? "" : "; " + would + " would fit it");
}

std::string SymbolsUnfitRefusal(const SheetSettings& settings,
                                const std::vector<std::string>& labels,
                                const BarcodeRoom& largest) {
    std::string listed;
    for (std::size_t at = 0; at < labels.size(); ++at)
        listed += (at == 0 ? "" : at + 1 == labels.size() ? " and " : ", ") + labels[at];
    const bool one = labels.size() == 1;
    const std::string would = RoomThatHolds(settings, largest);
    return "the " + std::string(FormOf(settings.Barcode).Name) +
           (one ? " barcode of " : " barcodes of ") + listed +
           (one ? " does not fit its label of \"" : " do not fit their labels of \"") +
           settings.Layout.Name + "\" " + ByTheLine(settings.Barcode) +
           (would.empty() ? "" : "; " + would + (one ? " would fit it" : " would fit them"));
}

}  // namespace labeldesk
