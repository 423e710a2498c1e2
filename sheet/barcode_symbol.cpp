/*
 * Turns a code's text into a symbol measured in modules, with libzint doing the encoding. Each way
 * in starts with Encode, which sets the options and runs the encoder; Drawn then has zint lay the
 * result out as shapes, and TakeShapes copies them out before the zint symbol is freed. The sizer
 * and the maker each remember the sizes they have met, so that a later symbol without text can
 * skip the layout. Failures travel as text in the result, and a symbol whose Failure is set has no
 * size to use.
 */
#include "sheet/barcode_symbol.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace labeldesk {

namespace {

// Lets unique_ptr free the symbol with everything zint hung on it, its vector included, on each
// early return.
struct DeleteSymbol {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// libzint's message without its "Error 123: " before it.
std::string ZintSays(const char* errtxt) {
    std::string said = errtxt;
    // Only a message with such a start is cut, and only to its first ": "; any other passes whole,
    // even with a colon in it.
    if (said.starts_with("Error ") || said.starts_with("Warning ")) {
        const std::size_t colon = said.find(": ");
        if (colon != std::string::npos) said.erase(0, colon + 2);
    }
    return said;
}

// The codes that must be given as GS1 data, application identifiers in brackets.
bool TakesGs1(BarcodeKind kind) {
    // Encode puts the kinds named here into GS1_MODE and the rest into DATA_MODE.
    return kind == BarcodeKind::Gs1_128 || kind == BarcodeKind::DatabarExpanded ||
           kind == BarcodeKind::DatabarExpandedStacked;
}

// Zint's lengths are floats, so 12.00003 counts as whole and 12.5 does not.
bool Whole(double value) { return std::abs(value - std::round(value)) < 1e-4; }

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a case. None, or a value outside the list, reaches the return at the end and becomes
// Code 128.
int SymbologyOf(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::None:
            break;
        case BarcodeKind::Code128:
            return BARCODE_CODE128;
        case BarcodeKind::Gs1_128:
            return BARCODE_GS1_128;
        case BarcodeKind::Ean13:
            return BARCODE_EANX;
        case BarcodeKind::Ean8:
            // The same symbology as Ean13: zint picks the EAN form by the number of digits.
            return BARCODE_EANX;
        case BarcodeKind::Ean14:
            return BARCODE_EAN14;
        case BarcodeKind::Upca:
            return BARCODE_UPCA;
        case BarcodeKind::Upce:
            return BARCODE_UPCE;
        case BarcodeKind::Isbn:
            return BARCODE_ISBNX;
        case BarcodeKind::Code39:
            return BARCODE_CODE39;
        case BarcodeKind::Code39Extended:
            return BARCODE_EXCODE39;
        case BarcodeKind::Code93:
            return BARCODE_CODE93;
        case BarcodeKind::Code11:
            return BARCODE_CODE11;
        case BarcodeKind::Codabar:
            return BARCODE_CODABAR;
        case BarcodeKind::Itf14:
            return BARCODE_ITF14;
        case BarcodeKind::InterleavedTwoOfFive:
            return BARCODE_C25INTER;
        case BarcodeKind::TwoOfFiveStandard:
            return BARCODE_C25STANDARD;
        case BarcodeKind::TwoOfFiveIata:
            return BARCODE_C25IATA;
        case BarcodeKind::TwoOfFiveIndustrial:
            return BARCODE_C25IND;
        case BarcodeKind::TwoOfFiveDatalogic:
            return BARCODE_C25LOGIC;
        case BarcodeKind::Msi:
            return BARCODE_MSI_PLESSEY;
        case BarcodeKind::Plessey:
            return BARCODE_PLESSEY;
        case BarcodeKind::Telepen:
            return BARCODE_TELEPEN;
        case BarcodeKind::TelepenNumeric:
            return BARCODE_TELEPEN_NUM;
        case BarcodeKind::Logmars:
            return BARCODE_LOGMARS;
        case BarcodeKind::Pzn:
            return BARCODE_PZN;
        case BarcodeKind::Code32:
            return BARCODE_CODE32;
        case BarcodeKind::Vin:
            return BARCODE_VIN;
        case BarcodeKind::Sscc18:
            return BARCODE_NVE18;
        case BarcodeKind::Leitcode:
            return BARCODE_DPLEIT;
        case BarcodeKind::Identcode:
            return BARCODE_DPIDENT;
        case BarcodeKind::Databar:
            return BARCODE_DBAR_OMN;
        case BarcodeKind::DatabarLimited:
            return BARCODE_DBAR_LTD;
        case BarcodeKind::DatabarExpanded:
            return BARCODE_DBAR_EXP;
        case BarcodeKind::Channel:
            return BARCODE_CHANNEL;
        case BarcodeKind::Pharmacode:
            return BARCODE_PHARMA;
        case BarcodeKind::PharmacodeTwo:
            return BARCODE_PHARMA_TWO;
        case BarcodeKind::Bc412:
            return BARCODE_BC412;
        case BarcodeKind::Dpd:
            return BARCODE_DPD;
        case BarcodeKind::Hibc128:
            return BARCODE_HIBC_128;
        case BarcodeKind::Hibc39:
            return BARCODE_HIBC_39;
        case BarcodeKind::Postnet:
            return BARCODE_POSTNET;
        case BarcodeKind::Planet:
            return BARCODE_PLANET;
        case BarcodeKind::UspsImail:
            return BARCODE_USPS_IMAIL;
        case BarcodeKind::Rm4scc:
            return BARCODE_RM4SCC;
        case BarcodeKind::Kix:
            return BARCODE_KIX;
        case BarcodeKind::Auspost:
            return BARCODE_AUSPOST;
        case BarcodeKind::Japanpost:
            return BARCODE_JAPANPOST;
        case BarcodeKind::Koreapost:
            return BARCODE_KOREAPOST;
        case BarcodeKind::Mailmark:
            return BARCODE_MAILMARK;
        case BarcodeKind::Cepnet:
            return BARCODE_CEPNET;
        case BarcodeKind::Daft:
            return BARCODE_DAFT;
        case BarcodeKind::Flattermarken:
            return BARCODE_FLAT;
        case BarcodeKind::Pdf417:
            return BARCODE_PDF417;
        case BarcodeKind::Pdf417Compact:
            return BARCODE_PDF417COMP;
        case BarcodeKind::Micropdf417:
            return BARCODE_MICROPDF417;
        case BarcodeKind::Code16k:
            return BARCODE_CODE16K;
        case BarcodeKind::Code49:
            return BARCODE_CODE49;
        case BarcodeKind::CodablockF:
            return BARCODE_CODABLOCKF;
        case BarcodeKind::DatabarStacked:
            return BARCODE_DBAR_STK;
        case BarcodeKind::DatabarStackedOmni:
            return BARCODE_DBAR_OMNSTK;
        case BarcodeKind::DatabarExpandedStacked:
            return BARCODE_DBAR_EXPSTK;
        case BarcodeKind::HibcPdf417:
            return BARCODE_HIBC_PDF;
        case BarcodeKind::HibcMicropdf417:
            return BARCODE_HIBC_MICPDF;
        case BarcodeKind::HibcCodablockF:
            return BARCODE_HIBC_BLOCKF;
        case BarcodeKind::Qr:
            return BARCODE_QRCODE;
        case BarcodeKind::Microqr:
            return BARCODE_MICROQR;
        case BarcodeKind::Rmqr:
            return BARCODE_RMQR;
        case BarcodeKind::Upnqr:
            return BARCODE_UPNQR;
        case BarcodeKind::DataMatrix:
            return BARCODE_DATAMATRIX;
        case BarcodeKind::Aztec:
            return BARCODE_AZTEC;
        case BarcodeKind::AztecRune:
            return BARCODE_AZRUNE;
        case BarcodeKind::Hanxin:
            return BARCODE_HANXIN;
        case BarcodeKind::Gridmatrix:
            return BARCODE_GRIDMATRIX;
        case BarcodeKind::Codeone:
            return BARCODE_CODEONE;
        case BarcodeKind::Dotcode:
            return BARCODE_DOTCODE;
        case BarcodeKind::Maxicode:
            return BARCODE_MAXICODE;
        case BarcodeKind::Ultracode:
            return BARCODE_ULTRA;
        case BarcodeKind::HibcDatamatrix:
            return BARCODE_HIBC_DM;
        case BarcodeKind::HibcQr:
            return BARCODE_HIBC_QR;
        case BarcodeKind::HibcAztec:
            return BARCODE_HIBC_AZTEC;
    }
    return BARCODE_CODE128;
}

namespace {

using OwnedSymbol = std::unique_ptr<zint_symbol, DeleteSymbol>;

// The code encoded as the kind draws it, into `symbol`; with `quick`, its mask (where the
// symbology has one to choose) the first, not the best of those it would try. Gives "" or why
// zint made no symbol.
std::string Encode(BarcodeKind kind, std::string_view text, bool withText, bool quick,
                   OwnedSymbol& symbol) {
    // A fresh symbol for each code, so no option or message of an earlier one carries over.
    symbol.reset(ZBarcode_Create());
    if (!symbol) return "cannot make a barcode: out of memory";
    const BarcodeForm& form = FormOf(kind);
    const int symbology = SymbologyOf(kind);
    symbol->symbology = symbology;
    // The code's bytes as they are (UTF-8): a reader gets them back unchanged, with no character
    // set of zint's choosing in between.
    symbol->input_mode = TakesGs1(kind) ? GS1_MODE : DATA_MODE;
    // Callers read show_hrt back to learn whether the symbol is bare: a kind that is not linear is
    // bare even when text was asked for.
    symbol->show_hrt = withText && form.Shape == BarcodeShape::Linear ? 1 : 0;
    // The quiet zones become part of the drawn width and height, which Across and Down are taken
    // from and EncodedModules centres the modules in.
    symbol->output_options = BARCODE_QUIET_ZONES;
    // Half of zint's vector scale: one unit a module.
    symbol->scale = 0.5f;
    // Only linear kinds get a height from here; the others keep the row heights zint gives them.
    // The height is asked for with show_hrt, after the line above has settled it.
    if (form.Shape == BarcodeShape::Linear)
        symbol->height = static_cast<float>(LinearBarModules(kind, symbol->show_hrt == 1));
    if (kind == BarcodeKind::Qr) symbol->option_1 = 2;  // M: a scuffed label still reads
    // A code beyond ASCII says it is UTF-8 (ECI 26), where the symbology can: without it a reader
    // guesses, and takes a short "café" for Shift JIS.
    if (ZBarcode_Cap(symbology, ZINT_CAP_ECI) & ZINT_CAP_ECI)
        for (char byte : text)
            if (static_cast<unsigned char>(byte) >= 0x80) symbol->eci = 26;
    // Keeps zint from choosing one of the rectangular sizes.
    if (kind == BarcodeKind::DataMatrix) symbol->option_3 = DM_SQUARE;
    // The mask is chosen after the symbol's version, by scoring every mask on the whole symbol:
    // most of a QR code's making, and nothing its size depends on.
    if (quick && (ZBarcode_Cap(symbology, ZINT_CAP_MASK) & ZINT_CAP_MASK))
        symbol->option_3 |= 1 << 8;
    // The length goes along because a string_view need not end in a NUL.
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    // Results below ZINT_ERROR are warnings: the symbol is made and can be used, so they are not
    // reported.
    if (encoded >= ZINT_ERROR)
        return "the code \"" + std::string(text) + "\" cannot be drawn as " +
               std::string(form.Name) + ": " + ZintSays(symbol->errtxt);
    return {};
}

// Whether zint drew the encoded symbol as shapes; else fills in the failure.
bool Drawn(BarcodeKind kind, std::string_view text, zint_symbol* symbol, std::string& failure) {
    // Needs a symbol that Encode has filled. The vector belongs to that symbol and goes when it is
    // freed, so its size and shapes must be read while the symbol lives.
    if (ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector) return true;
    failure = "the code \"" + std::string(text) + "\" cannot be drawn as " +
              std::string(FormOf(kind).Name) + ": " + ZintSays(symbol->errtxt);
    return false;
}

// The shapes zint drew the symbol as (Drawn), into `made`.
void TakeShapes(const zint_vector& vector, BarcodeSymbol& made) {
    // Ultracode's white squares are the label's own white.
    constexpr int White = 8;
    // Zint keeps its shapes in linked lists; the values are copied, so `made` holds nothing of the
    // symbol's.
    for (const zint_vector_rect* bar = vector.rectangles; bar; bar = bar->next) {
        // Skipped before the grid test below, so a white square has no say in OnModuleGrid.
        if (bar->colour == White) continue;
        made.Bars.push_back({bar->x, bar->y, bar->width, bar->height, bar->colour});
        // One bar that fails settles it for the whole symbol. A coloured bar fails even on whole
        // modules, since a bitmap has one bit a pixel and no room for a colour; so does an ink bar
        // 1.5 modules wide.
        made.OnModuleGrid = made.OnModuleGrid && bar->colour == BarcodeSymbol::Ink;
        made.OnModuleGrid = made.OnModuleGrid && Whole(bar->x) && Whole(bar->y) &&
                            Whole(bar->width) && Whole(bar->height);
    }
    // Colour 0 is the foreground; a circle of another colour stands for background and leaves no
    // ink.
    for (const zint_vector_circle* dot = vector.circles; dot; dot = dot->next)
        if (dot->colour == 0) made.Dots.push_back({dot->x, dot->y, dot->diameter, 0});
    for (const zint_vector_hexagon* hexagon = vector.hexagons; hexagon; hexagon = hexagon->next)
        made.Hexagons.push_back({hexagon->x, hexagon->y, hexagon->diameter, hexagon->rotation});
    // Zint numbers halign as Text::Align does (0 centre, 1 start, 2 end), so it is taken over as
    // it is.
    for (const zint_vector_string* string = vector.strings; string; string = string->next)
        made.Texts.push_back({string->x, string->y, string->fsize, string->halign,
                              std::string(reinterpret_cast<const char*>(string->text))});
}

}  // namespace

// Encoding alone gives the modules across and down, and for one kind without text these fix the
// drawn size. The first QR code of 25 by 25 modules is laid out and found to be 33 by 33 with its
// quiet zones of 4; the next of 25 by 25 gets that from Sizes. A symbol with text is laid out
// every time, as its text can change its size.
BarcodeSymbol BarcodeSizer::Measure(std::string_view text) {
    BarcodeSymbol made;
    OwnedSymbol symbol;
    made.Failure = Encode(Kind, text, WithText, true, symbol);
    if (!made.Failure.empty()) return made;
    // Without text, a symbol's drawing is its modules' alone.
    const bool bare = symbol->show_hrt == 0;
    if (bare)
        for (const Size& size : Sizes)
            if (size.Columns == symbol->width && size.Rows == symbol->rows) {
                made.Across = size.Across;
                made.Down = size.Down;
                return made;
            }
    // A failure here leaves Across and Down at 0 and adds nothing to Sizes.
    if (!Drawn(Kind, text, symbol.get(), made.Failure)) return made;
    made.Across = symbol->vector->width;
    made.Down = symbol->vector->height;
    // The search above found no such size, so none is listed twice.
    if (bare) Sizes.push_back({symbol->width, symbol->rows, made.Across, made.Down});
    return made;
}

// Keeps no sizes between calls, and lets zint choose the mask properly, so the shapes are those to
// be printed.
BarcodeSymbol MakeBarcode(BarcodeKind kind, std::string_view text, bool withText, bool shapes) {
    BarcodeSymbol made;
    OwnedSymbol symbol;
    made.Failure = Encode(kind, text, withText, false, symbol);
    // The order matters: after a failed Encode the symbol may be null, and Drawn would read it.
    if (!made.Failure.empty() || !Drawn(kind, text, symbol.get(), made.Failure)) return made;
    made.Across = symbol->vector->width;
    made.Down = symbol->vector->height;
    if (shapes) TakeShapes(*symbol->vector, made);
    return made;
}

namespace {

// A1 packs a row's pixels into 32-bit words, the first pixel in the word's lowest bit on a
// little-endian machine and in its highest on a big-endian one.
void SetPixel(ModuleBitmap& bitmap, int row, int column) {
    // In a bitmap 33 wide a row is 2 words, so row 2, column 32 is bit 0 of word 5, counting both
    // from 0. Pixels are only ever set, so the words must start at zero and bars may overlap.
    // Nothing here checks the range: the caller keeps row and column inside the bitmap.
    const int bit = column % 32;
    bitmap.Words[static_cast<std::size_t>(row * ((bitmap.Width + 31) / 32) + column / 32)] |=
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? (std::uint32_t{1} << bit)
                                                  : (std::uint32_t{0x80000000} >> bit);
}

// The sizes are rounded because zint's are floats: 33.00002 gives 33 pixels. The spare bits at the
// end of each row stay zero, which lets two bitmaps be compared word by word. A size of 0 gives no
// words, so the bitmap counts as empty.
ModuleBitmap BlankBitmap(double across, double down) {
    ModuleBitmap bitmap;
    bitmap.Width = static_cast<int>(std::lround(across));
    bitmap.Height = static_cast<int>(std::lround(down));
    bitmap.Words.assign(static_cast<std::size_t>((bitmap.Width + 31) / 32) *
                            static_cast<std::size_t>(bitmap.Height),
                        0);
    return bitmap;
}

// The encoded modules of `symbol`, a module a pixel (libzint packs eight modules to a byte of
// encoded_data, the first in its lowest bit), centred in a bitmap `across` by `down`: its quiet
// zones around it; empty where they do not fit.
ModuleBitmap EncodedModules(const zint_symbol& symbol, double across, double down) {
    ModuleBitmap bitmap = BlankBitmap(across, down);
    // For 25 modules in a width of 33, left is 4. An odd remainder leaves its extra pixel on the
    // right or at the bottom.
    const int left = (bitmap.Width - symbol.width) / 2;
    const int top = (bitmap.Height - symbol.rows) / 2;
    if (left < 0 || top < 0) return {};
    // Each encoded row becomes one row of pixels, whatever height zint would draw it at. Column 13
    // is bit 5 of byte 1.
    for (int row = 0; row < symbol.rows; ++row)
        for (int column = 0; column < symbol.width; ++column)
            if ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1)
                SetPixel(bitmap, top + row, left + column);
    return bitmap;
}

}  // namespace

