// Code page 437, the PC's character set: the glyph each byte shows, the way back from a typed
// Unicode character, and the plain look of each glyph for terminals that cannot show Unicode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace labeldesk {

// The glyph of every byte. Control codes show their PC pictures (1 is ☺, 27 is ←); 0 shows as a
// blank and 255 as a no-break space, both blank on the PC screen.
// clang-format off
inline constexpr std::array<char32_t, 256> Cp437Glyphs = {
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    // 0x30
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    // 0x40
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    // 0x50
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    // 0x60
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    // 0x70
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    // 0x90
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    // 0xA0
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    // 0xC0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    // 0xD0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    // 0xF0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

constexpr char32_t Cp437ToUnicode(std::uint8_t byte) { return Cp437Glyphs[byte]; }

// The way back from a glyph past ASCII to its byte, by direct table: a byte for each code point up
// to the furthest glyph (♫, U+266B), 0 where the code page has none (no glyph past ASCII is byte
// 0). Ten kilobytes, a look for each cell of every frame.
inline constexpr char32_t LastCp437Glyph = 0x266B;
inline constexpr std::array<std::uint8_t, LastCp437Glyph + 1> Cp437BytesOfGlyphs = [] {
    std::array<std::uint8_t, LastCp437Glyph + 1> bytes{};
    for (std::size_t byte = 0; byte < Cp437Glyphs.size(); ++byte)
        if (Cp437Glyphs[byte] >= 0x80) bytes[Cp437Glyphs[byte]] = static_cast<std::uint8_t>(byte);
    return bytes;
}();
static_assert(
    [] {
        char32_t last = 0;
        for (char32_t glyph : Cp437Glyphs) last = glyph > last ? glyph : last;
        return last;
    }() == LastCp437Glyph,
    "the table reaches the furthest glyph");

// The byte of a glyph past ASCII; 0 for any other character.
constexpr std::uint8_t Cp437ByteOfGlyph(char32_t glyph) {
    return glyph >= 0x80 && glyph <= LastCp437Glyph ? Cp437BytesOfGlyphs[glyph] : 0;
}

// Code page 437 bytes as the UTF-8 text of their glyphs (for CSV, a PDF, a printer driver's text
// filter). Inline, so the CUPS module, which links none of the program's libraries, can use it.
inline std::string Cp437ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    return text;
}

// The byte whose glyph is `glyph`; none for a character the code page lacks. The blank gives 32,
// not 0, which shows the same.
std::optional<std::uint8_t> UnicodeToCp437(char32_t glyph);

// A UTF-8 text (a system message in the user's language) in code page 437 for the screen: each
// character by its glyph, control characters and characters without one as '?', and so each byte
// that is no part of a character.
std::string Utf8ToCp437(std::string_view text);

// How a glyph looks where the terminal cannot show Unicode: a letter of the terminal's line-drawing
// set (the VT100 letters a terminfo acsc string maps, 'q' for ─) where that set has the
// shape, else one plain ASCII character.
struct PlainGlyph {
    char Ascii;        // always set
    char LineDrawing;  // 0 when the line-drawing set has nothing close
    // The solid and half blocks (█ ▄ ▌ ▐ ▀, the banners' shadow): a blank in reverse video, a
    // cell of the glyph's colour, reads as a block where '#' would not.
    bool Reverse = false;
};
PlainGlyph PlainGlyphOf(std::uint8_t byte);

}  // namespace labeldesk
