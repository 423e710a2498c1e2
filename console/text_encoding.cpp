/*
 * Converts between a field's bytes and Unicode characters, and measures and cuts text in screen
 * cells. Code page 437 takes the short way, one byte to one cell, while UTF-8 is walked character
 * by character through ForEachUtf8Character, with CellWidth giving the cells. Malformed UTF-8 is
 * stepped over a byte at a time, so the walk goes on past it.
 */
#include "console/text_encoding.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "console/cp437.h"
#include "console/utf8.h"

namespace labeldesk {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Calls `visit(character, bytes)` for each character of UTF-8 text, a byte that is no part of one
// as U+FFFD of one byte.
template <typename Visit>
void ForEachUtf8Character(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const Utf8Character read = DecodeUtf8(text);
        const bool whole = read.How == Utf8Character::Read::Whole;
        const std::size_t length = whole ? read.Length : 1;
        // The visitor gets the original bytes beside the character, so a copy built from them
        // keeps a malformed byte as it was. Returning false ends the walk.
        if (!visit(whole ? read.Character : ReplacementCharacter, text.substr(0, length))) return;
        text.remove_prefix(length);
    }
}

}  // namespace

int CellWidth(char32_t character) {
    if (!HasUtf8Form(character)) return 0;
    const auto code = static_cast<utf8proc_int32_t>(character);
    switch (utf8proc_category(code)) {
        case UTF8PROC_CATEGORY_CN:  // unassigned
        case UTF8PROC_CATEGORY_CC:  // control
        case UTF8PROC_CATEGORY_CF:  // format: zero-width joiners, direction marks
        case UTF8PROC_CATEGORY_CS:  // surrogate
        case UTF8PROC_CATEGORY_CO:  // private use: no terminal agrees on it
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
        case UTF8PROC_CATEGORY_MN:  // a combining mark that composed with nothing
        case UTF8PROC_CATEGORY_ME:
            return 0;
        default:
            break;
    }
    const int width = utf8proc_charwidth(code);
    return width < 1 ? 0 : width > 2 ? 2 : width;
}

std::string ComposedUtf8(std::string_view utf8) {
    // utf8proc_NFC reads up to a NUL, so text containing one would be cut short; it is returned
    // uncomposed, as is malformed UTF-8.
    if (!IsUtf8(utf8) || utf8.find('\0') != std::string_view::npos) return std::string(utf8);
    const std::string text(utf8);
    // The library allocates the result with malloc, hence std::free. As an example, e and U+0301
    // (65 CC 81) come back as é (C3 A9).
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> composed(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str())), &std::free);
    if (!composed) return text;
    return reinterpret_cast<const char*>(composed.get());
}

std::u32string CharactersOf(std::string_view bytes, TextEncoding encoding) {
    std::u32string characters;
    if (encoding == TextEncoding::Cp437) {
        // Every byte gives its glyph here, control codes included, and 0 gives a space, unlike
        // CharacterOfByte, which keeps 0 apart.
        for (char byte : bytes) characters += Cp437ToUnicode(static_cast<std::uint8_t>(byte));
        return characters;
    }
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view) {
        characters += character;
        return true;
    });
    return characters;
}

std::optional<std::string> BytesOf(char32_t character, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        std::string bytes;
        if (!AppendUtf8(bytes, character)) return std::nullopt;
        return bytes;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte) return std::nullopt;
    return std::string(1, static_cast<char>(*byte));
}

int TextWidth(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return static_cast<int>(bytes.size());
    int width = 0;
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view) {
        width += CellWidth(character);
        return true;
    });
    return width;
}

std::string FitToWidth(std::string_view bytes, int width, TextEncoding encoding) {
    // Also guards the cast below: a negative width would become a huge size and let the whole text
    // through.
    if (width <= 0) return {};
    if (encoding == TextEncoding::Cp437)
        return std::string(bytes.substr(0, static_cast<std::size_t>(width)));
    std::string fitted;
    int used = 0;
    ForEachUtf8Character(bytes, [&](char32_t character, std::string_view piece) {
        const int cells = CellWidth(character);
        // Stops before a character that would pass the limit, never splitting it: with width 5,
        // three two-cell characters give two, using 4 cells. Characters of no width still fit once
        // the limit is reached.
        if (used + cells > width) return false;
        used += cells;
        fitted += piece;
        return true;
    });
    return fitted;
}

}  // namespace labeldesk