ModuleBitmap BitmapOf(const BarcodeSymbol& symbol) {
    if (!symbol.Modules.Empty()) return symbol.Modules;
    // OnModuleGrid starts out true, so a symbol without bars, such as a failed one, has to be
    // turned away by the test for empty Bars. Dots, hexagons and text have no form in whole
    // pixels.
    if (!symbol.OnModuleGrid || symbol.Bars.empty() || !symbol.Dots.empty() ||
        !symbol.Hexagons.empty() || !symbol.Texts.empty())
        return {};
    ModuleBitmap bitmap = BlankBitmap(symbol.Across, symbol.Down);
    for (const BarcodeSymbol::Bar& bar : symbol.Bars) {
        const int left = static_cast<int>(std::lround(bar.X));
        const int top = static_cast<int>(std::lround(bar.Y));
        // A bar at 3 with a width of 2 fills columns 3 and 4, `right` being 5 and left out. The
        // clipping here and the max(0, ...) below keep SetPixel inside the words.
        const int right = std::min(bitmap.Width, left + static_cast<int>(std::lround(bar.Width)));
        const int bottom = std::min(bitmap.Height, top + static_cast<int>(std::lround(bar.Height)));
        for (int row = std::max(0, top); row < bottom; ++row)
            for (int column = std::max(0, left); column < right; ++column)
                SetPixel(bitmap, row, column);
    }
    return bitmap;
}

