// The label's code drawn as a barcode on sheet and roll labels: which symbology, what of the code
// it carries, and how much of the label its symbol takes. The symbol itself is made and drawn in
// labeldesk-sheet; the form knows only the room, so that it refuses a label too small at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"

namespace labeldesk {

enum class BarcodeKind { None, Code128, Qr, DataMatrix };

// The printer's dot the module sizes are counted in: 300 dpi, the coarsest label printer's, so a
// module is a whole number of dots there and on every printer of a multiple of it.
constexpr double DotMillimetres = 25.4 / 300;

// How each symbology is drawn. Sizes are in millimetres. The room is judged for the longest code,
// 15 characters of the widest the symbology carries (Code 128: printable ASCII; QR and Data
// Matrix: the code as UTF-8, at most 4 bytes a character, marked as UTF-8 where it is more than
// ASCII), so that no label of any print needs
// more than the label was judged to hold.
struct BarcodeForm {
    BarcodeKind Kind;
    const char* Name;  // as LABELDESK_SHEET_BARCODE and --barcode take it
    double Module;     // the narrowest bar, or a matrix code's square
    // The longest code's symbol with its quiet zones, in modules: across the label, and down it
    // (0 for Code 128, whose bars are LinearBarHeight tall).
    int LongestAcross;
    int LongestDown;
    // A matrix code stands beside the lines, at the label's right; Code 128 below them.
    bool BesideTheLines;
};

// Code 128: 3 dots (0.254 mm), the smallest X-dimension a handheld scanner reads well; 15
// characters of code set B are 200 modules with start, check and stop, and 10 of quiet zone each
// side. QR (error correction M) and Data Matrix (square): 5 dots (0.423 mm) a module, which a
// phone reads from a hand's breadth and which leaves a 62 mm roll room for the lines at 6
// points beside the longest QR; 60 bytes and the UTF-8 designator (ECI 26) take QR version 4 (33
// modules and 4 quiet each side) and Data Matrix 36 x 36 (and 1 quiet each side).
constexpr BarcodeForm BarcodeForms[] = {
    {BarcodeKind::None, "none", 0, 0, 0, false},
    {BarcodeKind::Code128, "code128", 3 * DotMillimetres, 220, 0, false},
    {BarcodeKind::Qr, "qr", 5 * DotMillimetres, 41, 41, true},
    {BarcodeKind::DataMatrix, "datamatrix", 5 * DotMillimetres, 38, 38, true},
};

// Code 128's bars: 15 % of the longest code's bars (200 modules), so a scanner swept a little
// askew still crosses every bar.
constexpr double LinearBarHeight = 0.15 * 200 * 3 * DotMillimetres;
// Between the lines and Code 128's bars, which have no quiet zone above them; a matrix code's own
// quiet zone keeps it from the lines.
constexpr double LinearGap = 1.0;
// The most characters a code holds, and the most UTF-8 bytes each of them takes.
constexpr int LongestCodeCharacters = 15;
constexpr int LongestCharacterBytes = 4;

const BarcodeForm& FormOf(BarcodeKind kind);

// "code128", "qr", "datamatrix" or "none"; "" is none. Refused with a sentence listing the four.
struct BarcodeChoice {
    std::optional<BarcodeKind> Kind;
    std::string Refusal;
};
BarcodeChoice ParseBarcode(std::string_view text);

// A field's bytes as the UTF-8 text that is drawn: code page 437 bytes by their glyphs; in UTF-8 a
// byte that is no part of a character as U+FFFD.
std::string DrawnUtf8(std::string_view field, TextEncoding encoding);

// What of a code the symbol carries: the code without its trailing blanks, as DrawnUtf8 gives it.
// Empty for a blank code, which gets no symbol.
std::string BarcodeText(std::string_view code, TextEncoding encoding);

// Code 128 is drawn of printable ASCII only: beyond it, each character takes twice the bars and
// many scanners read it as another. The sentence that refuses a code it cannot carry, or "".
std::string BarcodeRefusal(BarcodeKind kind, std::string_view text);

constexpr const char* SheetBarcodeVariable = "LABELDESK_SHEET_BARCODE";

}  // namespace labeldesk
