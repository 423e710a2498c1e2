#include "store/file_encoding.h"

#include <cstdlib>

#include "console/utf8.h"

namespace labeldesk {

EncodingChoice ParseEncodingSetting(std::string_view text) {
    std::string plain;
    for (char c : text)
        if (c != '-' && c != '_') plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (plain.empty()) return {EncodingSetting::Detect, {}};
    if (plain == "utf8") return {EncodingSetting::Utf8, {}};
    if (plain == "cp437" || plain == "ibm437") return {EncodingSetting::Cp437, {}};
    return {EncodingSetting::Detect, std::string(EncodingVariable) + " \"" + std::string(text) +
                                         "\" is no encoding labeldesk knows: use utf-8 or cp437"};
}

EncodingChoice EncodingFromEnvironment() {
    const char* value = std::getenv(EncodingVariable);
    return ParseEncodingSetting(value ? value : "");
}

FileEncoding EncodingOfText(std::string_view bytes, EncodingSetting setting) {
    if (setting == EncodingSetting::Cp437) return {};
    if (bytes.starts_with(ByteOrderMark)) return {TextEncoding::Utf8, true, false};
    bool pastAscii = false;
    for (char byte : bytes) pastAscii = pastAscii || static_cast<unsigned char>(byte) >= 0x80;
    if (pastAscii && IsUtf8(bytes)) return {TextEncoding::Utf8, false, false};
    if (setting != EncodingSetting::Utf8) return {};
    if (!pastAscii) return {TextEncoding::Utf8, false, false};
    return {TextEncoding::Cp437, false, true};
}

TextEncoding EncodingOfNewFile(EncodingSetting setting) {
    return setting == EncodingSetting::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

}  // namespace labeldesk
