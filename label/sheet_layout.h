// Sheets and rolls of labels: where each label of a page stands, by name or given in millimetres,
// and the settings that place a print on them (where on the first sheet it starts, how far the
// printer shifts the page, whether each label's border is drawn).
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_barcode.h"
#include "label/label_record.h"
#include "label/type_settings.h"

namespace labeldesk {

// Room kept clear inside each label's border, so that a label cut a little off still shows its
// text whole: the built-in layouts' and custom ones'; a label product brings its own.
constexpr double LabelPadding = 2.0;
// The padding of a label product or layout that keeps no margin of its own (Dymo's and Brother's
// rolls are printed to their edges), unless a padding is set: a printer cannot print at the
// very edge of its media.
constexpr double EdgePadding = 1.5;

// A further block of labels on a page, of the page's one label size: a sheet that holds labels
// in more than one grid (two columns of labels with a gap no pitch describes, a few labels set
// apart). Millimetres, as SheetLayout's.
struct LabelGrid {
    int Columns = 1;
    int Rows = 1;
    double Left = 0;
    double Top = 0;
    double ColumnPitch = 0;
    double RowPitch = 0;
};

// Where a label stands on its page: its top left corner, in millimetres.
struct LabelPlace {
    double X = 0;
    double Y = 0;
};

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
    // A continuous roll has no labels cut before printing: each label is a page of its own, as
    // long as its lines need (PageSizeFor), from MinimumLength to MaximumLength. PageHeight and
    // LabelHeight are then the longest a label may be.
    bool Continuous = false;
    double MinimumLength = 0;
    double MaximumLength = 0;
    // Kept clear inside each label's border on every side.
    double Padding = LabelPadding;
    // The grids after the first (Columns x Rows from Left, Top), for sheets that have them.
    std::vector<LabelGrid> MoreGrids{};

    int LabelsPerPage() const;
    // The place of the label at `position` (0-based) of a page: the first grid's by rows, then
    // each further grid's by rows.
    LabelPlace PlaceOf(int position) const;
};
// The type must stay readable: a label whose own lines cannot fit its text area at this size (in
// points) is refused.
constexpr double SmallestTypeSize = 6.0;
// A layout whose labels cannot hold one line of this many characters at SmallestTypeSize holds
// no label's lines at all.
constexpr int ShortestLine = 3;
// Bigger labels do not get bigger type than this, in points: the lines would read as a poster.
constexpr double LargestTypeSize = 14.0;
// A monospaced face's advance and line height, in ems, as the size of a layout is judged.
constexpr double NominalAdvance = 0.6;
constexpr double LineSpacing = 1.2;

constexpr double PointsPerMillimetre = 72.0 / 25.4;

// Where a label's lines and its code's symbol go, in millimetres from the label's top left as its
// lines are read (a turned label's right edge is its top). The lines' zone, their padding inside
// it, starts at the top left; the symbol's room is the longest code's symbol, quiet zones
// included: a matrix code's at the right, centred down the label, Code 128's at the bottom left.
// Without a barcode the lines have the whole label, and the symbol no room.
struct LabelParts {
    double TextAlong = 0;
    double TextDown = 0;
    double SymbolLeft = 0;
    double SymbolTop = 0;
    double SymbolAlong = 0;
    double SymbolDown = 0;
};
LabelParts PartsOf(const SheetLayout& layout, BarcodeKind barcode);
// The same with the symbol's room as given: the longest symbol a print actually draws.
LabelParts PartsOf(const SheetLayout& layout, BarcodeKind barcode, const BarcodeRoom& room);

// The type size, in points, that fits 30 characters of the given advance (in ems) along the
// label's lines and five lines beside each other inside the padding of the lines' zone, at most
// LargestTypeSize.
double TypeSizeFor(const SheetLayout& layout, double advance = NominalAdvance,
                   BarcodeKind barcode = BarcodeKind::None,
                   const std::optional<BarcodeRoom>& room = std::nullopt);

// Room kept clear before and after the lines of a label on a continuous roll: the label printers
// that cut such rolls print nothing within 3 mm of a cut.
constexpr double FeedPadding = 3.0;

// The label's lines in the block that is drawn: the last line that is not blank ends it (blank is
// spaces, NULs and 0xFF bytes, as a field is filled out).
int DrawnLineCount(std::span<const std::string_view> lines);
int DrawnLineCount(const LabelRecord& label);

// What a printer cannot print at each edge of the page, in millimetres: a label's lines are kept
// inside what is left.
struct PageMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

// A page's size in millimetres.
struct PageSize {
    double Width = 0;
    double Height = 0;
};

