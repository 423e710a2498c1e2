// Sheets and rolls of labels: where each label of a page stands, by name or given in millimetres,
// and the settings that place a print on them (where on the first sheet it starts, how far the
// printer shifts the page, whether each label's border is drawn).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// All lengths are millimetres, measured from the page's top left corner.
struct SheetLayout {
    std::string Name;  // as it was asked for: a known name or the custom geometry
    double PageWidth = 0;
    double PageHeight = 0;
    int Columns = 1;
    int Rows = 1;
    double LabelWidth = 0;
    double LabelHeight = 0;
    double Left = 0;  // of the first column's labels
    double Top = 0;   // of the first row's labels
    double ColumnPitch = 0;
    double RowPitch = 0;
    // The lines run down the label's height, not across its width: a roll's narrow labels are
    // read with the label turned a quarter to the left.
    bool Turned = false;

    int LabelsPerPage() const { return Columns * Rows; }
};

// Room kept clear inside each label's border, so that a label cut a little off still shows its
// text whole.
constexpr double LabelPadding = 2.0;
// The padding of the layout's labels.
double PaddingOf(const SheetLayout& layout);
// The type must stay readable: a label that cannot hold its five lines of 30 characters at this
// size (in points) is refused.
constexpr double SmallestTypeSize = 6.0;
// Bigger labels do not get bigger type than this, in points: the lines would read as a poster.
constexpr double LargestTypeSize = 14.0;
// A monospaced face's advance and line height, in ems, as the size of a layout is judged.
constexpr double NominalAdvance = 0.6;
constexpr double LineSpacing = 1.2;

constexpr double PointsPerMillimetre = 72.0 / 25.4;

// The type size, in points, that fits 30 characters of the given advance (in ems) along the
// label's lines and five lines beside each other inside the padding, at most LargestTypeSize.
double TypeSizeFor(const SheetLayout& layout, double advance = NominalAdvance);

// The page's media as a print server names it (PWG): "iso_a4_210x297mm", "na_letter_8.5x11in",
// else the page's own size, "custom_62x29mm_62x29mm".
std::string MediaName(const SheetLayout& layout);

// A layout by its name ("a4-3x7"), or a custom one:
//   custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,ROWPITCH   (millimetres)
// Refused, with a sentence that says why and lists the names, for an unknown name, a geometry
// that does not parse, labels that leave the page or overlap, and labels too small for their
// text at SmallestTypeSize.
struct LayoutChoice {
    std::optional<SheetLayout> Layout;
    std::string Refusal;
};
LayoutChoice ParseLayout(std::string_view text);

// What a printer cannot print at each edge of the page, in millimetres: a label's lines are kept
// inside what is left.
struct PageMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// How a print is placed on its layout.
struct SheetSettings {
    SheetLayout Layout;
    int Start = 1;       // the first label's position on the first sheet, 1-based, by rows
    double OffsetX = 0;  // millimetres, to the right
    double OffsetY = 0;  // millimetres, down
    bool Outline = false;
    PageMargins Margins;  // the printer's, where it says them
};

// Where a label's lines may stand, in millimetres of the label as it is drawn (a turned label
// upright, its top the label's right edge): inside the label's padding, and inside the page's
// margins where they reach into the label.
struct TextArea {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};
TextArea LabelTextArea(const SheetSettings& settings, int position);

// The type size, in points, of a print: the largest that fits 30 characters of the given advance
// and five lines into every position's TextArea, at most LargestTypeSize.
double TypeSizeWithin(const SheetSettings& settings, double advance = NominalAdvance);

// Why the labels' lines cannot be drawn inside the printer's margins at SmallestTypeSize, in a few
// words, or "".
std::string MarginsRefusal(const SheetSettings& settings);

// Margins written "LEFT,TOP,RIGHT,BOTTOM" in millimetres, each from 0 to less than the page;
// nothing where the text is not that.
std::optional<PageMargins> ParseMargins(std::string_view text);
std::string MarginsText(const PageMargins& margins);

// Printers whose paper is at most this wide (millimetres, 4.1 in) print labels, not pages.
constexpr double LabelPrinterWidth = 4.1 * 25.4;
// The one-label layout for a label printer's media of `width` x `length` millimetres: the built-in
// roll of that size, either way round, where there is one, else a custom label of the media's
// size, its page laid the way the lines are longer. Nothing for media wider than
// LabelPrinterWidth.
std::optional<SheetLayout> RollForMedia(double width, double length);

// The settings' parts as text, each checked on its own: a start position within the page, an
// offset "X,Y" of at most OffsetLimit millimetres each way, an outline flag of 0 or 1. Empty
// texts mean the defaults. Gives the refusal sentence in place of settings.
struct SettingsChoice {
    std::optional<SheetSettings> Settings;
    std::string Refusal;
};
constexpr double OffsetLimit = 100.0;
SettingsChoice ParseSettings(std::string_view layout, std::string_view start,
                             std::string_view offset, std::string_view outline);

// The environment's settings. No settings at all (LABELDESK_SHEET unset or empty) is neither
// settings nor a refusal: the labels are printed as text.
SettingsChoice SettingsFromEnvironment();

// The exit status of a run of the form refused for its sheet settings: above every system error
// number, and below the statuses of a process ended by a signal.
constexpr int SheetRefusedStatus = 120;

constexpr const char* SheetVariable = "LABELDESK_SHEET";
constexpr const char* SheetStartVariable = "LABELDESK_SHEET_START";
constexpr const char* SheetOffsetVariable = "LABELDESK_SHEET_OFFSET";
constexpr const char* SheetOutlineVariable = "LABELDESK_SHEET_OUTLINE";

}  // namespace labeldesk
