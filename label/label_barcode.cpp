#include "label/label_barcode.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace labeldesk {

const BarcodeForm& FormOf(BarcodeKind kind) {
    for (const BarcodeForm& form : BarcodeForms)
        if (form.Kind == kind) return form;
    return BarcodeForms[0];
}

BarcodeChoice ParseBarcode(std::string_view text) {
    if (text.empty()) return {BarcodeKind::None, {}};
    std::string names;
    for (const BarcodeForm& form : BarcodeForms) {
        if (form.Name == text) return {form.Kind, {}};
        if (form.Kind != BarcodeKind::None)
            names += (names.empty() ? "" : ", ") + std::string(form.Name);
    }
    return {std::nullopt, "barcode \"" + std::string(text) + "\" is not known; the barcodes are " +
                              names + " or " + FormOf(BarcodeKind::None).Name};
}

std::string DrawnUtf8(std::string_view field, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return Cp437ToUtf8(field);
    std::string text;
    for (char32_t character : CharactersOf(field, encoding)) AppendUtf8(text, character);
    return text;
}

std::string BarcodeText(std::string_view code, TextEncoding encoding) {
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
    return DrawnUtf8(code, encoding);
}

std::string BarcodeRefusal(BarcodeKind kind, std::string_view text) {
    if (kind != BarcodeKind::Code128) return {};
    for (char byte : text)
        if (byte < ' ' || byte > '~')
            return "the code \"" + std::string(text) +
                   "\" cannot be drawn as Code 128, which takes printable ASCII only; qr and "
                   "datamatrix take any character";
    return {};
}

}  // namespace labeldesk