// The page a label whose drawn block has `drawnLines` lines is drawn on: the layout's page, or on
// a continuous roll a page as long as the lines need at the layout's type size (TypeSizeFor with
// the nominal advance) with FeedPadding before and after, rounded up to a whole millimetre,
// within MinimumLength and MaximumLength. labeldesk-sheet draws each label on it, and the form
// asks for the media of its job by it, so the two always agree. With a barcode the page also
// holds the longest code's symbol: below the lines for a linear code, beside them for a matrix.
// Where the printer's `margins` at the page's top or bottom reach past FeedPadding (or past the
// padding around a matrix code), the page grows by what they take, so that nothing is printed
// into them.
// The symbol's room is `room` where given (the print's longest symbol), else the longest code's.
PageSize PageSizeFor(const SheetLayout& layout, int drawnLines,
                     BarcodeKind barcode = BarcodeKind::None, const PageMargins& margins = {},
                     const std::optional<BarcodeRoom>& room = std::nullopt);

// The size the media of a job must have, for a job whose longest drawn block has
// `mostDrawnLines` lines: a print server takes one media a job, so on a continuous roll it is the
// page of the job's longest label (a driver that lays every page on the job's media then cuts
// none short); on any other layout, the layout's page.
PageSize JobPageSize(const SheetLayout& layout, int mostDrawnLines,
                     BarcodeKind barcode = BarcodeKind::None, const PageMargins& margins = {},
                     const std::optional<BarcodeRoom>& room = std::nullopt);

// A page's media as a print server names it (PWG): "iso_a4_210x297mm", "na_letter_8.5x11in",
// else the page's own size, "custom_62x29mm_62x29mm".
std::string MediaName(const PageSize& page);
// The media of the layout's page; on a continuous roll, of its longest label (five lines).
std::string MediaName(const SheetLayout& layout, BarcodeKind barcode = BarcodeKind::None);

// A layout by its name ("a4-3x7"), or a custom one:
//   custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,ROWPITCH   (millimetres)
// followed, for a sheet of several grids, by :COLSxROWS:LEFT,TOP:COLPITCH,ROWPITCH for each
// further grid. Any other name is a label product, looked up by `products` where it is given.
// Refused, with a sentence that says why and lists the names, for an unknown name, a geometry
// that does not parse, labels that leave the page or overlap, and labels too small for a line of
// text at SmallestTypeSize (how big each label's own lines may be is judged as it is printed).
struct LayoutChoice {
    std::optional<SheetLayout> Layout;
    std::string Refusal;
};
// Finds a label product's layout by the name it was asked by, or gives the sentence that says why
// there is none (LayoutRefusal).
using ProductLookup = std::function<LayoutChoice(std::string_view product)>;
LayoutChoice ParseLayout(std::string_view text, const ProductLookup& products = {});

// The sentence that refuses the layout asked for as `text`, saying `why` and naming the layouts.
std::string LayoutRefusal(std::string_view text, std::string_view why);

// Why a layout cannot be printed on (its labels leave the page or overlap, hold no line of
// ShortestLine characters at SmallestTypeSize), or nothing.
std::optional<std::string> LayoutUnfit(const SheetLayout& layout);

// A layout as one text that ReadDescribedLayout takes back whole: the geometry in the custom form,
// then a line of its padding and one of whether it is turned (and for a continuous roll one of
// its labels' lengths, "continuous SHORTEST,LONGEST"). It is how labeldesk-sheet tells the
// form what a label product is. The writer has a file of its own (label/layout_description.cpp).
std::string DescribeLayout(const SheetLayout& layout);
LayoutChoice ReadDescribedLayout(std::string_view description);
constexpr std::string_view CustomLayoutPrefix = "custom:";
constexpr std::string_view DescribedPadding = "padding ";
constexpr std::string_view DescribedTurned = "turned ";
// A continuous roll's description ends in a further line of its shortest and longest label.
constexpr std::string_view DescribedContinuous = "continuous ";

// A layout's geometry in the custom form, every grid of it, each figure the shortest that reads
// back as the same number; and that form read back, nothing of it checked (LayoutUnfit checks
// it), with the padding LabelPadding. Nothing where the text is not the custom form.
std::string LayoutGeometry(const SheetLayout& layout);
std::optional<SheetLayout> ReadLayoutGeometry(std::string_view text);

// How a print is placed on its layout.
struct SheetSettings {
    SheetLayout Layout;
    int Start = 1;       // the first label's position on the first sheet, 1-based, by rows
    double OffsetX = 0;  // millimetres, to the right
    double OffsetY = 0;  // millimetres, down
    bool Outline = false;
    BarcodeKind Barcode = BarcodeKind::None;  // the label's code drawn as this barcode
    bool BarcodeText = true;                  // a linear code's text below its bars
    // The room of the longest symbol the print draws, where labeldesk-sheet has measured its
    // codes; else the longest code's (LongestRoom). Not a setting: it follows from the labels.
    std::optional<BarcodeRoom> Room;
    PageMargins Margins;  // the printer's, where it says them
    TypeSettings Type;    // the lines' font, alignment and language
    // Asked of a CUPS queue's driver through its own options (FindQueueSettings in
    // printer/sheet_printer.h), by the program that sends the job: when it cuts, "each" label or
    // at the job's "end", and how dark it prints, one of its choices; "" leaves either to the
    // queue. Nothing of the drawing, so no line of DescribeSettings.
    std::string CutWhen;
    std::string Darkness;
};

