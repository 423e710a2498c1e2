/*
 * Paints a finished symbol onto a cairo context, its lengths multiplied by the module size. A
 * symbol that can be had as a bitmap goes through a 1-bit mask; another has its shapes filled as
 * paths and its text set by Pango afterwards. Ink takes whatever source colour the context has, so
 * the caller sets that before a draw.
 */
#include "sheet/barcode_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace labeldesk {

// Cr is borrowed, so the context must outlive the painter; Layout and Face are owned and freed in
// the destructor.
SymbolPainter::SymbolPainter(cairo_t* cr, const std::string& family)
    : Cr(cr), Layout(pango_cairo_create_layout(cr)), Face(pango_font_description_new()) {
    pango_font_description_set_family(Face, family.c_str());
    pango_layout_set_single_paragraph_mode(Layout, TRUE);
}

SymbolPainter::~SymbolPainter() {
    pango_font_description_free(Face);
    g_object_unref(Layout);
}

void SymbolPainter::Draw(const BarcodeSymbol& symbol, double x, double y, double module) {
    if (!symbol.Modules.Empty()) {
        Draw(symbol.Modules, x, y, module);
        return;
    }
    const ModuleBitmap bitmap = symbol.Texts.empty() ? BitmapOf(symbol) : ModuleBitmap{};
    if (!bitmap.Empty())
        Draw(bitmap, x, y, module);
    else
        DrawBars(symbol, x, y, module);
    DrawText(symbol, x, y, module);
}

namespace {

// libzint's colours of Ultracode, 1 to 7, as red, green and blue.
constexpr double ZintColours[][3] = {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0},
                                     {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};

}  // namespace

void SymbolPainter::DrawColouredBars(const BarcodeSymbol& symbol, double x, double y,
                                     double module) {
    // One path and one fill for each colour in use; ink, being -1, matches none of them. Colour 4
    // reads entry 3, which is red.
    for (int colour = 1; colour <= 7; ++colour) {
        bool any = false;
        for (const BarcodeSymbol::Bar& bar : symbol.Bars) {
            if (bar.Colour != colour) continue;
            any = true;
            cairo_rectangle(Cr, x + bar.X * module, y + bar.Y * module, bar.Width * module,
                            bar.Height * module);
        }
        if (!any) continue;
        cairo_save(Cr);
        const double* rgb = ZintColours[colour - 1];
        cairo_set_source_rgb(Cr, rgb[0], rgb[1], rgb[2]);
        cairo_fill(Cr);
        cairo_restore(Cr);
    }
}

void SymbolPainter::DrawBars(const BarcodeSymbol& symbol, double x, double y, double module) {
    DrawColouredBars(symbol, x, y, module);
    for (const BarcodeSymbol::Bar& bar : symbol.Bars)
        if (bar.Colour == BarcodeSymbol::Ink)
            cairo_rectangle(Cr, x + bar.X * module, y + bar.Y * module, bar.Width * module,
                            bar.Height * module);
    for (const BarcodeSymbol::Spot& dot : symbol.Dots) {
        // Without a new sub-path cairo_arc would join this dot to the end of the last one with a
        // line.
        cairo_new_sub_path(Cr);
        cairo_arc(Cr, x + dot.X * module, y + dot.Y * module, dot.Diameter * module / 2, 0,
                  2 * M_PI);
    }
    // MaxiCode's hexagons stand on a point (rotation 0) or on a side (90).
    for (const BarcodeSymbol::Spot& hexagon : symbol.Hexagons) {
        // Corners go round in steps of 60 degrees from straight up, y growing downwards: from the
        // centre, the first lies at (0, -radius) at rotation 0 and at (radius, 0) at 90.
        const double radius = hexagon.Diameter * module / 2;
        const double turn = hexagon.Rotation * M_PI / 180;
        for (int corner = 0; corner < 6; ++corner) {
            const double angle = turn + corner * M_PI / 3;
            const double cx = x + hexagon.X * module + radius * std::sin(angle);
            const double cy = y + hexagon.Y * module - radius * std::cos(angle);
            if (corner == 0)
                cairo_move_to(Cr, cx, cy);
            else
                cairo_line_to(Cr, cx, cy);
        }
        cairo_close_path(Cr);
    }
    // One fill for all the shapes gathered above, so that touching bars show no seam between them.
    cairo_fill(Cr);
}

void SymbolPainter::Draw(const ModuleBitmap& bitmap, double x, double y, double module) {
    cairo_surface_t* bits =
        cairo_image_surface_create(CAIRO_FORMAT_A1, bitmap.Width, bitmap.Height);
    // On failure cairo hands back an error surface, not null, and that too has to be destroyed;
    // nothing is drawn.
    if (cairo_surface_status(bits) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(bits);
        return;
    }
    cairo_surface_flush(bits);
    unsigned char* data = cairo_image_surface_get_data(bits);
    const int stride = cairo_image_surface_get_stride(bits);
    // 33 pixels take 2 words, so 8 bytes; rows are copied one by one because the surface sets its
    // own stride.
    const std::size_t rowBytes = static_cast<std::size_t>((bitmap.Width + 31) / 32) * 4;
    for (int row = 0; row < bitmap.Height; ++row) {
        std::memset(data + row * stride, 0, static_cast<std::size_t>(stride));
        std::memcpy(data + row * stride, bitmap.Words.data() + row * (rowBytes / 4), rowBytes);
    }
    cairo_surface_mark_dirty(bits);
    cairo_save(Cr);
    // Moved before it is scaled, or x and y would be multiplied by the module too.
    cairo_translate(Cr, x, y);
    cairo_scale(Cr, module, module);
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(bits);
    // Each module a sharp square at any size, as the printer's dots draw it.
    cairo_pattern_set_filter(mask, CAIRO_FILTER_NEAREST);
    cairo_mask(Cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(Cr);
    cairo_surface_destroy(bits);
}

void SymbolPainter::DrawText(const BarcodeSymbol& symbol, double x, double y, double module) {
    if (symbol.Texts.empty()) return;
    // The context's transformation may have changed since the layout was made.
    pango_cairo_update_layout(Cr, Layout);
    for (const BarcodeSymbol::Text& text : symbol.Texts) {
        pango_font_description_set_absolute_size(Face, text.Size * module * PANGO_SCALE);
        // The layout keeps a copy of the description, so each new size has to be set again.
        pango_layout_set_font_description(Layout, Face);
        pango_layout_set_text(Layout, text.Characters.c_str(),
                              static_cast<int>(text.Characters.size()));
        PangoRectangle logical{};
        pango_layout_get_extents(Layout, nullptr, &logical);
        const double width = static_cast<double>(logical.width) / PANGO_SCALE;
        const double baseline =
            static_cast<double>(pango_layout_get_baseline(Layout)) / PANGO_SCALE;
        // With the point at 110 and a width of 30, centred text starts at 95 and end-aligned text
        // at 80.
        double left = x + text.X * module;
        if (text.Align == 0) left -= width / 2;
        if (text.Align == 2) left -= width;
        // Pango places a layout by its top left, so the baseline's depth is taken off.
        cairo_move_to(Cr, left, y + text.Y * module - baseline);
        pango_cairo_show_layout(Cr, Layout);
    }
}

}  // namespace labeldesk
