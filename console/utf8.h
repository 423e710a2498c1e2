// UTF-8 as the standard writes it and nothing else: each character in the fewest bytes that hold
// it, no surrogate halves (U+D800 to U+DFFF, which stand for nothing on their own), nothing past
// U+10FFFF. A reader that took any other form would let one text pass for another ("\xC0\xAF"
// for "/"), so the decoder says what it found instead of guessing. Inline, so the CUPS module and
// the tests' terminal, which link none of the program's libraries, use the same rules.
#pragma once

#include <algorithm>
#include <array>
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

// The same rules as an automaton, for text met a piece at a time (a file read a chunk at a time)
// and looked over where it lies: one look in a table a byte, from the state the byte before left.
// Each state is a count of bits, so that a table row holds the next state of every state at once,
// six bits apiece, and a step is a shift. A character a piece ends inside carries over in the
// state.
namespace Utf8Steps {

// Between characters, a byte that breaks the rules met, and the bytes a character still needs
// (after the leads whose second byte has a narrower range, that range).
enum State : std::uint64_t {
    Between = 0,
    Rejected = 6,
    NeedOne = 12,
    NeedTwo = 18,
    NeedThree = 24,
    AfterE0 = 30,  // A0..BF, then one more: below A0 is over-long
    AfterED = 36,  // 80..9F, then one more: above 9F is a surrogate
    AfterF0 = 42,  // 90..BF, then two more: below 90 is over-long
    AfterF4 = 48,  // 80..8F, then two more: above 8F is past U+10FFFF
};

// A continuation byte in the range `low`..`high` leads to `then`; any other byte breaks the rules.
constexpr State Continued(unsigned char byte, unsigned char low, unsigned char high, State then) {
    return byte >= low && byte <= high ? then : Rejected;
}

// The state a byte leads to from `state`: the rules of DecodeUtf8.
constexpr State Next(State state, unsigned char byte) {
    switch (state) {
        case Between:
            if (byte < 0x80) return Between;
            if (byte >= 0xC2 && byte <= 0xDF) return NeedOne;
            if (byte == 0xE0) return AfterE0;
            if (byte == 0xED) return AfterED;
            if (byte >= 0xE1 && byte <= 0xEF) return NeedTwo;
            if (byte == 0xF0) return AfterF0;
            if (byte == 0xF4) return AfterF4;
            if (byte >= 0xF1 && byte <= 0xF3) return NeedThree;
            return Rejected;
        case NeedOne:
            return Continued(byte, 0x80, 0xBF, Between);
        case NeedTwo:
            return Continued(byte, 0x80, 0xBF, NeedOne);
        case NeedThree:
            return Continued(byte, 0x80, 0xBF, NeedTwo);
        case AfterE0:
            return Continued(byte, 0xA0, 0xBF, NeedOne);
        case AfterED:
            return Continued(byte, 0x80, 0x9F, NeedOne);
        case AfterF0:
            return Continued(byte, 0x90, 0xBF, NeedTwo);
        case AfterF4:
            return Continued(byte, 0x80, 0x8F, NeedTwo);
        case Rejected:
            break;
    }
    return Rejected;
}

// For each byte, the state it leads to from state s in bits s to s + 5.
inline constexpr std::array<std::uint64_t, 256> Table = [] {
    std::array<std::uint64_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        for (std::uint64_t state = Between; state <= AfterF4; state += 6)
            table[static_cast<std::size_t>(byte)] |=
                std::uint64_t{Next(static_cast<State>(state), static_cast<unsigned char>(byte))}
                << state;
    return table;
}();

}  // namespace Utf8Steps

class Utf8Check {
  public:
    // Looks over the next bytes of the text.
    void Add(std::string_view bytes) {
        const std::size_t size = bytes.size();
        auto byteAt = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        std::size_t at = 0;
        while (at < size && State != Utf8Steps::Rejected) {
            // Between characters, a block of ASCII and characters of two bytes, the most of
            // text in Latin letters, takes no steps: its bytes are looked at side by side, each
            // with the one before, a lane at a time in a loop the compiler makes vector
            // instructions. The byte before the block is in this piece, and no lead.
            if (State == Utf8Steps::Between && at > 0) {
                while (size - at >= Block) {
                    unsigned char broken = 0;
                    for (std::size_t lane = 0; lane < Block; ++lane)
                        broken |= BrokenPair(byteAt(at + lane - 1), byteAt(at + lane));
                    if (broken) break;
                    at += Block;
                    // A lead that ends the block: its last byte is the next one, or it breaks
                    // the rules.
                    if (IsTwoByteLead(byteAt(at - 1))) {
                        if (at == size) {
                            State = Utf8Steps::NeedOne;
                            return;
                        }
                        State = Utf8Steps::Table[byteAt(at++)] >> Utf8Steps::NeedOne & 63;
                        if (State != Utf8Steps::Between) return;
                    }
                }
            }
            const std::size_t end = std::min(size, at + Block);
            std::uint64_t state = State;
            for (; at < end; ++at) state = Utf8Steps::Table[byteAt(at)] >> (state & 63);
            State = state & 63;
        }
    }
    // Every byte so far is UTF-8, the last character perhaps not yet whole.
    bool Valid() const { return State != Utf8Steps::Rejected; }
    // Every byte so far is UTF-8, and the text ends between characters.
    bool Whole() const { return State == Utf8Steps::Between; }

  private:
    static constexpr std::size_t Block = 64;

    static constexpr unsigned char IsTwoByteLead(unsigned char byte) {
        return static_cast<unsigned char>(byte - 0xC2) < 0x1E;
    }
    // 1 where `byte`, after `before`, is no part of text of ASCII and two-byte characters: a
    // continuation byte where no lead stands before it, a lead's second byte that is none, a
    // byte that leads a longer character or only an over-long one. Without branches, for the
    // vector instructions.
    static constexpr unsigned char BrokenPair(unsigned char before, unsigned char byte) {
        const unsigned char continues = (byte & 0xC0) == 0x80;
        const unsigned char longer = (byte >= 0xE0) | ((byte & 0xFE) == 0xC0);
        return static_cast<unsigned char>((continues ^ IsTwoByteLead(before)) | longer);
    }

    std::uint64_t State = Utf8Steps::Between;
};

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