// Where a label's lines may stand, in millimetres of the label as it is drawn (a turned label
// upright, its top the label's right edge): inside the padding of the lines' zone (PartsOf, for
// the settings' barcode), and inside the page's margins where they reach into the label. On a
// continuous roll the label is the layout's page as given: settings whose layout's page is the
// label's own length (PageSizeFor) give that label's area.
struct TextArea {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};
TextArea LabelTextArea(const SheetSettings& settings, int position);

// The room a print's symbols take: settings.Room where labeldesk-sheet measured it, else the
// longest code's (LongestRoom).
BarcodeRoom RoomOf(const SheetSettings& settings);
// Where the symbol's room stands on the label at `position`, in millimetres of the label as its
// lines are read (as LabelParts): its place in PartsOf, moved inward where the page's margins
// reach into it (quiet zones and text with it, the lines' room giving way), always inside the
// label's padding. Nothing where no place inside both holds it at its module size. The barcode
// moves, never shrinks: its modules are whole dots.
struct SymbolPlace {
    double Left = 0;
    double Top = 0;
    double Along = 0;
    double Down = 0;
};
std::optional<SymbolPlace> PlaceSymbol(const SheetSettings& settings, int position);
// Why the print's barcode has no place inside the printer's margins on some label, with the
// padding, or else the label size, that would hold it; or "". Written by label/barcode_place.cpp.
std::string BarcodeMarginsRefusal(const SheetSettings& settings);
// Whether a symbol of `room` has a place on every label of the page, inside its padding and the
// printer's margins, and leaves beside it (a matrix code) or above it (the others) room for a
// line of ShortestLine characters at SmallestTypeSize.
bool HoldsSymbolAndLine(const SheetSettings& settings, const BarcodeRoom& room);
// What would hold such a symbol and line where the settings' labels do not: a smaller padding
// where one would ("a padding of 0.5 mm or "), and labels of a size, with the smallest built-in
// layout that holds it where one does ("labels of at least 59 x 32 mm (as \"roll-89x36\")").
std::string RoomThatHolds(const SheetSettings& settings, const BarcodeRoom& room);
// Why no label of the settings could be printed with their barcode: the kind's smallest symbol
// (SmallestRoom) and a line of text do not fit. The words after `label sheet "NAME" `, saying
// what padding or layout would fit it where one would, or "". The codes themselves are judged
// as they are printed: each code's own symbol must have its place (SymbolsUnfitRefusal).
std::string BarcodeStartRefusal(const SheetSettings& settings);
// The sentence that refuses a print whose labels named in `labels` (label 3 ("CODE", 20.3 x
// 20.3 mm)) have codes whose symbols do not fit as HoldsSymbolAndLine says, `largest` the room
// of the largest of them; it says what padding or layout would fit them.
std::string SymbolsUnfitRefusal(const SheetSettings& settings,
                                const std::vector<std::string>& labels, const BarcodeRoom& largest);
// A symbol's room as a refusal gives it: "20.3 x 20.3 mm".
std::string RoomText(const BarcodeRoom& room);
// The layouts known by name (a4-3x7, roll-62x29...), as ParseLayout finds them.
const std::vector<SheetLayout>& BuiltInLayouts();

// The type size, in points, of a print: the largest that fits 30 characters of the given advance
// and five lines into every position's TextArea, at most LargestTypeSize.
double TypeSizeWithin(const SheetSettings& settings, double advance = NominalAdvance);

// The layout's type size, in points: the largest any label of the print is drawn at. It is
// TypeSizeWithin, where five lines of 30 characters fit at SmallestTypeSize at least; on labels
// too small for them, SmallestTypeSize, at which labels of shorter or fewer lines still fit. Each
// label is drawn at the largest size up to this at which its own lines fit its TextArea.
double LayoutTypeSize(const SheetSettings& settings, double advance = NominalAdvance);

