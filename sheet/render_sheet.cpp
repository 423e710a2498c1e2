#include "sheet/render_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "sheet/barcode_symbol.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/replace_file.h"

namespace labeldesk {

namespace {

constexpr const char* FallbackFamily = "DejaVu Sans Mono";

// The family of the monospaced face fontconfig prefers, or the fallback family where what it
// offers is not monospaced (the lines would not line up, nor would 30 characters fit as sized).
// Pango draws in it, and takes a character it lacks from a font fontconfig finds that has it.
std::string MonospacedFamily() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    int spacing = 0;
    FcChar8* family = nullptr;
    std::string found;
    if (match != nullptr && FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
        spacing == FC_MONO && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        found = reinterpret_cast<const char*>(family);
    if (match) FcPatternDestroy(match);
    if (!found.empty()) return found;
    // The fallback only where fontconfig knows it: without it nothing would line up.
    pattern = FcNameParse(reinterpret_cast<const FcChar8*>(FallbackFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        found = reinterpret_cast<const char*>(family);
    if (match) FcPatternDestroy(match);
    return found;
}

struct Output {
    int Fd;
    int Error = 0;
};

cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Output*>(closure);
    if (out->Error == 0)
        out->Error =
            WriteAll(out->Fd, std::string_view(reinterpret_cast<const char*>(data), length));
    return out->Error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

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

// The symbol with its top left at (x, y), in points, a module `module` points wide.
void DrawBarcode(cairo_t* cr, const BarcodeSymbol& symbol, double x, double y, double module) {
    for (const BarcodeSymbol::Bar& bar : symbol.Bars)
        cairo_rectangle(cr, x + bar.X * module, y + bar.Y * module, bar.Width * module,
                        bar.Height * module);
    cairo_fill(cr);
}

// The symbol of every code among the labels, by its text, each made once; a blank code has none.
// Made before anything is drawn, so that a code that cannot be drawn refuses the print whole.
struct Symbols {
    std::map<std::string, BarcodeSymbol> ByText;
    std::string Failure;
};

Symbols MakeSymbols(const std::vector<LabelRecord>& labels, const SheetLayout& layout,
                    BarcodeKind kind, TextEncoding encoding) {
    Symbols symbols;
    if (kind == BarcodeKind::None) return symbols;
    const BarcodeForm& form = FormOf(kind);
    const LabelParts parts = PartsOf(layout, kind);
    for (const LabelRecord& label : labels) {
        const std::string text = BarcodeText(label.LabelCode, encoding);
        if (text.empty() || symbols.ByText.contains(text)) continue;
        if (symbols.Failure = BarcodeRefusal(kind, text); !symbols.Failure.empty()) return symbols;
        BarcodeSymbol symbol = MakeBarcode(kind, text);
        if (symbols.Failure = symbol.Failure; !symbols.Failure.empty()) return symbols;
        // The room was judged for the longest code; a symbol beyond it would lie over the lines.
        if (symbol.Across * form.Module > parts.SymbolAlong + 0.01 ||
            symbol.Down * form.Module > parts.SymbolDown + 0.01) {
            symbols.Failure = "the code \"" + text + "\" needs a bigger " + form.Name +
                              " barcode than the label keeps room for";
            return symbols;
        }
        symbols.ByText.emplace(text, std::move(symbol));
    }
    return symbols;
}

}  // namespace

std::string RenderSheet(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                        int fd, TextEncoding encoding) {
    const SheetLayout& layout = settings.Layout;
    const double mm = PointsPerMillimetre;
    const Symbols symbols = MakeSymbols(labels, layout, settings.Barcode, encoding);
    if (!symbols.Failure.empty()) return symbols.Failure;
    const LabelParts parts = PartsOf(layout, settings.Barcode);
    const double module = FormOf(settings.Barcode).Module * mm;
    Output out{fd};
    std::unique_ptr<cairo_surface_t, Destroy> surface(cairo_pdf_surface_create_for_stream(
        WriteOut, &out, layout.PageWidth * mm, layout.PageHeight * mm));
    std::unique_ptr<cairo_t, Destroy> cr(cairo_create(surface.get()));
    const std::string family = MonospacedFamily();
    if (family.empty())
        return "no monospaced font was found (fontconfig finds none, nor " +
               std::string(FallbackFamily) + ")";
    const auto context = Owned(pango_cairo_create_context(cr.get()));
    PangoContext* pango = PANGO_CONTEXT(context.get());
    // Glyphs where the font puts them, not on whole points: the lines' widths are the font's own.
    pango_context_set_round_glyph_positions(pango, FALSE);
    std::unique_ptr<PangoFontDescription, Destroy> description(pango_font_description_new());
    pango_font_description_set_family(description.get(), family.c_str());
    const auto layoutObject = Owned(pango_layout_new(pango));
    PangoLayout* drawn = PANGO_LAYOUT(layoutObject.get());
    // A line is one line, whatever it holds.
    pango_layout_set_single_paragraph_mode(drawn, TRUE);

    // Sized by the face's own advance, so that 30 of its characters fill the width.
    pango_font_description_set_absolute_size(description.get(), 100.0 * PANGO_SCALE);
    pango_layout_set_font_description(drawn, description.get());
    const double zero = WidthOf(drawn, "0");
    const double advance = zero > 0 ? zero / 100 : NominalAdvance;
    // One size for the whole print, the one the tightest label's room allows (on a continuous
    // roll, across the roll: each label is as long as its lines need at this size).
    const double size = TypeSizeWithin(settings, advance);
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(drawn, description.get());
    const auto font = Owned(pango_context_load_font(pango, description.get()));
    if (!font) return "the monospaced font " + family + " cannot be loaded";
    std::unique_ptr<PangoFontMetrics, Destroy> metrics(
        pango_font_get_metrics(PANGO_FONT(font.get()), nullptr));
    const double ascent =
        static_cast<double>(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE;
    const double descent =
        static_cast<double>(pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE;
    const double lineHeight = size * LineSpacing;
    // The baseline within a line's height, the monospaced face's ascent and descent centred in it;
    // a line drawn partly in another font keeps it.
    const double baseline = (lineHeight - (ascent + descent)) / 2 + ascent;

    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_set_line_width(cr.get(), 0.5);
    const int perPage = layout.LabelsPerPage();
    int position = settings.Start - 1;
    for (std::size_t index = 0; index < labels.size(); ++index, ++position) {
        if (position == perPage) {
            cairo_show_page(cr.get());
            position = 0;
        }
        const LabelRecord& label = labels[index];
        const int lines = DrawnLineCount(label);
        // On a continuous roll the label is its page, and as long as its lines need.
        const double labelHeight = layout.Continuous
                                       ? PageSizeFor(layout, lines, settings.Barcode, settings.Margins).Height
                                       : layout.LabelHeight;
        if (layout.Continuous)
            cairo_pdf_surface_set_size(surface.get(), layout.PageWidth * mm, labelHeight * mm);
        const LabelPlace place = layout.PlaceOf(position);
        const double x = place.X + settings.OffsetX;
        const double y = place.Y + settings.OffsetY;
        if (settings.Outline) {
            cairo_rectangle(cr.get(), x * mm, y * mm, layout.LabelWidth * mm, labelHeight * mm);
            cairo_stroke(cr.get());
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
        const LabelParts labelParts = layout.Continuous ? PartsOf(piece.Layout, settings.Barcode) : parts;
        const TextArea area = LabelTextArea(layout.Continuous ? piece : settings,
                                            layout.Continuous ? 0 : position);
        // The lines keep their place on a label without a code, so that a sheet looks even.
        const double blockTop = area.Top * mm + (area.Height * mm - lines * lineHeight) / 2;
        for (int line = 0; line < lines; ++line) {
            // Pango is never given what is not UTF-8.
            const std::string text =
                DrawnUtf8(label.Lines[static_cast<std::size_t>(line)], encoding);
            pango_layout_set_text(drawn, text.c_str(), static_cast<int>(text.size()));
            const double layoutBaseline =
                static_cast<double>(pango_layout_get_baseline(drawn)) / PANGO_SCALE;
            cairo_move_to(cr.get(), area.Left * mm,
                          blockTop + line * lineHeight + baseline - layoutBaseline);
            pango_cairo_show_layout(cr.get(), drawn);
        }
        const auto symbol = symbols.ByText.find(BarcodeText(label.LabelCode, encoding));
        if (symbol != symbols.ByText.end()) {
            // Code 128 from the left of its room, under the lines' left edge; a smaller matrix
            // code than the longest at the room's right, centred down it.
            const BarcodeSymbol& drawnSymbol = symbol->second;
            const bool beside = FormOf(settings.Barcode).BesideTheLines;
            const double symbolX =
                labelParts.SymbolLeft * mm +
                (beside ? labelParts.SymbolAlong * mm - drawnSymbol.Across * module : 0);
            const double symbolY = labelParts.SymbolTop * mm +
                                   (labelParts.SymbolDown * mm - drawnSymbol.Down * module) / 2;
            DrawBarcode(cr.get(), drawnSymbol, symbolX, symbolY, module);
        }
        cairo_restore(cr.get());
    }
    cairo_show_page(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    if (out.Error) return std::string("cannot write the PDF: ") + std::strerror(out.Error);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::string("cannot draw the PDF: ") +
               cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
}

std::string RenderSheetToFile(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                              const std::string& path, TextEncoding encoding,
                              const std::string& shown) {
    // Drawn in memory, so that nothing of the file is touched before the whole PDF is there.
    FileDescriptor drawn(memfd_create("labeldesk-sheet-pdf", MFD_CLOEXEC));
    if (!drawn.IsOpen()) return std::string("cannot draw the PDF: ") + std::strerror(errno);
    if (std::string failure = RenderSheet(labels, settings, drawn.Get(), encoding);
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
