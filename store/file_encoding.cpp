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
    EncodingLook look;
    look.Add(bytes);
    return look.Result(setting);
}

namespace {

// How many bytes at the start of the text are ASCII. A block at a time, in a loop the compiler
// turns into vector instructions: a byte at a time took longer than reading the file.
std::size_t AsciiPrefix(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    constexpr std::size_t Block = 64;
    std::size_t at = 0;
    for (; text.size() - at >= Block; at += Block) {
        unsigned char any = 0;
        for (std::size_t lane = 0; lane < Block; ++lane) any |= p[at + lane];
        if (any & 0x80) break;
    }
    while (at < text.size() && p[at] < 0x80) ++at;
    return at;
}

}  // namespace

void EncodingLook::Add(std::string_view chunk) {
    if (Start.size() < ByteOrderMark.size())
        Start += chunk.substr(0, ByteOrderMark.size() - Start.size());
    // Text of ASCII alone, the most of any file, is passed over without decoding.
    std::size_t at = 0;
    if (Pending.empty()) at = AsciiPrefix(chunk);
    if (at == chunk.size() || !Utf8) {
        if (!PastAscii)
            for (; at < chunk.size() && !PastAscii; ++at)
                PastAscii = static_cast<unsigned char>(chunk[at]) >= 0x80;
        return;
    }
    PastAscii = true;
    std::string joined = Pending + std::string(chunk.substr(at));
    std::string_view rest = joined;
    Pending.clear();
    while (!rest.empty()) {
        const Utf8Character read = DecodeUtf8(rest);
        if (read.How == Utf8Character::Read::Broken) {
            Utf8 = false;
            return;
        }
        if (read.How == Utf8Character::Read::CutShort) {
            Pending = std::string(rest);
            return;
        }
        rest.remove_prefix(read.Length);
    }
}

FileEncoding EncodingLook::Result(EncodingSetting setting) const {
    if (setting == EncodingSetting::Cp437) return {};
    if (Start == ByteOrderMark) return {TextEncoding::Utf8, true, false};
    // A character the file ends inside makes it no UTF-8.
    if (PastAscii && Utf8 && Pending.empty()) return {TextEncoding::Utf8, false, false};
    if (setting != EncodingSetting::Utf8) return {};
    if (!PastAscii) return {TextEncoding::Utf8, false, false};
    return {TextEncoding::Cp437, false, true};
}

TextEncoding EncodingOfNewFile(EncodingSetting setting) {
    return setting == EncodingSetting::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

}  // namespace labeldesk
