// Which encoding a data file's text is in. One rule tells them apart: a file is UTF-8 when its
// bytes are strictly UTF-8 and hold at least one character of more than one byte, a UTF-8
// byte-order mark at its start among them (it is then no part of the text); any other file is
// code page 437, byte for byte, as every file always was, one that begins with the bytes of a
// mark too. A file of ASCII alone reads the same either way and is taken as code page 437 unless
// the user asks for UTF-8. LABELDESK_ENCODING says what the user asks for: "utf-8" (new files and
// files of ASCII alone are UTF-8, and a code page 437 file is made UTF-8 at its first write, or
// at the quit, changed or not) or "cp437" (every file is read as code page 437: the way back for
// one that happens to be valid UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "console/utf8.h"

namespace labeldesk {

enum class EncodingSetting { Detect, Utf8, Cp437 };

constexpr const char* EncodingVariable = "LABELDESK_ENCODING";
// The exit status of a run refused for its LABELDESK_ENCODING, beside the other settings'.
constexpr int EncodingRefusedStatus = 122;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The setting a text names ("utf-8", "UTF8", "cp437", ... case and the dash aside; empty is
// Detect), or the refusal sentence.
struct EncodingChoice {
    EncodingSetting Setting = EncodingSetting::Detect;
    std::string Refusal;
};
EncodingChoice ParseEncodingSetting(std::string_view text);
EncodingChoice EncodingFromEnvironment();

// What a file's bytes are, by the rule above. A code page 437 file read under the setting
// Utf8 that holds bytes past ASCII is to be made UTF-8 at its first write.
struct FileEncoding {
    TextEncoding Encoding = TextEncoding::Cp437;
    bool HasByteOrderMark = false;  // the file begins with one (kept when it is written back)
    bool ToBeMadeUtf8 = false;
};
FileEncoding EncodingOfText(std::string_view bytes, EncodingSetting setting);
// The same rule on a file read a chunk at a time, never held whole: the chunks added in turn give
// what EncodingOfText gives on their bytes together.
class EncodingLook {
  public:
    void Add(std::string_view chunk);
    FileEncoding Result(EncodingSetting setting) const;

  private:
    std::string Start;  // the first bytes, for the mark
    bool PastAscii = false;
    Utf8Check Check;
};
// The encoding of a file that does not exist yet.
TextEncoding EncodingOfNewFile(EncodingSetting setting);

}  // namespace labeldesk
