#include "console/cp437.h"

#include <string_view>
#include <utility>

namespace labeldesk {

namespace {

// Plain ASCII for the bytes outside 32..126, sixteen to a string as in the code page's chart.
constexpr std::string_view AsciiLow =  // 0x00..0x1F
    " oo****o#o#mfdd*"
    "><|!PS-|^v><L-^v";
constexpr std::string_view AsciiHigh =  // 0x80..0xFF
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGnEsutFOOd8oen"
    "=+><fJ/~o..vn2# ";

// The line-drawing letters of the box-drawing and block rows (0xB0..0xDF). Double lines become
// single ones and every block becomes the solid block: the set has no halves, and a solid cell
// still reads as the banners' shadow.
constexpr std::string_view LineDrawingBoxes =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000";

// The few other glyphs the line-drawing set carries.
constexpr std::pair<std::uint8_t, char> LineDrawingSymbols[] = {
    {0x04, '`'}, {0x07, '~'}, {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'},
    {0x1A, '+'}, {0x1B, ','}, {0x1E, '-'}, {0x1F, '.'}, {0x9C, '}'}, {0xE3, '{'},
    {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'},
};

static_assert(AsciiLow.size() == 32 && AsciiHigh.size() == 128 && LineDrawingBoxes.size() == 48);

}  // namespace

std::optional<std::uint8_t> UnicodeToCp437(char32_t glyph) {
    if (glyph >= U' ' && glyph < 0x7F) return static_cast<std::uint8_t>(glyph);
    const std::uint8_t byte = Cp437ByteOfGlyph(glyph);
    if (byte == 0) return std::nullopt;
    return byte;
}

PlainGlyph PlainGlyphOf(std::uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) return {static_cast<char>(byte), 0};
    if (byte == 0x7F) return {'^', 0};
    if (byte >= 0xDB && byte <= 0xDF) return {' ', 0, true};
    char ascii = byte < 0x20 ? AsciiLow[byte] : AsciiHigh[byte - 0x80];
    char lineDrawing = 0;
    if (byte >= 0xB0 && byte <= 0xDF) {
        lineDrawing = LineDrawingBoxes[byte - 0xB0];
    } else {
        for (auto [symbol, letter] : LineDrawingSymbols)
            if (symbol == byte) lineDrawing = letter;
    }
    return {ascii, lineDrawing};
}

std::string Utf8ToCp437(std::string_view text) {
    std::string shown;
    while (!text.empty()) {
        const Utf8Character read = DecodeUtf8(text);
        const bool whole = read.How == Utf8Character::Read::Whole;
        std::optional<std::uint8_t> byte =
            whole && read.Character >= 0x20 ? UnicodeToCp437(read.Character) : std::nullopt;
        shown += byte && *byte >= 0x20 && *byte != 0x7F ? static_cast<char>(*byte) : '?';
        text.remove_prefix(whole ? read.Length : 1);
    }
    return shown;
}

}  // namespace labeldesk
