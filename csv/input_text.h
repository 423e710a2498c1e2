// The text of a file to take labels from, as UTF-8 whatever a spreadsheet or an address book
// wrote it in: Excel's "Unicode text" is UTF-16 with a byte-order mark, an older Excel in western
// Europe writes Windows-1252. Encodings are converted by iconv, glibc's own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// Whether iconv can read text in the encoding `name` ("windows-1252", "iso-8859-2", "utf-16le").
bool IsKnownEncoding(const std::string& name);

// Puts the bytes, in the encoding `from` (an iconv name), into `utf8` as UTF-8. False where a
// byte or a run of bytes is no character of it, or the text ends inside one: `utf8` then holds
// the text before it.
bool ConvertToUtf8(std::string_view bytes, const std::string& from, std::string& utf8);

// Whether the encoding is UTF-8 by any name iconv gives it ("UTF-8", "utf8").
bool IsUtf8Name(std::string_view name);

struct InputText {
    // UTF-8 where the text was converted; else the bytes as they are, which may not be UTF-8.
    // Without a byte-order mark either way.
    std::string Text;
    // The text was converted from another encoding, whose name (as the mark or the user says it)
    // is Encoding.
    bool Converted = false;
    std::string Encoding = "UTF-8";
    // The encoding was told by a byte-order mark.
    bool Marked = false;
    // The text is not valid in its encoding: Text holds it converted up to there.
    bool Broken = false;
};

// Reads a file's bytes as text.
// - A UTF-16 byte-order mark (FF FE, or FE FF) says the text is UTF-16, little-endian or
//   big-endian; a UTF-8 one (EF BB BF) that it is UTF-8. Either is taken away, and the mark says
//   which encoding it is whatever `asked` says.
// - Without a mark, the text is in `asked`, an encoding iconv knows, where it is given; else it is
//   taken as it is, for its fields to be checked as UTF-8 where they are used.
InputText ReadInputText(std::string_view bytes, const std::optional<std::string>& asked);

}  // namespace labeldesk
