// The label's code as a barcode symbol, made by libzint: nothing here encodes a symbology of its
// own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_barcode.h"

namespace labeldesk {

// A symbol whose bars all stand on whole modules, as a bitmap of a pixel a module in cairo's A1
// form (a QR code's in about 200 bytes).
struct ModuleBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Words;  // each row's pixels, (Width + 31) / 32 words a row

    bool Empty() const { return Words.empty(); }
    bool operator==(const ModuleBitmap&) const = default;
};

// A symbol in modules, its quiet zones and its text included, from its top left.
struct BarcodeSymbol {
    struct Bar {
        double X, Y, Width, Height;
        // Ultracode's colours, as libzint numbers them (1 cyan, 2 blue, 3 magenta, 4 red,
        // 5 yellow, 6 green, 7 black); every other symbology's bars are black (Ink).
        int Colour = Ink;
    };
    static constexpr int Ink = -1;
    // DotCode's dots and MaxiCode's hexagons, by their centres and their diameters across.
    struct Spot {
        double X, Y, Diameter;
        int Rotation;  // a hexagon's, in degrees
    };
    // The human-readable text: its baseline's point, its size in modules, and where the point is
    // on it (0 its centre, 1 its start, 2 its end).
    struct Text {
        double X, Y, Size;
        int Align;
        std::string Characters;
    };
    std::vector<Bar> Bars;
    std::vector<Spot> Dots;
    std::vector<Spot> Hexagons;
    std::vector<Text> Texts;
    double Across = 0;
    double Down = 0;
    // Every bar stands on whole modules, so the bars can be drawn as a bitmap of one pixel a
    // module (a matrix code's hundreds of squares as one small image).
    bool OnModuleGrid = true;
    // A matrix code's modules as BarcodeMaker makes them, in place of its Bars.
    ModuleBitmap Modules;
    std::string Failure;  // why zint made no symbol, or ""
};

// The symbol of `text` (BarcodeText) in the kind's form: a linear code's bars LinearBarHeight
// tall, with the text below them where `withText` and the symbology prints one; QR at error
// correction M, a square Data Matrix; the code as bytes, marked as UTF-8 beyond ASCII where the
// symbology can say so. `shapes` false makes the symbol's size alone, its Bars, Dots, Hexagons and
// Texts left empty: the cheap check of a code before anything is drawn.
BarcodeSymbol MakeBarcode(BarcodeKind kind, std::string_view text, bool withText = true,
                          bool shapes = true);

// The codes of a print measured, as its check of every code before anything is drawn measures
// them: made only as far as their size needs, a symbology that chooses its mask by trying each
// given one at once (which leaves the symbol's size as it is), and a symbol without text as big
// as the one measured before it with as many modules across and down.
class BarcodeSizer {
  public:
    BarcodeSizer(BarcodeKind kind, bool withText) : Kind(kind), WithText(withText) {}
    // The size and Failure of MakeBarcode(kind, text, withText, false).
    BarcodeSymbol Measure(std::string_view text);

  private:
    BarcodeKind Kind;
    bool WithText;
    struct Size {
        int Columns, Rows;
        double Across, Down;
    };
    std::vector<Size> Sizes;  // a print's symbols come in a few sizes
};

// The symbol's bitmap: its Modules, or its Bars where they all stand on whole modules and it has
// no text, else an empty one.
ModuleBitmap BitmapOf(const BarcodeSymbol& symbol);

// The symbols of a print's labels as they are drawn, each as MakeBarcode(kind, text, withText)
// makes it, but a matrix code's bitmap (Modules) built straight from the modules libzint encoded,
// without its drawing as shapes: once a symbol of a size has been drawn by libzint and its bitmap
// found to be those modules inside its quiet zones, the symbols of that size are made that way.
// Each maker is used by one thread at a time (libzint keeps no state between symbols).
class BarcodeMaker {
  public:
    BarcodeMaker(BarcodeKind kind, bool withText) : Kind(kind), WithText(withText) {}
    BarcodeSymbol Make(std::string_view text);

  private:
    BarcodeKind Kind;
    bool WithText;
    struct Size {
        int Columns, Rows;
        double Across, Down;
        bool FromModules;  // drawn straight from the encoded modules
    };
    std::vector<Size> Sizes;
};

// The libzint symbology each kind is drawn as.
int SymbologyOf(BarcodeKind kind);

}  // namespace labeldesk
