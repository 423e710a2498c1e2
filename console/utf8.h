// UTF-8 as the standard writes it and nothing else: each character in the fewest bytes that hold
// it, no surrogate halves (U+D800 to U+DFFF, which stand for nothing on their own), nothing past
// U+10FFFF. A reader that took any other form would let one text pass for another ("\xC0\xAF"
// for "/"), so the decoder says what it found instead of guessing. Inline, so the CUPS module and
// the tests' terminal, which link none of the program's libraries, use the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace labeldesk {

constexpr char32_t LastUnicode = 0x10FFFF;

// Whether UTF-8 has a form for the code point.
constexpr bool HasUtf8Form(char32_t character) {
    return character <= LastUnicode && !(character >= 0xD800 && character <= 0xDFFF);
}

// Appends the character's UTF-8 form; a code point without one appends nothing and gives false.
inline bool AppendUtf8(std::string& text, char32_t character) {
    if (!HasUtf8Form(character)) return false;
    const auto c = static_cast<std::uint32_t>(character);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return true;
}

inline std::string Utf8Of(char32_t character) {
    std::string text;
    AppendUtf8(text, character);
    return text;
}

// What the bytes at the start of a text hold.
struct Utf8Character {
    enum class Read {
        Whole,     // a character
        Broken,    // no character: a byte that starts none, or a start that a byte breaks off
        CutShort,  // the start of a character that the text ends before it is whole
    } How = Read::CutShort;
    char32_t Character = 0;  // a whole one's code point
    // The bytes it takes. For a broken one, those before the byte that breaks it, at least one
    // (the breaking byte is left, as the start of what follows); for one cut short, every byte.
    std::size_t Length = 0;
};

// The character at the start of `text`; an empty text is a character cut short of no bytes.
constexpr Utf8Character DecodeUtf8(std::string_view text) {
    using Read = Utf8Character::Read;
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {Read::Whole, lead, 1};
    // The second byte's range is narrower after some leads: below it are the forms longer than
    // they need be, above it the surrogates (after 0xED) and the code points past U+10FFFF
    // (after 0xF4). 0xC0, 0xC1 and 0xF5 on could only start such forms.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) return {Read::Broken, 0, 1};
    char32_t character = lead & (0x7F >> length);
    for (std::size_t at = 1; at < length; ++at) {
        if (at == text.size()) return {Read::CutShort, 0, at};
        const auto next = static_cast<unsigned char>(text[at]);
        if (next < (at == 1 ? low : 0x80) || next > (at == 1 ? high : 0xBF))
            return {Read::Broken, 0, at};
        character = character << 6 | (next & 0x3F);
    }
    return {Read::Whole, character, length};
}

// Whether the whole text is UTF-8.
constexpr bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Character read = DecodeUtf8(text);
        if (read.How != Utf8Character::Read::Whole) return false;
        text.remove_prefix(read.Length);
    }
    return true;
}

}  // namespace labeldesk
