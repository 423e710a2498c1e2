/*
 * Knows the label sheets and rolls, reads layouts and settings from text, and works out where a
 * label's text fits and how large its type can be. A layout comes from the built-in table or the
 * custom form, and both pass the same geometry check before settings are built on them. Lengths
 * are in millimetres and type sizes in points. The bare layout is judged by its padding alone; the
 * printer's margins and the offset count only in the functions that take whole settings. The table
 * is the one piece of shared state, and it is never changed once built.
 */
#include "printer/sheet_layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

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

constexpr const char* CustomPrefix = "custom:";
constexpr const char* CustomForm =
    "custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,"
    "ROWPITCH (millimetres)";

// Takes its lengths in inches and stores millimetres, on a Letter page. For letter-3x10 a width of
// 2.625 becomes 66.675 mm, and the last column ends at 3/16 + 2 x 2.75 + 2.625 = 8.3125 inches,
// inside the 8.5 of the page.
SheetLayout Inches(const char* name, int columns, int rows, double width, double height,
                   double left, double top, double columnPitch, double rowPitch) {
    const double mm = MillimetresPerInch;
    return {name,        LetterWidth, LetterHeight, columns,          rows,         width * mm,
            height * mm, left * mm,   top * mm,     columnPitch * mm, rowPitch * mm};
}

// One label as large as its page, so its corner is 0,0. With one row and one column the pitches
// move nothing; they are set to the label's size.
SheetLayout Roll(const char* name, double width, double height) {
    return {name, width, height, 1, 1, width, height, 0, 0, width, height};
}

// A roll too narrow for a line of 30 characters across, long enough for one down its length.
SheetLayout TurnedRoll(const char* name, double width, double height) {
    SheetLayout roll = Roll(name, width, height);
    // The page keeps its size as fed; only the functions that measure text swap the sides for a
    // turned layout.
    roll.Turned = true;
    return roll;
}

