// A barcode symbol drawn into a page: its bars, dots or hexagons, and its text below them.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sheet/barcode_symbol.h"

namespace labeldesk {

// A symbol whose bars all stand on whole modules, as a bitmap of a pixel a module in cairo's A1
// form: a QR code's in about 200 bytes, so that a print can keep every label's from the check of
// its codes to its drawing without making any of them twice.
struct ModuleBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Words;  // each row's pixels, (Width + 31) / 32 words a row

    bool Empty() const { return Words.empty(); }
};
// The symbol's bitmap, or an empty one where it is not all bars on whole modules or has text.
ModuleBitmap BitmapOf(const BarcodeSymbol& symbol);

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
