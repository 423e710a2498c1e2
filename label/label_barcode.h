// The label's code drawn as a barcode on sheet and roll labels: which symbology, what of the code
// it carries, and how much of the label its symbol takes. The symbol itself is made and drawn in
// labeldesk-sheet; the form knows only the room, so that it refuses a label too small at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"

namespace labeldesk {

// Every symbology libzint draws of a label's code alone (its composite symbols, which need a
// second message, and FIM's four fixed marks aside), by the names --barcode takes.
enum class BarcodeKind {
    None,
    Code128,
    Gs1_128,
    Ean13,
    Ean8,
    Ean14,
    Upca,
    Upce,
    Isbn,
    Code39,
    Code39Extended,
    Code93,
    Code11,
    Codabar,
    Itf14,
    InterleavedTwoOfFive,
    TwoOfFiveStandard,
    TwoOfFiveIata,
    TwoOfFiveIndustrial,
    TwoOfFiveDatalogic,
    Msi,
    Plessey,
    Telepen,
    TelepenNumeric,
    Logmars,
    Pzn,
    Code32,
    Vin,
    Sscc18,
    Leitcode,
    Identcode,
    Databar,
    DatabarLimited,
    DatabarExpanded,
    Channel,
    Pharmacode,
    PharmacodeTwo,
    Bc412,
    Dpd,
    Hibc128,
    Hibc39,
    Postnet,
    Planet,
    UspsImail,
    Rm4scc,
    Kix,
    Auspost,
    Japanpost,
    Koreapost,
    Mailmark,
    Cepnet,
    Daft,
    Flattermarken,
    Pdf417,
    Pdf417Compact,
    Micropdf417,
    Code16k,
    Code49,
    CodablockF,
    DatabarStacked,
    DatabarStackedOmni,
    DatabarExpandedStacked,
    HibcPdf417,
    HibcMicropdf417,
    HibcCodablockF,
    Qr,
    Microqr,
    Rmqr,
    Upnqr,
    DataMatrix,
    Aztec,
    AztecRune,
    Hanxin,
    Gridmatrix,
    Codeone,
    Dotcode,
    Maxicode,
    Ultracode,
    HibcDatamatrix,
    HibcQr,
    HibcAztec
};

// How a symbol is laid on a label: a linear code's bars, or a stacked code's rows of them, below
// the lines; a matrix code beside them, at the label's right.
enum class BarcodeShape { Linear, Stacked, Matrix };

// The printer's dot the module sizes are counted in: 300 dpi, the coarsest label printer's, so a
// module is a whole number of dots there and on every printer of a multiple of it.
constexpr double DotMillimetres = 25.4 / 300;

// How each symbology is drawn. Sizes are in millimetres. The room the form keeps at start is
// judged for the longest code a data file holds, 15 characters of the widest the symbology
// carries (Code 128: printable ASCII; the matrix codes: the code as UTF-8, at most 4 bytes a
// character, marked as UTF-8 where it is more than ASCII; a code of fixed length as it is), so
// that no label the form prints needs more than the label was judged to hold; labeldesk-sheet
// sizes the room by the longest symbol it actually draws (BarcodeRoom).
struct BarcodeForm {
    BarcodeKind Kind;
    const char* Name;  // as LABELDESK_SHEET_BARCODE and --barcode take it
    double Module;     // the narrowest bar, or a matrix code's square
    // The longest code's symbol with its quiet zones, in modules: across the label, and down it
    // (for a linear code, what reaches beyond its LinearBarHeight of bars: a retail code's guard
    // bars, ITF-14's bearer bars, a postal code's own height).
    int LongestAcross;
    int LongestDown;
    // A matrix code stands beside the lines, at the label's right; the others below them.
    bool BesideTheLines;
    BarcodeShape Shape;
    // How much taller a linear code's text below its bars makes its symbol, in modules (0 where
    // the symbology prints none). The bars give it that much of their height, so that a label
    // holds a code with its text as it holds it without.
    int TextModules;
};

constexpr BarcodeForm Form(BarcodeKind kind, const char* name, int dots, BarcodeShape shape,
                           int across, int down, int text = 10) {
    return {kind,
            name,
            dots * DotMillimetres,
            across,
            down,
            shape == BarcodeShape::Matrix,
            shape,
            shape == BarcodeShape::Linear ? text : 0};
}

// Linear and stacked codes: 3 dots (0.254 mm) a module, the smallest X-dimension a handheld
// scanner reads well; the retail codes (EAN, UPC, ISBN) 4 dots (0.339 mm), their nominal size.
// Code 128's 15 characters of code set B are 200 modules with start, check and stop, and 10 of
// quiet zone each side. The matrix codes 5 dots (0.423 mm) a module, which a phone reads from a
// hand's breadth and which leaves a 62 mm roll room for the lines at 6 points beside the longest
// QR; 60 bytes and the UTF-8 designator (ECI 26) take QR version 4 at error correction M (33
// modules and 4 quiet each side) and Data Matrix 36 x 36 (and 1 quiet each side). The others'
// longest symbols are libzint's own for their widest 15-character codes.
constexpr BarcodeForm BarcodeForms[] = {
    Form(BarcodeKind::None, "none", 0, BarcodeShape::Linear, 0, 0),
    Form(BarcodeKind::Code128, "code128", 3, BarcodeShape::Linear, 220, 0),
    Form(BarcodeKind::Gs1_128, "gs1-128", 3, BarcodeShape::Linear, 253, 0),
    Form(BarcodeKind::Ean13, "ean13", 4, BarcodeShape::Linear, 113, 5, 4),
    Form(BarcodeKind::Ean8, "ean8", 4, BarcodeShape::Linear, 113, 5, 4),
    Form(BarcodeKind::Ean14, "ean14", 3, BarcodeShape::Linear, 154, 0),
    Form(BarcodeKind::Upca, "upca", 4, BarcodeShape::Linear, 113, 5, 4),
    Form(BarcodeKind::Upce, "upce", 4, BarcodeShape::Linear, 67, 5, 4),
    Form(BarcodeKind::Isbn, "isbn", 4, BarcodeShape::Linear, 113, 5, 4),
    Form(BarcodeKind::Code39, "code39", 3, BarcodeShape::Linear, 240, 0),
    Form(BarcodeKind::Code39Extended, "code39-extended", 3, BarcodeShape::Linear, 500, 0),
    Form(BarcodeKind::Code93, "code93", 3, BarcodeShape::Linear, 372, 0),
    Form(BarcodeKind::Code11, "code11", 3, BarcodeShape::Linear, 278, 0),
    Form(BarcodeKind::Codabar, "codabar", 3, BarcodeShape::Linear, 172, 0),
    Form(BarcodeKind::Itf14, "itf14", 3, BarcodeShape::Linear, 165, 10),
    Form(BarcodeKind::InterleavedTwoOfFive, "interleaved2of5", 3, BarcodeShape::Linear, 299, 0),
    Form(BarcodeKind::TwoOfFiveStandard, "2of5-standard", 3, BarcodeShape::Linear, 327, 0),
    Form(BarcodeKind::TwoOfFiveIata, "2of5-iata", 3, BarcodeShape::Linear, 435, 0),
    Form(BarcodeKind::TwoOfFiveIndustrial, "2of5-industrial", 3, BarcodeShape::Linear, 445, 0),
    Form(BarcodeKind::TwoOfFiveDatalogic, "2of5-datalogic", 3, BarcodeShape::Linear, 319, 0),
    Form(BarcodeKind::Msi, "msi", 3, BarcodeShape::Linear, 379, 0),
    Form(BarcodeKind::Plessey, "plessey", 3, BarcodeShape::Linear, 555, 0),
    Form(BarcodeKind::Telepen, "telepen", 3, BarcodeShape::Linear, 532, 0),
    Form(BarcodeKind::TelepenNumeric, "telepen-numeric", 3, BarcodeShape::Linear, 308, 0),
    Form(BarcodeKind::Logmars, "logmars", 3, BarcodeShape::Linear, 515, 0),
    Form(BarcodeKind::Pzn, "pzn", 3, BarcodeShape::Linear, 162, 0),
    Form(BarcodeKind::Code32, "code32", 3, BarcodeShape::Linear, 123, 0),
    Form(BarcodeKind::Vin, "vin", 3, BarcodeShape::Linear, 266, 0),
    Form(BarcodeKind::Sscc18, "sscc18", 3, BarcodeShape::Linear, 176, 0),
    Form(BarcodeKind::Leitcode, "leitcode", 3, BarcodeShape::Linear, 155, 0),
    Form(BarcodeKind::Identcode, "identcode", 3, BarcodeShape::Linear, 137, 0),
    Form(BarcodeKind::Databar, "databar", 3, BarcodeShape::Linear, 96, 0),
    Form(BarcodeKind::DatabarLimited, "databar-limited", 3, BarcodeShape::Linear, 79, 0),
    Form(BarcodeKind::DatabarExpanded, "databar-expanded", 3, BarcodeShape::Linear, 249, 0),
    Form(BarcodeKind::Channel, "channel", 3, BarcodeShape::Linear, 42, 0),
    Form(BarcodeKind::Pharmacode, "pharmacode", 3, BarcodeShape::Linear, 90, 0, 0),
    Form(BarcodeKind::PharmacodeTwo, "pharmacode-two", 3, BarcodeShape::Linear, 43, 0, 0),
    Form(BarcodeKind::Bc412, "bc412", 3, BarcodeShape::Linear, 242, 0),
    Form(BarcodeKind::Dpd, "dpd", 3, BarcodeShape::Linear, 236, 0),
    Form(BarcodeKind::Hibc128, "hibc-128", 3, BarcodeShape::Linear, 264, 0),
    Form(BarcodeKind::Hibc39, "hibc-39", 3, BarcodeShape::Linear, 547, 0),
    Form(BarcodeKind::Postnet, "postnet", 3, BarcodeShape::Linear, 313, 4, 0),
    Form(BarcodeKind::Planet, "planet", 3, BarcodeShape::Linear, 313, 4, 0),
    Form(BarcodeKind::UspsImail, "usps-imail", 3, BarcodeShape::Linear, 139, 7, 0),
    Form(BarcodeKind::Rm4scc, "rm4scc", 3, BarcodeShape::Linear, 250, 7, 0),
    Form(BarcodeKind::Kix, "kix", 3, BarcodeShape::Linear, 142, 7, 0),
    Form(BarcodeKind::Auspost, "auspost", 3, BarcodeShape::Linear, 123, 7, 0),
    Form(BarcodeKind::Japanpost, "japanpost", 3, BarcodeShape::Linear, 140, 7, 0),
    Form(BarcodeKind::Koreapost, "koreapost", 3, BarcodeShape::Linear, 188, 0),
    Form(BarcodeKind::Mailmark, "mailmark", 3, BarcodeShape::Linear, 162, 7, 0),
    Form(BarcodeKind::Cepnet, "cepnet", 3, BarcodeShape::Linear, 323, 4, 0),
    Form(BarcodeKind::Daft, "daft", 3, BarcodeShape::Linear, 29, 0, 0),
    Form(BarcodeKind::Flattermarken, "flattermarken", 3, BarcodeShape::Linear, 261, 0, 0),
    Form(BarcodeKind::Pdf417, "pdf417", 3, BarcodeShape::Stacked, 158, 46),
    Form(BarcodeKind::Pdf417Compact, "pdf417-compact", 3, BarcodeShape::Stacked, 124, 46),
    Form(BarcodeKind::Micropdf417, "micropdf417", 3, BarcodeShape::Stacked, 101, 42),
    Form(BarcodeKind::Code16k, "code16k", 3, BarcodeShape::Stacked, 81, 62),
    Form(BarcodeKind::Code49, "code49", 3, BarcodeShape::Stacked, 81, 52),
    Form(BarcodeKind::CodablockF, "codablock-f", 3, BarcodeShape::Stacked, 187, 162),
    Form(BarcodeKind::DatabarStacked, "databar-stacked", 3, BarcodeShape::Stacked, 50, 13),
    Form(BarcodeKind::DatabarStackedOmni, "databar-stacked-omni", 3, BarcodeShape::Stacked, 50, 69),
    Form(BarcodeKind::DatabarExpandedStacked, "databar-expanded-stacked", 3, BarcodeShape::Stacked,
         102, 108),
    Form(BarcodeKind::HibcPdf417, "hibc-pdf417", 3, BarcodeShape::Stacked, 124, 34),
    Form(BarcodeKind::HibcMicropdf417, "hibc-micropdf417", 3, BarcodeShape::Stacked, 101, 58),
    Form(BarcodeKind::HibcCodablockF, "hibc-codablock-f", 3, BarcodeShape::Stacked, 132, 62),
    Form(BarcodeKind::Qr, "qr", 5, BarcodeShape::Matrix, 41, 41),
    Form(BarcodeKind::Microqr, "microqr", 5, BarcodeShape::Matrix, 21, 21),
    Form(BarcodeKind::Rmqr, "rmqr", 5, BarcodeShape::Matrix, 81, 19),
    Form(BarcodeKind::Upnqr, "upnqr", 5, BarcodeShape::Matrix, 85, 85),
    Form(BarcodeKind::DataMatrix, "datamatrix", 5, BarcodeShape::Matrix, 38, 38),
    Form(BarcodeKind::Aztec, "aztec", 5, BarcodeShape::Matrix, 37, 37),
    Form(BarcodeKind::AztecRune, "aztec-rune", 5, BarcodeShape::Matrix, 11, 11),
    Form(BarcodeKind::Hanxin, "hanxin", 5, BarcodeShape::Matrix, 39, 39),
    Form(BarcodeKind::Gridmatrix, "gridmatrix", 5, BarcodeShape::Matrix, 66, 66),
    Form(BarcodeKind::Codeone, "codeone", 5, BarcodeShape::Matrix, 42, 40),
    Form(BarcodeKind::Dotcode, "dotcode", 5, BarcodeShape::Matrix, 61, 44),
    Form(BarcodeKind::Maxicode, "maxicode", 5, BarcodeShape::Matrix, 32, 31),
    Form(BarcodeKind::Ultracode, "ultracode", 5, BarcodeShape::Matrix, 35, 21),
    Form(BarcodeKind::HibcDatamatrix, "hibc-datamatrix", 5, BarcodeShape::Matrix, 34, 20),
    Form(BarcodeKind::HibcQr, "hibc-qr", 5, BarcodeShape::Matrix, 29, 29),
    Form(BarcodeKind::HibcAztec, "hibc-aztec", 5, BarcodeShape::Matrix, 19, 19),
};

// A linear code's bars: 15 % of Code 128's longest code's bars (200 modules), so a scanner swept
// a little askew still crosses every bar.
constexpr double LinearBarHeight = 0.15 * 200 * 3 * DotMillimetres;
// Between the lines and a linear code's bars, which have no quiet zone above them; a matrix
// code's own quiet zone keeps it from the lines.
constexpr double LinearGap = 1.0;
// The most characters a data file's code holds, and the most UTF-8 bytes each of them takes.
constexpr int LongestCodeCharacters = 15;
constexpr int LongestCharacterBytes = 4;

const BarcodeForm& FormOf(BarcodeKind kind);

// A symbology's name, as BarcodeForms has it; "" is none. Refused with a sentence naming a few of
// them and where the rest are listed.
struct BarcodeChoice {
    std::optional<BarcodeKind> Kind;
    std::string Refusal;
};
BarcodeChoice ParseBarcode(std::string_view text);
// Every name, comma-separated, for the help and the manual.
std::string BarcodeNames();

// The room the print's symbols take on each label, quiet zones (and a linear code's text)
// included, in millimetres: along the label's lines and down it.
struct BarcodeRoom {
    double Along = 0;
    double Down = 0;
};
// The room of the longest code a data file holds (LongestAcross, LongestDown), a linear code's
// text below its bars or not: what the form keeps before any code is known.
BarcodeRoom LongestRoom(BarcodeKind kind);
// The room of the smallest symbol any code makes in the kind's symbology (a code of one
// character, or of the fewest it takes): what a layout is judged by before the codes are known.
// Written by label/barcode_smallest.cpp.
BarcodeRoom SmallestRoom(BarcodeKind kind);
// How tall a linear code's bars are drawn, in its modules: LinearBarHeight, less the height of
// its text below them where it has one (`withText`).
double LinearBarModules(BarcodeKind kind, bool withText);
// The room of symbols `across` x `down` modules (their own sizes, as libzint makes them), a linear
// code's down counted from its bars' top, its text included.
BarcodeRoom RoomOfModules(BarcodeKind kind, double across, double down);

// Whether linear codes carry their code as text below the bars ("below", the default) or not
// ("none"). Nothing where the text is neither; "" is below.
std::optional<bool> ParseBarcodeText(std::string_view text);
std::string_view BarcodeTextName(bool below);

// A field's bytes as the UTF-8 text that is drawn: code page 437 bytes by their glyphs; in UTF-8 a
// byte that is no part of a character as U+FFFD.
std::string DrawnUtf8(std::string_view field, TextEncoding encoding);

// What of a code the symbol carries: the code without its trailing blanks, as DrawnUtf8 gives it.
// Empty for a blank code, which gets no symbol.
std::string BarcodeText(std::string_view code, TextEncoding encoding);

// What a symbology cannot carry, as far as it is told without drawing the symbol: Code 128 is
// drawn of printable ASCII only (beyond it, each character takes twice the bars and many scanners
// read it as another); the retail codes take their digits alone, as many as they hold. The
// sentence that refuses the code, or "" (libzint says the rest as it makes the symbol).
std::string BarcodeRefusal(BarcodeKind kind, std::string_view text);

constexpr const char* SheetBarcodeVariable = "LABELDESK_SHEET_BARCODE";
constexpr const char* SheetBarcodeTextVariable = "LABELDESK_SHEET_BARCODE_TEXT";

}  // namespace labeldesk
