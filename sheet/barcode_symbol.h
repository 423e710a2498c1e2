// The label's code as a barcode symbol, made by libzint and drawn with cairo: nothing here
// encodes a symbology of its own.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "printer/label_barcode.h"

namespace labeldesk {

// A symbol in modules, its quiet zones included, from its top left.
struct BarcodeSymbol {
    struct Bar {
        double X, Y, Width, Height;
    };
    std::vector<Bar> Bars;
    double Across = 0;
    double Down = 0;
    std::string Failure;  // why zint made no symbol, or ""
};

// The symbol of `text` (BarcodeText) in the kind's form: Code 128 bars LinearBarHeight tall, QR
// at error correction M, a square Data Matrix; the code as bytes, with no text of zint's own.
BarcodeSymbol MakeBarcode(BarcodeKind kind, std::string_view text);

// Draws the symbol with its top left at (x, y), in points, a module `module` points wide.
void DrawBarcode(cairo_t* cr, const BarcodeSymbol& symbol, double x, double y, double module);

}  // namespace labeldesk
