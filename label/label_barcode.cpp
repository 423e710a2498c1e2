/*
 * Looks up how a symbology is drawn, turns its module counts into millimetres of label, reads the
 * barcode settings, and settles which text of a code is drawn and which codes are refused. Names
 * and sizes come from the constant table BarcodeForms, mostly through FormOf, so a symbology added
 * there is parsed, listed and measured without a change here. Refusals come back as sentences, and
 * an empty one means no objection.
 */
#include "label/label_barcode.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace labeldesk {

// A kind the table lacks gets its first entry, which therefore has to stay None.
const BarcodeForm& FormOf(BarcodeKind kind) {
    for (const BarcodeForm& form : BarcodeForms)
        if (form.Kind == kind) return form;
    return BarcodeForms[0];
}

BarcodeChoice ParseBarcode(std::string_view text) {
    if (text.empty()) return {BarcodeKind::None, {}};
    for (const BarcodeForm& form : BarcodeForms)
        if (form.Name == text) return {form.Kind, {}};
    return {std::nullopt, "barcode \"" + std::string(text) + "\" is not known; the barcodes are " +
                              BarcodeNames() + " or " + FormOf(BarcodeKind::None).Name};
}

// None is left out because ParseBarcode adds it after "or" at the end of its sentence.
std::string BarcodeNames() {
    std::string names;
    for (const BarcodeForm& form : BarcodeForms)
        if (form.Kind != BarcodeKind::None)
            names += (names.empty() ? "" : ", ") + std::string(form.Name);
    return names;
}

BarcodeRoom LongestRoom(BarcodeKind kind) {
    const BarcodeForm& form = FormOf(kind);
    // Without this, None would be given the height of a linear code's bars, as its form is Linear.
    if (kind == BarcodeKind::None) return {};
    if (form.Shape != BarcodeShape::Linear)
        return {form.LongestAcross * form.Module, form.LongestDown * form.Module};
    // A linear code's text takes from its bars' height (TextModules): the room is the same with
    // it or without.
    return {form.LongestAcross * form.Module, LinearBarHeight + form.LongestDown * form.Module};
}

// Code 128's bars are 7.62 mm / 0.254 mm = 30 modules tall, or 20 with its text. The kind must not
// be None, whose module is 0.
double LinearBarModules(BarcodeKind kind, bool withText) {
    const BarcodeForm& form = FormOf(kind);
    return LinearBarHeight / form.Module - (withText ? form.TextModules : 0);
}

BarcodeRoom RoomOfModules(BarcodeKind kind, double across, double down) {
    const BarcodeForm& form = FormOf(kind);
    return {across * form.Module, down * form.Module};
}

std::optional<bool> ParseBarcodeText(std::string_view text) {
    if (text.empty() || text == "below") return true;
    if (text == "none") return false;
    return std::nullopt;
}

std::string_view BarcodeTextName(bool below) { return below ? "below" : "none"; }

std::string DrawnUtf8(std::string_view field, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return Cp437ToUtf8(field);
    std::string text;
    for (char32_t character : CharactersOf(field, encoding)) AppendUtf8(text, character);
    return text;
}

// Trimming the bytes before decoding cannot cut a UTF-8 character, as neither a space nor a NUL is
// part of a longer one.
std::string BarcodeText(std::string_view code, TextEncoding encoding) {
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
    return DrawnUtf8(code, encoding);
}

namespace {

// The retail codes' digits: how many each takes without its check digit, and with it.
struct DigitCount {
    BarcodeKind Kind;
    const char* Name;
    std::size_t Without;
    std::size_t With;
};
constexpr DigitCount RetailDigits[] = {
    {BarcodeKind::Ean13, "EAN-13", 12, 13},
    {BarcodeKind::Ean8, "EAN-8", 7, 8},
    {BarcodeKind::Upca, "UPC-A", 11, 12},
    {BarcodeKind::Upce, "UPC-E", 7, 8},
};

}  // namespace

std::string BarcodeRefusal(BarcodeKind kind, std::string_view text) {
    const std::string code = "the code \"" + std::string(text) + "\"";
    if (kind == BarcodeKind::Code128) {
        // Bytes from 0x80 on are refused whether char is signed (below the space) or not (above
        // the tilde).
        for (char byte : text)
            if (byte < ' ' || byte > '~')
                return code +
                       " cannot be drawn as Code 128, which takes printable ASCII only; qr and "
                       "datamatrix take any character";
        return {};
    }
    for (const DigitCount& retail : RetailDigits) {
        if (retail.Kind != kind) continue;
        bool digits = true;
        for (char byte : text) digits = digits && byte >= '0' && byte <= '9';
        // An empty text passes the digit test and is refused by its length. A check digit is
        // counted here, not verified.
        if (!digits || (text.size() != retail.Without && text.size() != retail.With))
            return code + " cannot be drawn as " + retail.Name + ", which takes " +
                   std::to_string(retail.Without) + " digits, or " + std::to_string(retail.With) +
                   " with its check digit";
    }
    return {};
}

}  // namespace labeldesk
