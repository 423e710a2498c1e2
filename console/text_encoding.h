// The two encodings a data file's text may be in, and what a character is worth on the screen.
// A code page 437 file's bytes are its characters, one cell each, as on the PC. A UTF-8 file holds
// any character a terminal shows in a cell or two; how many is utf8proc's word alone, for the
// screen model, the terminal and every field's width alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

enum class TextEncoding { Cp437, Utf8 };

// The cells a character takes on the screen: 1 or 2. 0 for a character that is never stored or
// shown: control and format characters (the zero-width ones among them), combining marks left
// alone, separators of lines and paragraphs, surrogates, private and unassigned code points.
int CellWidth(char32_t character);
inline bool IsStorable(char32_t character) { return CellWidth(character) > 0; }

// UTF-8 text composed (NFC), so that e and a combining acute are one é; text that is not UTF-8 is
// given back as it is.
std::string ComposedUtf8(std::string_view utf8);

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
