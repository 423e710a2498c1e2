// The label's code as a barcode symbol, made by libzint: nothing here encodes a symbology of its
// own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "label/label_barcode.h"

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

}  // namespace labeldesk
