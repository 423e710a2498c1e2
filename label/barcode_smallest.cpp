// The smallest symbol of each symbology a label's code can make: what the start of a print judges
// a layout by before any code is known, so that it refuses only labels no code could print on.
#include "label/label_barcode.h"

namespace labeldesk {

namespace {

// The smallest symbols, quiet zones and text included, in modules across and down (a linear
// code's down counted from its bars' top, as RoomOfModules has it): libzint's own for a code of
// one character, or of the fewest the symbology takes. A symbology not listed makes symbols of
// one size (a code of fixed length) and keeps its longest, less a module down.
struct SmallestSymbol {
    BarcodeKind Kind;
    int Across;
    int Down;
};
constexpr SmallestSymbol SmallestSymbols[] = {
    {BarcodeKind::Code128, 66, 29},
    {BarcodeKind::Gs1_128, 154, 29},
    {BarcodeKind::Ean8, 81, 26},
    {BarcodeKind::Code39, 58, 29},
    {BarcodeKind::Code39Extended, 58, 29},
    {BarcodeKind::Code93, 66, 29},
    {BarcodeKind::Code11, 56, 29},
    {BarcodeKind::Codabar, 52, 29},
    {BarcodeKind::InterleavedTwoOfFive, 47, 29},
    {BarcodeKind::TwoOfFiveStandard, 47, 29},
    {BarcodeKind::TwoOfFiveIata, 43, 29},
    {BarcodeKind::TwoOfFiveIndustrial, 53, 29},
    {BarcodeKind::TwoOfFiveDatalogic, 39, 29},
    {BarcodeKind::Msi, 43, 29},
    {BarcodeKind::Plessey, 107, 29},
    {BarcodeKind::Telepen, 84, 29},
    {BarcodeKind::TelepenNumeric, 84, 29},
    {BarcodeKind::Logmars, 67, 29},
    {BarcodeKind::DatabarExpanded, 134, 29},
    {BarcodeKind::Channel, 22, 29},
    {BarcodeKind::Pharmacode, 21, 30},
    {BarcodeKind::PharmacodeTwo, 15, 30},
    {BarcodeKind::Bc412, 122, 29},
    {BarcodeKind::Dpd, 214, 29},
    {BarcodeKind::Hibc128, 88, 29},
    {BarcodeKind::Hibc39, 99, 29},
    {BarcodeKind::Postnet, 33, 33},
    {BarcodeKind::Planet, 33, 33},
    {BarcodeKind::Rm4scc, 25, 36},
    {BarcodeKind::Kix, 13, 36},
    {BarcodeKind::Auspost, 93, 36},
    {BarcodeKind::Japanpost, 139, 36},
    {BarcodeKind::Koreapost, 186, 29},
    {BarcodeKind::Cepnet, 43, 33},
    {BarcodeKind::Daft, 1, 30},
    {BarcodeKind::Flattermarken, 9, 30},
    {BarcodeKind::Pdf417, 107, 19},
    {BarcodeKind::Pdf417Compact, 73, 19},
    {BarcodeKind::Micropdf417, 40, 14},
    {BarcodeKind::Code16k, 81, 22},
    {BarcodeKind::Code49, 81, 22},
    {BarcodeKind::CodablockF, 121, 22},
    {BarcodeKind::DatabarExpandedStacked, 102, 71},
    {BarcodeKind::HibcPdf417, 107, 22},
    {BarcodeKind::HibcMicropdf417, 40, 14},
    {BarcodeKind::HibcCodablockF, 121, 22},
    {BarcodeKind::Qr, 29, 29},
    {BarcodeKind::Microqr, 15, 15},
    {BarcodeKind::Rmqr, 31, 13},
    {BarcodeKind::DataMatrix, 12, 12},
    {BarcodeKind::Aztec, 15, 15},
    {BarcodeKind::Hanxin, 29, 29},
    {BarcodeKind::Gridmatrix, 30, 30},
    {BarcodeKind::Codeone, 18, 16},
    {BarcodeKind::Dotcode, 17, 14},
    {BarcodeKind::Maxicode, 32, 30},
    {BarcodeKind::Ultracode, 15, 15},
    {BarcodeKind::HibcDatamatrix, 12, 10},
    {BarcodeKind::HibcAztec, 15, 15},
};

}  // namespace

BarcodeRoom SmallestRoom(BarcodeKind kind) {
    for (const SmallestSymbol& smallest : SmallestSymbols)
        if (smallest.Kind == kind) return RoomOfModules(kind, smallest.Across, smallest.Down);
    BarcodeRoom room = LongestRoom(kind);
    // A linear code's text below its bars takes a little less than the bars give it.
    if (FormOf(kind).Shape == BarcodeShape::Linear) room.Down -= FormOf(kind).Module;
    return room;
}

}  // namespace labeldesk
