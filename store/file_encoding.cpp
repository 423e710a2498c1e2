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
    // Text of ASCII alone, the most of any file, leaves the check between characters: it is
    // passed over without a step.
    if (!PastAscii) {
        const std::size_t ascii = AsciiPrefix(chunk);
        if (ascii == chunk.size()) return;
        PastAscii = true;
        chunk.remove_prefix(ascii);
    }
    // The chunk is looked over where it lies: a character it ends inside is carried over in the
    // check's state, not in a copy of its bytes.
    if (Check.Valid()) Check.Add(chunk);
}

FileEncoding EncodingLook::Result(EncodingSetting setting) const {
    if (setting == EncodingSetting::Cp437) return {};
    // A character the file ends inside makes it no UTF-8. A byte-order mark is a character of
    // more than one byte: it makes a file UTF-8 only where every byte after it is UTF-8 too, for
    // the glyphs ∩╗┐ typed into a code page 437 file are its bytes.
    if (PastAscii && Check.Whole()) return {TextEncoding::Utf8, Start == ByteOrderMark, false};
    if (setting != EncodingSetting::Utf8) return {};
    if (!PastAscii) return {TextEncoding::Utf8, false, false};
    return {TextEncoding::Cp437, false, true};
}

TextEncoding EncodingOfNewFile(EncodingSetting setting) {
    return setting == EncodingSetting::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp437;
}

}  // namespace labeldesk