const std::vector<SheetLayout>& KnownLayouts() {
    // Built at the first call and constant after it, so pointers to its entries stay valid. Each
    // row gives the page, columns and rows, label size, corner of the first label and pitches. A
    // name that starts with "roll-" also makes its entry a candidate in RollForMedia.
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

// The reason is spliced in after the quoted text, so each one has to start with a verb, as in "is
// not known" or "has labels that leave the page".
std::string Refused(std::string_view text, std::string_view why) {
    return "label sheet \"" + std::string(text) + "\" " + std::string(why) + "; the layouts are " +
           KnownNames();
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one empty part, so a
// wrong number of separators shows in the count. The parts are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<double> Number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number, so "63.5mm" is refused. from_chars also reads "inf" and
    // "nan", which would slip through the range checks made later, hence the test for a finite
    // value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> Count(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A figure too large for an int comes back as an error and is refused. A negative one is read,
    // so callers check the range themselves.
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
    // Both targets are set only once both numbers have been read; on failure they keep what they
    // held.
    first = *a;
    second = *b;
    return true;
}

// The caller has already checked the prefix. "custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1"
// splits into five parts and gives the same geometry as a4-3x7. Only the form is checked here;
// whether the figures make sense is left to Unfit.
std::optional<SheetLayout> Custom(std::string_view text) {
    const std::vector<std::string_view> parts =
        Split(text.substr(std::string_view(CustomPrefix).size()), ':');
    if (parts.size() != 5) return std::nullopt;
    SheetLayout layout;
    // The name is the whole text as given, prefix included.
    layout.Name = std::string(text);
    const std::vector<std::string_view> grid = Split(parts[1], 'x');
    // The size of grid is tested here, before its two parts are used below.
    if (!Pair(parts[0], 'x', layout.PageWidth, layout.PageHeight) || grid.size() != 2 ||
        !Pair(parts[2], 'x', layout.LabelWidth, layout.LabelHeight) ||
        !Pair(parts[3], ',', layout.Left, layout.Top) ||
        !Pair(parts[4], ',', layout.ColumnPitch, layout.RowPitch))
        return std::nullopt;
    const std::optional<int> c = Count(grid[0]);
    const std::optional<int> r = Count(grid[1]);
    if (!c || !r) return std::nullopt;
    layout.Columns = *c;
    layout.Rows = *r;
    return layout;
}

// Why the geometry cannot be printed on, or nothing.
std::optional<std::string> Unfit(const SheetLayout& l) {
    // A thousand labels a page is more than any sheet sold; the bound keeps the arithmetic small.
    if (l.Columns < 1 || l.Rows < 1 || l.Columns > 1000 || l.Rows > 1000 ||
        l.Columns * l.Rows > 1000)
        return "has no whole number of columns and rows between 1 and 1000 labels a page";
    if (l.PageWidth <= 0 || l.PageHeight <= 0 || l.PageWidth > 5000 || l.PageHeight > 5000)
        return "has no page size between 0 and 5000 mm";
    if (l.LabelWidth <= 0 || l.LabelHeight <= 0 || l.Left < 0 || l.Top < 0)
        return "has a label size that is not positive or a margin below 0";
    // A pitch matters only where there is a second column or row. With a label 63.5 wide, a pitch
    // of 63.495 passes as rounding and 63.48 is an overlap.
    if ((l.Columns > 1 && l.ColumnPitch < l.LabelWidth - Slack) ||
        (l.Rows > 1 && l.RowPitch < l.LabelHeight - Slack))
        return "has labels that overlap: a pitch is less than the label's size";
    // The far edge of the last label is measured. Across a4-3x7 that is 7.2 + 2 x 66 + 63.5 =
    // 202.7 of 210 mm, and down it 15.15 + 6 x 38.1 + 38.1 = 281.85 of 297.
    if (l.Left + (l.Columns - 1) * l.ColumnPitch + l.LabelWidth > l.PageWidth + Slack ||
        l.Top + (l.Rows - 1) * l.RowPitch + l.LabelHeight > l.PageHeight + Slack)
        return "has labels that leave the page";
    // A label narrower than twice its padding gives a negative type size, so it is refused here as
    // well.
    if (TypeSizeFor(l) < SmallestTypeSize)
        return "has labels too small for five lines of 30 characters at 6 points";
    return std::nullopt;
}

// A length as the shortest text that reads back as it.
std::string NumberText(double value) {
    char text[32];
    // to_chars ignores the locale, so the decimal sign is a point, as Number expects. The shortest
    // form of a double fits easily in 32 characters; 210.0 is written "210".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// How far a label printer's media may differ from a roll's size and still be that roll: the sheet
// makers' inches against the rolls' whole millimetres.
constexpr double RollTolerance = 1.5;

}  // namespace

double PaddingOf(const SheetLayout&) { return LabelPadding; }

// Positions count from 0, by rows from the top left. The area returned is measured from the
// label's own corner, not the page's.
TextArea LabelTextArea(const SheetSettings& settings, int position) {
    const SheetLayout& l = settings.Layout;
    const PageMargins& m = settings.Margins;
    const double pad = PaddingOf(l);
    // The label on the page, then what of it inside the padding the printer can print.
    const double x = l.Left + (position % l.Columns) * l.ColumnPitch + settings.OffsetX;
    // On a4-3x7, position 4 is column 4 % 3 = 1 and row 4 / 3 = 1, so without an offset its corner
    // is at 7.2 + 66 = 73.2 across and 15.15 + 38.1 = 53.25 down.
    const double y = l.Top + (position / l.Columns) * l.RowPitch + settings.OffsetY;
    // The stricter of padding and margin counts, not their sum. A margin therefore only narrows
    // the labels near the page's edge.
    const double left = std::max(x + pad, m.Left);
    const double right = std::min(x + l.LabelWidth - pad, l.PageWidth - m.Right);
    const double top = std::max(y + pad, m.Top);
    const double bottom = std::min(y + l.LabelHeight - pad, l.PageHeight - m.Bottom);
    // A label wholly inside a margin would give a negative width; it becomes 0, which leads to a
    // type size of 0.
    const double width = std::max(0.0, right - left);
    const double height = std::max(0.0, bottom - top);
    // A turned label is drawn upright with its top at the page's right: its left is the page's
    // top, its top the page's right.
    if (l.Turned) return {top - y, x + l.LabelWidth - right, height, width};
    return {left - x, top - y, width, height};
}

double TypeSizeWithin(const SheetSettings& settings, double advance) {
    // One size serves the whole sheet, so the tightest label decides it, up to the largest size
    // allowed. An area 170 points wide at an advance of 0.6 allows 170 / (30 x 0.6), about 9.4
    // points, unless the height of five lines allows less.
    double size = LargestTypeSize;
    for (int position = 0; position < settings.Layout.LabelsPerPage(); ++position) {
        const TextArea area = LabelTextArea(settings, position);
        size = std::min({size, area.Width * PointsPerMillimetre / (30 * advance),
                         area.Height * PointsPerMillimetre / (5 * LineSpacing)});
    }
    return size;
}

std::string MarginsRefusal(const SheetSettings& settings) {
    // A layout that ParseLayout accepted can still fail here, because margins and the offset may
    // cut into labels at the page's edge.
    if (TypeSizeWithin(settings) >= SmallestTypeSize) return {};
    // Short enough for the form's banner, which names no more.
    return "label too small for 6 pt text inside margins";
}

std::optional<PageMargins> ParseMargins(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != 4) return std::nullopt;
    double values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<double> value = Number(parts[i]);
        // The upper bound is the same 5000 mm that Unfit sets for a page.
        if (!value || *value < 0 || *value > 5000) return std::nullopt;
        values[i] = *value;
    }
    // The values fill PageMargins in the order of its fields, and MarginsText writes left, top,
    // right, bottom; the two must stay in step for margins to read back unchanged.
    return PageMargins{values[0], values[1], values[2], values[3]};
}