// Encodes in full, with the mask zint finds best, since these modules are the ones printed. Only
// the layout as shapes is saved, and only for a size that has passed the comparison at the end.
BarcodeSymbol BarcodeMaker::Make(std::string_view text) {
    BarcodeSymbol made;
    OwnedSymbol symbol;
    made.Failure = Encode(Kind, text, WithText, false, symbol);
    if (!made.Failure.empty()) return made;
    // Without text, a symbol's drawing is its modules' alone, the same for every symbol of a size.
    const bool bare = symbol->show_hrt == 0;
    const auto known = std::find_if(Sizes.begin(), Sizes.end(), [&](const Size& size) {
        return size.Columns == symbol->width && size.Rows == symbol->rows;
    });
    // A size listed with FromModules false falls through and is laid out by zint each time,
    // without being tested again.
    if (bare && known != Sizes.end() && known->FromModules) {
        made.Across = known->Across;
        made.Down = known->Down;
        // Bars stays empty on this path; BitmapOf and SymbolPainter::Draw both look at Modules
        // first.
        made.Modules = EncodedModules(*symbol, made.Across, made.Down);
        return made;
    }
    if (!Drawn(Kind, text, symbol.get(), made.Failure)) return made;
    made.Across = symbol->vector->width;
    made.Down = symbol->vector->height;
    TakeShapes(*symbol->vector, made);
    // The first bare symbol of a size decides for all later ones of that size. It is itself
    // returned with its Bars, which give the same bitmap when the test passes. `known` is not used
    // after the push_back, which may move the list and make it invalid.
    if (bare && known == Sizes.end()) {
        const ModuleBitmap drawn = BitmapOf(made);
        // The two bitmaps differ where rows are drawn taller than one module, as a linear code's
        // are. The test for an empty `drawn` is needed as well: for a symbol of dots or hexagons
        // both could be empty, and two empty bitmaps compare equal.
        Sizes.push_back(
            {symbol->width, symbol->rows, made.Across, made.Down,
             !drawn.Empty() && drawn == EncodedModules(*symbol, made.Across, made.Down)});
    }
    return made;
}

}  // namespace labeldesk
