// A barcode symbol drawn into a page: its bars, dots or hexagons, and its text below them.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

#include "sheet/barcode_symbol.h"

namespace labeldesk {

// Draws symbols with one text layout for all of them, in `family` (the lines' monospaced face,
// whose even digits read as a retail code's text should).
class SymbolPainter {
  public:
    SymbolPainter(cairo_t* cr, const std::string& family);
    ~SymbolPainter();
    SymbolPainter(const SymbolPainter&) = delete;
    SymbolPainter& operator=(const SymbolPainter&) = delete;

    // The symbol with its top left at (x, y), in points of the current transformation, a module
    // `module` points wide. A symbol whose bars all stand on whole modules is drawn as a 1-bit
    // image of a pixel a module, never smoothed, which a PDF holds in a few hundred bytes where
    // its squares one by one would take tens of kilobytes.
    void Draw(const BarcodeSymbol& symbol, double x, double y, double module);
    void Draw(const ModuleBitmap& bitmap, double x, double y, double module);

  private:
    void DrawBars(const BarcodeSymbol& symbol, double x, double y, double module);
    void DrawColouredBars(const BarcodeSymbol& symbol, double x, double y, double module);
    void DrawText(const BarcodeSymbol& symbol, double x, double y, double module);

    cairo_t* Cr;
    PangoLayout* Layout = nullptr;
    PangoFontDescription* Face = nullptr;
};

}  // namespace labeldesk