std::string MarginsText(const PageMargins& m) {
    return NumberText(m.Left) + "," + NumberText(m.Top) + "," + NumberText(m.Right) + "," +
           NumberText(m.Bottom);
}

std::optional<SheetLayout> RollForMedia(double width, double length) {
    if (width <= 0 || length <= 0 || width > LabelPrinterWidth + Slack) return std::nullopt;
    // The nearest roll of the size either way round: the printer's filters turn a page onto
    // media of the other orientation.
    const SheetLayout* nearest = nullptr;
    // Starting from the tolerance makes it the limit as well: a roll further off is never taken.
    double nearestOff = RollTolerance;
    for (const SheetLayout& known : KnownLayouts()) {
        if (!known.Name.starts_with("roll-") || known.LabelsPerPage() != 1) continue;
        for (bool across : {false, true}) {
            const double w = across ? known.PageHeight : known.PageWidth;
            const double h = across ? known.PageWidth : known.PageHeight;
            // The larger of the two differences counts, so both sides must be close. Media of 29 x
            // 90 first meets roll-89x28 the other way round, 1 mm off, and then roll-29x90, 0 off,
            // which replaces it.
            const double off = std::max(std::abs(w - width), std::abs(h - length));
            if (off <= nearestOff) {
                nearest = &known;
                nearestOff = off;
            }
        }
    }
    // The roll is returned as the table has it, with its own size and direction, even where the
    // media matched it the other way round.
    if (nearest) return *nearest;
    // Else a label the media's size, the page laid the way its lines are longer: printed on the
    // media the other way round, it is turned as a roll's is.
    auto label = [](double w, double h) {
        // The name is spelled as a custom layout that ParseLayout can read: for 50 x 30 it is
        // "custom:50x30:1x1:50x30:0,0:50,30".
        const std::string size = NumberText(w) + "x" + NumberText(h);
        return SheetLayout{
            "custom:" + size + ":1x1:" + size + ":0,0:" + NumberText(w) + "," + NumberText(h),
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
    // On a tie, as when both ways reach the largest type size, the page stays as the media is
    // laid.
    return TypeSizeFor(across) > TypeSizeFor(upright) ? across : upright;
}

std::string MediaName(const SheetLayout& layout) {
    // Sizes worked out from inches may differ in their last digits, so they are compared within a
    // hundredth of a millimetre. Direction counts: a page of 297 x 210 is not taken for A4 and
    // gets a custom name.
    auto near = [](double a, double b) { return std::abs(a - b) < Slack; };
    if (near(layout.PageWidth, A4Width) && near(layout.PageHeight, A4Height))
        return "iso_a4_210x297mm";
    if (near(layout.PageWidth, LetterWidth) && near(layout.PageHeight, LetterHeight))
        return "na_letter_8.5x11in";
    // Shipping labels are sold by the inch: 4 x 6 has its own name, 4 x 2 none but its size.
    if (near(layout.PageWidth, 4 * MillimetresPerInch) &&
        near(layout.PageHeight, 6 * MillimetresPerInch))
        return "na_index-4x6_4x6in";
    if (near(layout.PageWidth, 4 * MillimetresPerInch) &&
        near(layout.PageHeight, 2 * MillimetresPerInch))
        return "custom_4x2in_4x2in";
    const std::string size =
        NumberText(layout.PageWidth) + "x" + NumberText(layout.PageHeight) + "mm";
    // A page of 62 x 29 becomes "custom_62x29mm_62x29mm".
    return "custom_" + size + "_" + size;
}

double TypeSizeFor(const SheetLayout& layout, double advance) {
    // Lines run along the label's height when it is turned: on roll-29x90 the 30 characters are
    // fitted to the 90 mm and the five lines to the 29. The advance is a character's width as a
    // share of the type size.
    const double along = layout.Turned ? layout.LabelHeight : layout.LabelWidth;
    const double beside = layout.Turned ? layout.LabelWidth : layout.LabelHeight;
    const double across = (along - 2 * PaddingOf(layout)) * PointsPerMillimetre;
    const double down = (beside - 2 * PaddingOf(layout)) * PointsPerMillimetre;
    return std::min({across / (30 * advance), down / (5 * LineSpacing), LargestTypeSize});
}

LayoutChoice ParseLayout(std::string_view text) {
    std::optional<SheetLayout> layout;
    for (const SheetLayout& known : KnownLayouts())
        if (known.Name == text) layout = known;
    // A known name must match exactly, letter case included; only a text that matched none is
    // tried as the custom form.
    if (!layout && text.starts_with(CustomPrefix)) {
        layout = Custom(text);
        if (!layout) return {std::nullopt, Refused(text, "is not written as the custom form")};
    }
    if (!layout) return {std::nullopt, Refused(text, "is not known")};
    // Layouts from the table are checked too, so an entry added with figures that do not fit is
    // refused when it is asked for.
    if (std::optional<std::string> why = Unfit(*layout)) return {std::nullopt, Refused(text, *why)};
    return {layout, {}};
}

SettingsChoice ParseSettings(std::string_view layoutText, std::string_view start,
                             std::string_view offset, std::string_view outline) {
    // The layout is read first because the range of the start position depends on its number of
    // labels.
    LayoutChoice layout = ParseLayout(layoutText);
    if (!layout.Layout) return {std::nullopt, layout.Refusal};
    SheetSettings settings;
    settings.Layout = *layout.Layout;
    const int positions = settings.Layout.LabelsPerPage();
    if (!start.empty()) {
        // The start counts from 1, unlike the position LabelTextArea takes. On a4-3x7 it may be 1
        // to 21, and 5 is the second label of the second row.
        const std::optional<int> at = Count(start);
        if (!at || *at < 1 || *at > positions)
            return {std::nullopt, "start position \"" + std::string(start) +
                                      "\" is not a label of the sheet: 1 to " +
                                      std::to_string(positions) + " by rows from the top left"};
        settings.Start = *at;
    }
    // Negative figures are accepted and move the labels left or up. The figures are stored before
    // the limit is tested, but a refusal returns no settings, so an offset out of range goes no
    // further.
    if (!offset.empty() &&
        (!Pair(offset, ',', settings.OffsetX, settings.OffsetY) ||
         std::abs(settings.OffsetX) > OffsetLimit || std::abs(settings.OffsetY) > OffsetLimit))
        return {std::nullopt, "offset \"" + std::string(offset) +
                                  "\" is not X,Y in millimetres (right and down, at most 100)"};
    // An empty text or "0" leaves the outline at its default; anything else but "1" is refused.
    if (outline == "1")
        settings.Outline = true;
    else if (!outline.empty() && outline != "0")
        return {std::nullopt, "outline \"" + std::string(outline) + "\" is not 0 or 1"};
    return {settings, {}};
}

SettingsChoice SettingsFromEnvironment() {
    auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    if (get(SheetVariable).empty()) return {};
    return ParseSettings(get(SheetVariable), get(SheetStartVariable), get(SheetOffsetVariable),
                         get(SheetOutlineVariable));
}

}  // namespace labeldesk