// Why the labels cannot be printed inside the printer's margins, in a few words short enough for
// the form's banner, or "": the margins take from labels that hold five lines of 30 characters at
// SmallestTypeSize so much of that room that they no longer do (on smaller labels each label's
// own lines are judged as it is printed), or a barcode's room reaches into a margin (the room
// measured, settings.Room, else the kind's smallest symbol's: each code's own is judged as it is
// printed).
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
// offset "X,Y" of at most OffsetLimit millimetres each way, an outline flag of 0 or 1, a padding
// in millimetres from 0 to PaddingLimit in place of the layout's own, which must leave the labels
// room for a line of text (without one, a layout of no padding of its own gets EdgePadding).
// Empty texts mean the defaults. Gives the refusal sentence in place of settings.
// A barcode (ParseBarcode) is refused too on a layout whose labels hold no symbol of it beside or
// below a line of text (BarcodeStartRefusal).
struct SettingsChoice {
    std::optional<SheetSettings> Settings;
    std::string Refusal;
};
constexpr double OffsetLimit = 100.0;
constexpr double PaddingLimit = 20.0;
SettingsChoice ParseSettings(std::string_view layout, std::string_view start,
                             std::string_view offset, std::string_view outline,
                             std::string_view barcode = {}, std::string_view padding = {},
                             const ProductLookup& products = {});
// Settings given whether a linear code's text is drawn below its bars (ParseBarcodeText: below,
// none, or "" for below); refused in place of them with a sentence where the text is neither.
void ApplyBarcodeText(SettingsChoice& choice, std::string_view text);
// Settings given the queue's cut and darkness (SheetSettings::CutWhen, Darkness), "" for the
// queue's own; refused in place of them with a sentence where the cut is neither each nor end.
// Whether the queue has such options is the queue's to say, when a job goes to it. Written by
// label/queue_settings.cpp.
void ApplyQueueSettings(SettingsChoice& choice, std::string_view cut, std::string_view darkness);

// A print's settings whole, as the form resolved and checked them, in the lines of a label
// stream's header (label/label_stream.h), so that labeldesk-sheet resolves nothing again: one
// line "NAME VALUE" a setting, every one of DescribedSettingNames, in that order:
//   layout custom:...              the geometry (LayoutGeometry), never a name to look up
//   padding MM                     kept clear inside each label's border
//   turned 0|1                     the lines run down the label
//   continuous 0|SHORTEST,LONGEST  a continuous roll's label lengths, in millimetres
//   start N                        the first label's position on the first sheet
//   offset X,Y                     millimetres right and down
//   margins LEFT,TOP,RIGHT,BOTTOM  the printer's, in millimetres
//   outline 0|1                    each label's border drawn
//   barcode KIND                   a name of BarcodeForms, or none
//   font FAMILY                    the lines' font family (since version 3, as those below)
//   align left|centre|right        each line's place across its room
//   bold-first-line 0|1            the first line drawn bold
//   language LANG                  what Han text alone is drawn as (TextLanguages)
//   barcode-text below|none        a linear code's text below its bars, or none
// Figures are written the shortest that read back as the same number, so that the labels are
// drawn exactly where the form placed them.
constexpr std::string_view DescribedSettingNames[] = {
    "layout",  "padding", "turned", "continuous", "start",           "offset",   "margins",
    "outline", "barcode", "font",   "align",      "bold-first-line", "language", "barcode-text"};
constexpr std::size_t DescribedSettingCount = std::size(DescribedSettingNames);
// A stream of version 2 carries the settings before "font"; those after keep their defaults.
constexpr std::size_t Version2SettingCount = 9;
std::string DescribeSettings(const SheetSettings& settings);
// Settings from such lines, one a setting, or the sentence that says which setting is missing
// where it is due or is not written as its line must be: the first `count` settings of
// DescribedSettingNames, as many as the stream's version carries, the others their defaults.
// Only how each is written is checked here: SettingsRefusal says whether they can be printed on.
SettingsChoice ReadDescribedSettings(std::span<const std::string_view> lines,
                                     std::size_t count = DescribedSettingCount);
// Why settings given whole cannot be printed on, in the sentences ParseSettings and the margins'
// check refuse them with, or "": the layout unfit, a start past its labels, an offset past
// OffsetLimit, a padding below 0, a continuous roll's lengths out of order, a barcode the labels
// cannot hold, or margins (where any are given) that leave the lines or the barcode no room.
std::string SettingsRefusal(const SheetSettings& settings);

// The exit status of a run of the form refused for its sheet settings: above every system error
// number, and below the statuses of a process ended by a signal.
constexpr int SheetRefusedStatus = 120;

constexpr const char* SheetVariable = "LABELDESK_SHEET";
constexpr const char* SheetStartVariable = "LABELDESK_SHEET_START";
constexpr const char* SheetOffsetVariable = "LABELDESK_SHEET_OFFSET";
constexpr const char* SheetOutlineVariable = "LABELDESK_SHEET_OUTLINE";
constexpr const char* SheetPaddingVariable = "LABELDESK_SHEET_PADDING";
// Read only where a sheet goes to a CUPS queue.
constexpr const char* SheetCutVariable = "LABELDESK_SHEET_CUT";
constexpr const char* SheetDarknessVariable = "LABELDESK_SHEET_DARKNESS";

}  // namespace labeldesk
