#include "sheet/render_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

#include "label/figures.h"
#include "sheet/barcode_drawing.h"
#include "sheet/barcode_symbol.h"
#include "sheet/label_face.h"
#include "sheet/label_fit.h"
#include "sheet/line_measure.h"
#include "sheet/page_output.h"
#include "sheet/page_symbols.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/replace_file.h"

namespace labeldesk {

namespace {

struct Destroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
    void operator()(PangoFontMetrics* m) const { pango_font_metrics_unref(m); }
    void operator()(GObject* o) const { g_object_unref(o); }
};

template <typename Object>
std::unique_ptr<GObject, Destroy> Owned(Object* object) {
    return std::unique_ptr<GObject, Destroy>(G_OBJECT(object));
}

// The logical width of the text laid out, in points.
double WidthOf(PangoLayout* layout, const char* text) {
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

// The print's codes checked, each against its symbology, before anything is drawn: every code
// that cannot be drawn is named in the one sentence that refuses the print, and the room the
// symbols keep is the longest symbol's. Each symbol is made here only as far as its size needs
// (BarcodeSizer), and whole when its label is drawn, so that no more than a page's symbols are
// held at a time.
struct CodeCheck {
    std::optional<BarcodeRoom> Room;
    std::string Failure;
    bool Unfit = false;  // a code's symbol, at its module size, does not fit its label
};

// How many labels a look at every label of a print takes at a time.
constexpr std::size_t PageOfLabels = 100;

// At most this many codes are named one by one in a refusal; the rest are counted.
constexpr std::size_t MostCodesNamed = 10;

CodeCheck CheckCodes(LabelPages& pages, const SheetSettings& settings, TextEncoding encoding) {
    CodeCheck check;
    const BarcodeKind kind = settings.Barcode;
    if (kind == BarcodeKind::None) return check;
    double across = 0;
    double down = 0;
    std::vector<std::string> refused;
    std::unordered_set<std::string> seen;
    // The labels whose code's own symbol, with a line of text, fits no label of the layout (each
    // named once), the sizes of those codes' symbols, and the largest of them.
    std::vector<std::string> unfit;
    std::map<std::string, std::string> unfitSizes;
    BarcodeRoom largest;
    BarcodeSizer sizer(kind, settings.BarcodeText);
    std::vector<LabelRecord> labels;
    std::vector<std::string> places;
    pages.Restart();
    while (pages.Next(PageOfLabels, labels, places)) {
        for (std::size_t index = 0; index < labels.size(); ++index) {
            const std::string text = BarcodeText(labels[index].LabelCode, encoding);
            if (text.empty()) continue;
            if (seen.insert(text).second) {
                std::string why = BarcodeRefusal(kind, text);
                if (why.empty()) {
                    const BarcodeSymbol symbol = sizer.Measure(text);
                    why = symbol.Failure;
                    across = std::max(across, symbol.Across);
                    down = std::max(down, symbol.Down);
                    const BarcodeRoom room = RoomOfModules(kind, symbol.Across, symbol.Down);
                    if (why.empty() && !HoldsSymbolAndLine(settings, room)) {
                        unfitSizes[text] = RoomText(room);
                        largest = {std::max(largest.Along, room.Along),
                                   std::max(largest.Down, room.Down)};
                    }
                }
                if (!why.empty()) refused.push_back(places[index] + ": " + why);
            }
            const auto size = unfitSizes.find(text);
            const std::string named = size == unfitSizes.end() ? ""
                                                               : places[index] + " (\"" + text +
                                                                     "\", " + size->second + ")";
            if (!named.empty() && (unfit.empty() || unfit.back() != named)) unfit.push_back(named);
        }
    }
    if (!pages.Failure().empty()) {
        check.Failure = pages.Failure();
        return check;
    }
    if (!refused.empty()) {
        check.Failure =
            refused.size() == 1
                ? "a code cannot be drawn as the " + std::string(FormOf(kind).Name) + " barcode: "
                : std::to_string(refused.size()) + " codes cannot be drawn as the " +
                      FormOf(kind).Name + " barcode: ";
        for (std::size_t at = 0; at < refused.size() && at < MostCodesNamed; ++at)
            check.Failure += (at ? "; " : "") + refused[at];
        if (refused.size() > MostCodesNamed)
            check.Failure += "; and " + std::to_string(refused.size() - MostCodesNamed) + " more";
        return check;
    }
    if (!unfit.empty()) {
        if (unfit.size() > MostCodesNamed) {
            const std::size_t more = unfit.size() - MostCodesNamed;
            unfit.resize(MostCodesNamed);
            unfit.push_back(std::to_string(more) + " more");
        }
        check.Failure = SymbolsUnfitRefusal(settings, unfit, largest);
        check.Unfit = true;
        return check;
    }
    if (across > 0) check.Room = RoomOfModules(kind, across, down);
    return check;
}

// Where a line of `width` points starts in its room, as the print aligns its lines.
double LineStart(const TextArea& area, double width, TextAlignment align) {
    const double room = area.Width * PointsPerMillimetre;
    const double left = area.Left * PointsPerMillimetre;
    switch (align) {
        case TextAlignment::Centre:
            return left + (room - width) / 2;
        case TextAlignment::Right:
            return left + room - width;
        case TextAlignment::Left:
            break;
    }
    return left;
}

// A line as it is aligned: centred or right-aligned by its words, the blanks that fill out its
// field taken off either end; left-aligned as it stands.
std::string_view AlignedText(std::string_view text, TextAlignment align) {
    if (align == TextAlignment::Left) return text;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// What a print's lines are laid out with, on the drawing of one surface: the Pango context, the
// layout the lines are drawn by and the one they are measured by, and the face's advance, ascent
// and descent in ems.
struct Typesetter {
    std::unique_ptr<GObject, Destroy> Context, Layout, Measuring;
    std::unique_ptr<LineMeasurer> Measure;  // on Measuring
    double Advance = NominalAdvance;
    double Ascent = 0;
    double Descent = 0;
    double Largest = 0;  // the layout's type size, LayoutTypeSize for the face's advance
};

std::string SetUpTypesetter(cairo_t* cr, bool preview, PrintFaces& faces,
                            const SheetSettings& settings, Typesetter& type) {
    const std::string& family = faces.Family();
    type.Context = Owned(pango_cairo_create_context(cr));
    PangoContext* pango = PANGO_CONTEXT(type.Context.get());
    // Glyphs where the font puts them, not on whole points: the lines' widths are the font's own.
    pango_context_set_round_glyph_positions(pango, FALSE);
    if (preview) {
        // Nor on whole pixels: a preview lays its lines out as the PDF does.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(pango, options);
        cairo_font_options_destroy(options);
    }
    std::unique_ptr<PangoFontDescription, Destroy> description(pango_font_description_new());
    pango_font_description_set_family(description.get(), family.c_str());
    type.Layout = Owned(pango_layout_new(pango));
    type.Measuring = Owned(pango_layout_new(pango));
    PangoLayout* drawn = PANGO_LAYOUT(type.Layout.get());
    // A line is one line, whatever it holds.
    pango_layout_set_single_paragraph_mode(drawn, TRUE);
    pango_layout_set_single_paragraph_mode(PANGO_LAYOUT(type.Measuring.get()), TRUE);
    type.Measure = std::make_unique<LineMeasurer>(PANGO_LAYOUT(type.Measuring.get()));

    // Sized by the face's own advance, so that 30 of its characters fill the width.
    pango_font_description_set_absolute_size(description.get(), 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(drawn, description.get());
    double zero = WidthOf(drawn, "0");
    if (settings.Type.BoldFirstLine) {
        // A bold first line is as wide as its face makes it.
        pango_font_description_set_weight(description.get(), PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(drawn, description.get());
        zero = std::max(zero, WidthOf(drawn, "0"));
        pango_font_description_set_weight(description.get(), PANGO_WEIGHT_NORMAL);
    }
    type.Advance = zero > 0 ? zero / 100 : NominalAdvance;
    // No label's type is bigger than the layout's: the one the tightest label's room gives 30
    // characters (on a continuous roll, across the roll: each label is as long as its lines need).
    type.Largest = LayoutTypeSize(settings, type.Advance);
    const auto font = Owned(pango_context_load_font(pango, description.get()));
    if (!font) return "the font " + family + " cannot be loaded";
    std::unique_ptr<PangoFontMetrics, Destroy> metrics(
        pango_font_get_metrics(PANGO_FONT(font.get()), nullptr));
    type.Ascent =
        static_cast<double>(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE / 100;
    type.Descent =
        static_cast<double>(pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE / 100;
    return {};
}

// Where a label's lines go and at what size: its lines fitted to its text area, the label's
// face, and the label's length (on a continuous roll, as long as its lines need), its text area
// and its parts.
struct FittedLabel {
    FittedLines Lines;
    PrintFaces::LabelFace Face;
    double LabelHeight = 0;
    TextArea Area;
    LabelParts Parts;
};

// Fits each label of a print to its text area, measured in the print's faces.
struct LabelFitter {
    const Typesetter& Type;
    PrintFaces& Faces;
    const SheetSettings& Settings;
    TextEncoding Encoding;
    bool Cut;

    FittedLabel Fit(const LabelRecord& label, int position) const {
        const SheetLayout& layout = Settings.Layout;
        const double mm = PointsPerMillimetre;
        // Pango is never given what is not UTF-8; a blank line is empty, for a long line's rest.
        std::vector<std::string> texts;
        for (const std::string& line : label.Lines) {
            const std::string_view bytes[] = {line};
            texts.push_back(DrawnLineCount(bytes) == 0 ? std::string() : DrawnUtf8(line, Encoding));
        }
        FittedLabel fitted;
        fitted.Face = Faces.FaceOf(texts);
        const TextAlignment align = Settings.Type.Align;
        // The one measure of a line, in the face it is drawn in (SetLineFace), so that what is
        // judged to fit is what is drawn.
        const LineMeasure measure = [&](std::size_t line, std::string_view text) {
            return Type.Measure->Ems(fitted.Face, line, AlignedText(text, align));
        };
        auto fit = [&](const TextArea& area) {
            return FitLines(texts, area.Width * mm, area.Height * mm, Type.Largest, measure, Cut);
        };
        fitted.LabelHeight = layout.LabelHeight;
        fitted.Area = LabelTextArea(Settings, layout.Continuous ? 0 : position);
        fitted.Parts = PartsOf(layout, Settings.Barcode);
        if (layout.Continuous) {
            // The label is a page of its own, as long as its lines need, wrapped as they are on
            // the longest label.
            const int lines = static_cast<int>(fit(fitted.Area).Lines.size());
            fitted.LabelHeight =
                PageSizeFor(layout, lines, Settings.Barcode, Settings.Margins).Height;
            SheetSettings piece = Settings;
            piece.Layout.LabelHeight = piece.Layout.PageHeight = fitted.LabelHeight;
            fitted.Area = LabelTextArea(piece, 0);
            fitted.Parts = PartsOf(piece.Layout, Settings.Barcode);
        }
        fitted.Lines = fit(fitted.Area);
        return fitted;
    }
};

// A page of `width` x `height` points to draw on.
using OutputOpener = std::function<std::unique_ptr<PageOutput>(double width, double height)>;

// The sentence that refuses the labels of `places`, whose lines fit their labels at no size.
std::string UnfitRefusal(const SheetSettings& settings, const std::vector<std::string>& places) {
    std::string listed;
    for (std::size_t at = 0; at < places.size(); ++at)
        listed += (at == 0 ? "" : at + 1 == places.size() ? " and " : ", ") + places[at];
    return "the lines of " + listed + " do not fit their labels of \"" + settings.Layout.Name +
           "\" even at " + ShortestFigure(SmallestTypeSize) +
           " points: shorten them, or leave an empty line below a long one for its rest";
}

// Each label of the pages in turn, at its position: from settings.Start on, a new page where one
// is full. `draw` is given each label and its place, and the position it is drawn at; `newPage`
// is called before the first label of each page after the first; `started`, where given, with a
// page's labels before any of them is drawn.
void EachLabel(LabelPages& pages, const SheetSettings& settings,
               const std::function<void(const LabelRecord&, const std::string&, int)>& draw,
               const std::function<void()>& newPage,
               const std::function<void(const std::vector<LabelRecord>&)>& started = {}) {
    const int perPage = settings.Layout.LabelsPerPage();
    int position = settings.Start - 1;
    std::vector<LabelRecord> labels;
    std::vector<std::string> places;
    pages.Restart();
    // A page's labels at a time, dropped once they are drawn.
    while (pages.Next(static_cast<std::size_t>(position == perPage ? perPage : perPage - position),
                      labels, places)) {
        if (started) started(labels);
        for (std::size_t at = 0; at < labels.size(); ++at, ++position) {
            if (position == perPage) {
                newPage();
                position = 0;
            }
            draw(labels[at], places[at], position);
        }
    }
}

// Looks at every label of the print before anything is drawn: its codes, whose symbols' room is
// the longest one's the print draws and must have its place on every label inside the padding
// and the printer's margins, its font, and each label's lines fitted to its label. Gives the
// settings with the symbols' room, the codes' check and the faces chosen.
SheetCheck CheckPrint(LabelPages& labels, const SheetSettings& given, TextEncoding encoding,
                      bool cut, SheetSettings& settings, CodeCheck& codes, PrintFaces& faces) {
    SheetCheck check;
    codes = CheckCodes(labels, given, encoding);
    if (!codes.Failure.empty()) {
        check.Failure = codes.Failure;
        check.Unfit = codes.Unfit;
        return check;
    }
    settings = given;
    if (codes.Room) settings.Room = check.Room = codes.Room;
    if (check.Failure = BarcodeMarginsRefusal(settings); !check.Failure.empty()) return check;
    if (check.Failure = faces.Choose(settings.Type); !check.Failure.empty()) return check;
    // Measured on a PDF that is never written, as the lines are laid out on the PDF drawn.
    const double mm = PointsPerMillimetre;
    std::unique_ptr<cairo_surface_t, Destroy> surface(cairo_pdf_surface_create_for_stream(
        nullptr, nullptr, settings.Layout.PageWidth * mm, settings.Layout.PageHeight * mm));
    std::unique_ptr<cairo_t, Destroy> cr(cairo_create(surface.get()));
    Typesetter type;
    if (check.Failure = SetUpTypesetter(cr.get(), false, faces, settings, type);
        !check.Failure.empty())
        return check;
    const LabelFitter fitter{type, faces, settings, encoding, cut};
    std::vector<std::string> unfit;
    EachLabel(
        labels, settings,
        [&](const LabelRecord& label, const std::string& place, int position) {
            ++check.Labels;
            const FittedLabel fitted = fitter.Fit(label, position);
            if (!fitted.Lines.Fits) {
                // A label's copies are named once.
                if (unfit.empty() || unfit.back() != place) unfit.push_back(place);
                return;
            }
            check.MostDrawnLines =
                std::max(check.MostDrawnLines, static_cast<int>(fitted.Lines.Lines.size()));
        },
        [] {});
    if (!labels.Failure().empty()) {
        check.Failure = labels.Failure();
    } else if (!unfit.empty()) {
        check.Unfit = true;
        check.Failure = UnfitRefusal(settings, unfit);
    }
    return check;
}

std::string DrawPages(LabelPages& labels, const SheetSettings& given, TextEncoding encoding,
                      const OutputOpener& open, bool cut, const SheetCheck* checked) {
    SheetSettings settings;
    CodeCheck codes;
    PrintFaces faces;
    if (checked && checked->Failure.empty()) {
        // Looked at already: the room its codes keep and the faces its type chose stand.
        settings = given;
        if (checked->Room) settings.Room = checked->Room;
        if (std::string failure = faces.Choose(settings.Type); !failure.empty()) return failure;
    } else if (const SheetCheck check =
                   CheckPrint(labels, given, encoding, cut, settings, codes, faces);
               !check.Failure.empty()) {
        return check.Failure;
    }
    const SheetLayout& layout = settings.Layout;
    const double mm = PointsPerMillimetre;
    const double module = FormOf(settings.Barcode).Module * mm;
    const std::unique_ptr<PageOutput> output = open(layout.PageWidth * mm, layout.PageHeight * mm);
    cairo_surface_t* surface = output->Surface();
    std::unique_ptr<cairo_t, Destroy> cr(cairo_create(surface));
    output->Prepare(cr.get());
    Typesetter type;
    if (std::string failure = SetUpTypesetter(cr.get(), output->Preview(), faces, settings, type);
        !failure.empty())
        return failure;
    PangoLayout* drawn = PANGO_LAYOUT(type.Layout.get());
    const LabelFitter fitter{type, faces, settings, encoding, cut};

    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_set_line_width(cr.get(), 0.5);
    SymbolPainter painter(cr.get(), std::string(DefaultFontFamily));
    // A page's symbols are made on threads of their own while its lines are drawn.
    PageSymbols symbols(
        settings.Barcode, settings.BarcodeText,
        SymbolThreads(settings.Barcode == BarcodeKind::None ? 1 : layout.LabelsPerPage()));
    std::size_t onPage = 0;  // how many of the page's labels are drawn
    std::string failure;
    EachLabel(
        labels, settings,
        [&](const LabelRecord& label, const std::string&, int position) {
            const std::size_t symbolAt = onPage++;
            if (!failure.empty()) return;
            const FittedLabel fitted = fitter.Fit(label, position);
            const int lines = static_cast<int>(fitted.Lines.Lines.size());
            const double size = fitted.Lines.Size;
            const double lineHeight = size * LineSpacing;
            // The baseline within a line's height, the face's ascent and descent centred in it; a
            // line drawn partly in another font keeps it.
            const double baseline =
                (lineHeight - (type.Ascent + type.Descent) * size) / 2 + type.Ascent * size;
            // On a continuous roll the label is its page, and as long as its lines need.
            const double labelHeight = fitted.LabelHeight;
            if (layout.Continuous) output->SetPageSize(layout.PageWidth * mm, labelHeight * mm);
            const LabelPlace place = layout.PlaceOf(position);
            const double x = place.X + settings.OffsetX;
            const double y = place.Y + settings.OffsetY;
            if (settings.Outline || output->Preview()) {
                // A preview shows where the labels are in grey where the print draws no border.
                cairo_save(cr.get());
                if (!settings.Outline) cairo_set_source_rgb(cr.get(), 0.55, 0.55, 0.55);
                cairo_rectangle(cr.get(), x * mm, y * mm, layout.LabelWidth * mm, labelHeight * mm);
                cairo_stroke(cr.get());
                cairo_restore(cr.get());
            }
            // A turned label is drawn as an upright one whose top is the label's right edge.
            cairo_save(cr.get());
            cairo_translate(cr.get(), x * mm, y * mm);
            if (layout.Turned) {
                cairo_translate(cr.get(), layout.LabelWidth * mm, 0);
                cairo_rotate(cr.get(), M_PI / 2);
                pango_cairo_update_layout(cr.get(), drawn);
            }
            // On a continuous roll the label is a page of its own length.
            SheetSettings piece = settings;
            piece.Layout.LabelHeight = piece.Layout.PageHeight = labelHeight;
            const TextArea& area = fitted.Area;
            // The lines keep their place on a label without a code, so that a sheet looks even.
            const double blockTop = area.Top * mm + (area.Height * mm - lines * lineHeight) / 2;
            for (int line = 0; line < lines; ++line) {
                const std::size_t at = static_cast<std::size_t>(line);
                const std::string_view text =
                    AlignedText(fitted.Lines.Lines[at], settings.Type.Align);
                pango_layout_set_text(drawn, text.data(), static_cast<int>(text.size()));
                SetLineFace(drawn, fitted.Face, static_cast<int>(fitted.Lines.From[at]), size);
                PangoRectangle logical{};
                pango_layout_get_extents(drawn, nullptr, &logical);
                const double width = static_cast<double>(logical.width) / PANGO_SCALE;
                const double layoutBaseline =
                    static_cast<double>(pango_layout_get_baseline(drawn)) / PANGO_SCALE;
                cairo_move_to(cr.get(), LineStart(area, width, settings.Type.Align),
                              blockTop + line * lineHeight + baseline - layoutBaseline);
                pango_cairo_show_layout(cr.get(), drawn);
            }
            const std::string code = BarcodeText(label.LabelCode, encoding);
            const std::optional<SymbolPlace> room =
                code.empty() ? std::nullopt
                             : PlaceSymbol(layout.Continuous ? piece : settings,
                                           layout.Continuous ? 0 : position);
            if (room) {
                // Made again as its label is drawn, and let go once it is (CheckCodes). A linear
                // code from the left of its room, under the lines' left edge; a smaller matrix code
                // than the longest at the room's right, centred down it.
                const BarcodeSymbol symbol = symbols.Take(symbolAt);
                if (!symbol.Failure.empty()) {
                    failure = symbol.Failure;
                    cairo_restore(cr.get());
                    return;
                }
                const bool beside = FormOf(settings.Barcode).BesideTheLines;
                const double symbolX =
                    room->Left * mm + (beside ? room->Along * mm - symbol.Across * module : 0);
                const double symbolY =
                    room->Top * mm + (room->Down * mm - symbol.Down * module) / 2;
                painter.Draw(symbol, symbolX, symbolY, module);
            }
            cairo_restore(cr.get());
        },
        [&] { output->EndPage(cr.get()); },
        [&](const std::vector<LabelRecord>& page) {
            std::vector<std::string> pageCodes;
            for (const LabelRecord& label : page)
                pageCodes.push_back(BarcodeText(label.LabelCode, encoding));
            symbols.Start(std::move(pageCodes));
            onPage = 0;
        });
    if (!failure.empty()) return failure;
    if (!labels.Failure().empty()) return labels.Failure();
    output->EndPage(cr.get());
    cr.reset();
    return output->Finish();
}

}  // namespace

bool LabelsInMemory::Next(std::size_t count, std::vector<LabelRecord>& labels,
                          std::vector<std::string>& places) {
    labels.clear();
    places.clear();
    for (; count > 0 && At < Labels.size(); --count, ++At) {
        labels.push_back(Labels[At]);
        places.push_back("label " + std::to_string(At + 1));
    }
    return !labels.empty();
}

SheetCheck CheckSheet(LabelPages& labels, const SheetSettings& settings, TextEncoding encoding,
                      bool cut) {
    SheetSettings checked;
    CodeCheck codes;
    PrintFaces faces;
    return CheckPrint(labels, settings, encoding, cut, checked, codes, faces);
}

std::string RenderSheetPages(LabelPages& labels, const SheetSettings& settings, int fd,
                             TextEncoding encoding, bool cut, const SheetCheck* checked) {
    return DrawPages(
        labels, settings, encoding,
        [fd](double width, double height) { return PdfOutput(fd, width, height); }, cut, checked);
}

std::string RenderSheet(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                        int fd, TextEncoding encoding) {
    LabelsInMemory pages(labels);
    return RenderSheetPages(pages, settings, fd, encoding);
}

std::string RenderPreview(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                          const std::string& path, TextEncoding encoding,
                          const std::string& shown) {
    LabelsInMemory pages(labels);
    return RenderPreviewPages(pages, settings, path, encoding, false, shown);
}

std::string RenderPreviewPages(LabelPages& labels, const SheetSettings& settings,
                               const std::string& path, TextEncoding encoding, bool cut,
                               const std::string& shown, const SheetCheck* checked) {
    return DrawPages(
        labels, settings, encoding,
        [&](double width, double height) { return PngOutput(path, width, height, shown); }, cut,
        checked);
}

std::string RenderSheetToFile(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                              const std::string& path, TextEncoding encoding,
                              const std::string& shown) {
    LabelsInMemory pages(labels);
    return RenderSheetPagesToFile(pages, settings, path, encoding, false, shown);
}

std::string RenderSheetPagesToFile(LabelPages& labels, const SheetSettings& settings,
                                   const std::string& path, TextEncoding encoding, bool cut,
                                   const std::string& shown, const SheetCheck* checked) {
    // Drawn in memory, so that nothing of the file is touched before the whole PDF is there.
    FileDescriptor drawn(memfd_create("labeldesk-sheet-pdf", MFD_CLOEXEC));
    if (!drawn.IsOpen()) return std::string("cannot draw the PDF: ") + std::strerror(errno);
    if (std::string failure =
            RenderSheetPages(labels, settings, drawn.Get(), encoding, cut, checked);
        !failure.empty())
        return failure;
    struct stat info;
    if (Files().Stat(drawn.Get(), &info) != 0)
        return std::string("cannot draw the PDF: ") + std::strerror(errno);
    const off_t size = info.st_size;
    const NewText pdf{static_cast<std::size_t>(size), [&drawn, size](int fd, bool) {
                          return CopyFileBytes(drawn.Get(), 0, size, fd);
                      }};
    if (const std::optional<ReplaceFailure> failure = ReplaceFile(path, pdf))
        return "cannot write \"" + (shown.empty() ? path : shown) +
               "\": " + std::strerror(failure->Error);
    return {};
}

}  // namespace labeldesk
