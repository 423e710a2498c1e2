#include "sheet/barcode_symbol.h"

#include <zint.h>

#include <memory>

namespace labeldesk {

namespace {

struct DeleteSymbol {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int SymbologyOf(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::Code128:
            return BARCODE_CODE128;
        case BarcodeKind::Qr:
            return BARCODE_QRCODE;
        case BarcodeKind::DataMatrix:
        case BarcodeKind::None:
            break;
    }
    return BARCODE_DATAMATRIX;
}

}  // namespace

BarcodeSymbol MakeBarcode(BarcodeKind kind, std::string_view text) {
    BarcodeSymbol made;
    std::unique_ptr<zint_symbol, DeleteSymbol> symbol(ZBarcode_Create());
    if (!symbol) {
        made.Failure = "cannot make a barcode: out of memory";
        return made;
    }
    const BarcodeForm& form = FormOf(kind);
    symbol->symbology = SymbologyOf(kind);
    // The code's bytes as they are (UTF-8): a reader gets them back unchanged, with no character
    // set of zint's choosing in between.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->output_options = BARCODE_QUIET_ZONES;
    // Half of zint's vector scale: one unit a module.
    symbol->scale = 0.5f;
    if (kind == BarcodeKind::Code128)
        symbol->height = static_cast<float>(LinearBarHeight / form.Module);
    if (kind == BarcodeKind::Qr) symbol->option_1 = 2;  // M: a scuffed label still reads
    // A code beyond ASCII says it is UTF-8 (ECI 26): without it a reader guesses, and takes a
    // short "café" for Shift JIS.
    for (char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80 && kind != BarcodeKind::Code128)
            symbol->eci = 26;
    if (kind == BarcodeKind::DataMatrix) symbol->option_3 = DM_SQUARE;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR ||
        !symbol->vector) {
        made.Failure = "cannot make a " + std::string(form.Name) + " barcode of the code \"" +
                       std::string(text) + "\": " + symbol->errtxt;
        return made;
    }
    // Code 128, QR and Data Matrix are all rectangles: zint gives hexagons for MaxiCode alone,
    // circles for dotted output alone, and strings only for the text under the bars, which is off.
    for (const zint_vector_rect* bar = symbol->vector->rectangles; bar; bar = bar->next)
        if (bar->colour == -1) made.Bars.push_back({bar->x, bar->y, bar->width, bar->height});
    made.Across = symbol->vector->width;
    made.Down = symbol->vector->height;
    return made;
}

}  // namespace labeldesk
