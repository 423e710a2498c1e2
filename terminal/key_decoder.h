// The bytes a terminal sends, taken apart into keystrokes: the sequences of keys without a
// character, Alt and a letter, Alt and a key without a character, Escape on its own, and
// characters in the terminal's encoding. Control strings the terminal sends of its own (OSC, DCS,
// APC, PM, SOS) are read to their end and dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
        Nothing,    // no bytes are waiting
        Key,        // a keystroke
        NoKey,      // bytes that are no key the program knows (a key the PC lacks, a C1 control,
                    // bytes that are no character, a control string): taken and dropped
        Unfinished  // the start of a sequence, a character or a control string: more may come
    };
    struct Result {
        Outcome What = Outcome::Nothing;
        KeyEvent Key{};
    };
    // The next keystroke. With `nothingMore` (the wait for the rest is over) an unfinished start
    // is taken as it stands: Escape alone, Alt and a letter, or a control string broken off.
    Result Next(bool nothingMore);

    bool Holding() const { return !Held.empty() || String != StringKind::None; }

    // The most bytes a control string takes; past them it is over, and what follows is keys.
    static constexpr std::size_t MaxControlString = 4096;

  private:
    enum class StringKind : std::uint8_t { None, Osc, Other };
    struct Match {
        const EscapeSequence* Whole = nullptr;  // the first listed that the bytes begin with
        bool Longer = false;                    // the bytes are the start of a longer one
    };
    Match MatchSequence(std::string_view bytes) const;
    Result Character(bool nothingMore);
    // Escape right before the sequence of a key: that key with Alt. None where the bytes after
    // the first Escape are no sequence.
    std::optional<Result> AltSequence(bool nothingMore);
    // A sequence of a key the program does not know, from `skip` bytes in: dropped whole.
    std::optional<Result> UnknownSequence(std::size_t skip, bool nothingMore);
    // A C1 control that opens a control string, as a byte of the locale's encoding.
    bool OpensString(unsigned char byte) const;
    bool EndsString(unsigned char byte) const;
    Result OpenString(StringKind kind, std::size_t introducer, bool nothingMore);
    Result StringRest(bool nothingMore);
    Result CloseString();

    std::vector<EscapeSequence> Sequences;
    bool Unicode;
    std::string Held;
    StringKind String = StringKind::None;
    std::size_t StringLength = 0;
};

}  // namespace labeldesk
