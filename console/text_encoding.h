// The two encodings a data file's text may be in, and what a character is worth on the screen.
// A code page 437 file's bytes are its characters, one cell each, as on the PC. A UTF-8 file holds
// any character a terminal shows in a cell or two; how many is utf8proc's word alone, for the
// screen model, the terminal and every field's width alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace labeldesk {

enum class TextEncoding { Cp437, Utf8 };

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Calls `visit(character, bytes)` for each character of UTF-8 text, a byte that is no part of one
// as U+FFFD of one byte, until a visit gives false.
template <typename Visit>
void ForEachUtf8Character(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        std::size_t length = 1;
        char32_t character = static_cast<unsigned char>(text[0]);
        if (character >= 0x80) {
            const Utf8Character read = DecodeUtf8(text);
            const bool whole = read.How == Utf8Character::Read::Whole;
            length = whole ? read.Length : 1;
            character = whole ? read.Character : ReplacementCharacter;
        }
        if (!visit(character, text.substr(0, length))) return;
        text.remove_prefix(length);
    }
}

// What one look at a character's Unicode properties tells of it.
struct CharacterLook {
    // The cells it takes on the screen: 1 or 2. 0 for a character that is never stored or shown:
    // control and format characters (the zero-width ones among them), combining marks left
    // alone, separators of lines and paragraphs, surrogates, private and unassigned code points.
    int Cells = 0;
    // Composition (NFC) leaves it as it stands, and nothing settled beside it composes with it:
    // no mark, no conjoining Hangul letter, nothing whose composed form is another character.
    // Text of settled characters alone is composed already, as most text is.
    bool Settled = false;
};
CharacterLook LookAt(char32_t character);
// The same from utf8proc's tables for every character: the long way, which LookAt matches. LookAt
// tells the letters of Latin-1 and its extensions, and the glyphs of code page 437, without a look
// there: the tables are large, and each look brings some of them into the program's memory.
CharacterLook LookUpProperties(char32_t character);

inline int CellWidth(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return 1;
    return character < 0x80 ? 0 : LookAt(character).Cells;
}
inline bool IsStorable(char32_t character) { return CellWidth(character) > 0; }

// UTF-8 text composed (NFC), so that e and a combining acute are one é; text that is not UTF-8 is
// given back as it is. Text of settled characters is given back at once.
std::string ComposedUtf8(std::string_view utf8);
// The same through utf8proc whatever the text holds: the long way, which the quick one matches.
std::string ComposedUtf8ByUtf8proc(std::string_view utf8);

// The bytes of the first characters of UTF-8 text that fit in `width` cells, as FitToWidth cuts
// them, where a field stores the text as it stands: it is UTF-8, every character of it takes a
// cell or two and is settled. None where composing, leaving out or replacing could change
// anything of it.
std::optional<std::size_t> SettledFit(std::string_view utf8, int width);

// The characters of a field's bytes: in code page 437 each byte's glyph; in UTF-8 each character,
// a byte that is no part of one as U+FFFD.
std::u32string CharactersOf(std::string_view bytes, TextEncoding encoding);
// The bytes of a character in the encoding; none where code page 437 lacks it.
std::optional<std::string> BytesOf(char32_t character, TextEncoding encoding);

// The cells a field's text takes: its bytes in code page 437; the width of its characters in
// UTF-8.
int TextWidth(std::string_view bytes, TextEncoding encoding);
// The first characters of `bytes` that fit in `width` cells, never half of a character: in code
// page 437 the first `width` bytes.
std::string FitToWidth(std::string_view bytes, int width, TextEncoding encoding);

}  // namespace labeldesk
