// The bytes a terminal sends, taken apart into keystrokes: the sequences of keys without a
// character, Alt and a letter, Escape on its own, and characters in the terminal's encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "terminal/terminal_keys.h"

namespace labeldesk {

class KeyDecoder {
  public:
    // `unicode`: the terminal sends UTF-8; otherwise the bytes are characters of the locale's
    // encoding (LC_CTYPE).
    KeyDecoder(std::vector<EscapeSequence> sequences, bool unicode);

    // Bytes read from the terminal, in the order they came.
    void Take(std::string_view bytes);

    enum class Outcome {
        Nothing,   // no bytes are waiting
        Key,       // a keystroke
        NoKey,     // bytes that are no key the program knows (a key the PC lacks, a C1 control,
                   // bytes that are no character): taken and dropped
        Unfinished // the start of a sequence or a character: more may be on its way
    };
    struct Result {
        Outcome What = Outcome::Nothing;
        KeyEvent Key{};
    };
    // The next keystroke. With `nothingMore` (the wait for the rest is over) an unfinished start
    // is taken as it stands: Escape alone, or Alt and a letter.
    Result Next(bool nothingMore);

    bool Holding() const { return !Held.empty(); }

  private:
    Result Character(bool nothingMore);

    std::vector<EscapeSequence> Sequences;
    bool Unicode;
    std::string Held;
};

}  // namespace labeldesk
