#include "sheet/line_measure.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include "console/text_encoding.h"
#include "console/utf8.h"

namespace labeldesk {

namespace {

// The size lines are measured at, in points: large, so that Pango's units resolve an em finely.
constexpr double MeasuringSize = 100;

// Whether a character may be measured on its own: a letter, digit, mark of punctuation, symbol
// or space of the scripts a line of European text is in, never a mark that joins the character
// before it, a control or a format character, nor one of the scripts whose letters take their
// shape from their neighbours or run right to left.
bool MeasuredAlone(char32_t c) {
    if (c == 0xFFFD) return false;  // what an undecodable byte is read as
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_LINE_SEPARATOR:
        case G_UNICODE_PARAGRAPH_SEPARATOR:
            return false;
        default:
            break;
    }
    switch (g_unichar_get_script(c)) {
        case G_UNICODE_SCRIPT_COMMON:
        case G_UNICODE_SCRIPT_LATIN:
        case G_UNICODE_SCRIPT_GREEK:
        case G_UNICODE_SCRIPT_CYRILLIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

LineMeasurer::~LineMeasurer() { Forget(); }

void LineMeasurer::Forget() {
    for (Known& known : Weights) {
        if (known.Font) g_object_unref(known.Font);
        known = Known{};
    }
}

double LineMeasurer::Ems(const PrintFaces::LabelFace& face, std::size_t line,
                         std::string_view text) {
    return static_cast<double>(Units(face, line, text)) / PANGO_SCALE / MeasuringSize;
}

int LineMeasurer::LaidOut(const PrintFaces::LabelFace& face, std::size_t line,
                          std::string_view text) {
    pango_layout_set_text(Layout, text.data(), static_cast<int>(text.size()));
    SetLineFace(Layout, face, static_cast<int>(line), MeasuringSize);
    PangoRectangle logical{};
    pango_layout_get_extents(Layout, nullptr, &logical);
    return logical.width;
}

int LineMeasurer::Units(const PrintFaces::LabelFace& face, std::size_t line,
                        std::string_view text) {
    // A label with CJK text is drawn with its language's face beside the print's.
    if (!Quick || !face.Language.empty()) return LaidOut(face, line, text);
    if (face.Families != Families) {
        Forget();
        Families = face.Families;
    }
    const bool bold = face.BoldFirstLine && line == 0;
    Known& known = Weights[bold ? 1 : 0];
    if (!known.Loaded) {
        known.Loaded = true;
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, face.Families.c_str());
        pango_font_description_set_absolute_size(description, MeasuringSize * PANGO_SCALE);
        if (bold) pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
        known.Font = pango_context_load_font(pango_layout_get_context(Layout), description);
        pango_font_description_free(description);
    }
    if (!known.Font) return LaidOut(face, line, text);
    int units = 0;
    char32_t before = 0;
    bool whole = false;
    ForEachUtf8Character(text, [&](char32_t c, std::string_view) {
        const int width = Width(known, face, line, c);
        if (width < 0 || (before != 0 && !Apart(known, face, line, before, c))) {
            whole = true;
            return false;
        }
        units += width;
        before = c;
        return true;
    });
    return whole ? LaidOut(face, line, text) : units;
}

int LineMeasurer::Width(Known& known, const PrintFaces::LabelFace& face, std::size_t line,
                        char32_t c) {
    const auto found = known.Widths.find(c);
    if (found != known.Widths.end()) return found->second;
    // Only a character of the print's face: another comes from whichever font Pango finds.
    const int width = MeasuredAlone(c) && pango_font_has_char(known.Font, c)
                          ? LaidOut(face, line, Utf8Of(c))
                          : -1;
    known.Widths.emplace(c, width);
    return width;
}

bool LineMeasurer::Apart(Known& known, const PrintFaces::LabelFace& face, std::size_t line,
                         char32_t first, char32_t second) {
    const std::uint64_t pair = (std::uint64_t{first} << 32) | second;
    const auto found = known.Pairs.find(pair);
    if (found != known.Pairs.end()) return found->second;
    const bool apart = LaidOut(face, line, Utf8Of(first) + Utf8Of(second)) ==
                       known.Widths.at(first) + known.Widths.at(second);
    known.Pairs.emplace(pair, apart);
    return apart;
}

struct PdfMeasuringLayout::Parts {
    cairo_surface_t* Surface = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 595, 842);
    cairo_t* Cr = cairo_create(Surface);
    PangoContext* Context = pango_cairo_create_context(Cr);
    PangoLayout* Layout = nullptr;
    ~Parts() {
        if (Layout) g_object_unref(Layout);
        g_object_unref(Context);
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
    }
};

PdfMeasuringLayout::PdfMeasuringLayout() : Held(std::make_unique<Parts>()) {
    pango_context_set_round_glyph_positions(Held->Context, FALSE);
    Held->Layout = pango_layout_new(Held->Context);
    pango_layout_set_single_paragraph_mode(Held->Layout, TRUE);
}

PdfMeasuringLayout::~PdfMeasuringLayout() = default;

PangoLayout* PdfMeasuringLayout::Get() const { return Held->Layout; }

}  // namespace labeldesk
