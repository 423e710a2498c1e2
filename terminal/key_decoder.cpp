#include "terminal/key_decoder.h"

#include <cwchar>
#include <utility>

#include "console/utf8.h"

namespace labeldesk {

namespace {

constexpr char Escape = '\x1b';

// How far a control sequence (ESC [, parameter bytes, intermediate bytes, a final byte) at the
// start of some bytes reaches: to its end, to the end of the bytes while it is not complete, or
// to the byte that breaks it off.
struct ControlSequence {
    enum class Reach { Complete, Unfinished, Broken } How;
    std::size_t Length;
};

ControlSequence ScanControlSequence(std::string_view bytes) {
    using Reach = ControlSequence::Reach;
    std::size_t at = 2;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    // rxvt ends a key's number with $ for Shift. The $ is an intermediate byte, after which a
    // final byte would still be due; taken as one, a key of rxvt's that the program does not
    // know goes at once and whole, and the key typed after it is not swallowed as its end.
    if (at > 2 && at < bytes.size() && bytes[at] == '$') return {Reach::Complete, at + 1};
    while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at == bytes.size()) return {Reach::Unfinished, at};
    if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) return {Reach::Complete, at + 1};
    return {Reach::Broken, at};
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<EscapeSequence> sequences, bool unicode)
    : Sequences(std::move(sequences)), Unicode(unicode) {}

void KeyDecoder::Take(std::string_view bytes) { Held.append(bytes); }

KeyDecoder::Result KeyDecoder::Next(bool nothingMore) {
    if (Held.empty()) return {};
    if (Held[0] != Escape) return Character(nothingMore);

    const std::string_view held = Held;
    const EscapeSequence* whole = nullptr;
    bool longerMayCome = false;
    for (const EscapeSequence& sequence : Sequences) {
        if (held.substr(0, sequence.Bytes.size()) == sequence.Bytes) {
            if (whole == nullptr) whole = &sequence;
        } else if (sequence.Bytes.size() > held.size() &&
                   std::string_view(sequence.Bytes).substr(0, held.size()) == held) {
            longerMayCome = true;
        }
    }
    if (whole != nullptr) {
        const KeyEvent key = whole->Key;
        Held.erase(0, whole->Bytes.size());
        return {Outcome::Key, key};
    }
    if (longerMayCome && !nothingMore) return {Outcome::Unfinished, {}};
    if (held.size() == 1) {
        if (!nothingMore) return {Outcome::Unfinished, {}};
        Held.erase(0, 1);
        return {Outcome::Key, CharKey(EntryKey::Escape)};
    }
    // A sequence of a key the program does not know (a key the PC lacks, a report the terminal
    // sends of its own) is no Escape followed by letters that run commands.
    if (held[1] == '[') {
        using Reach = ControlSequence::Reach;
        const ControlSequence sequence = ScanControlSequence(held);
        if (sequence.How == Reach::Unfinished && !nothingMore) return {Outcome::Unfinished, {}};
        // A sequence that breaks off once it has begun goes as far as it came, as a broken
        // character does; ESC [ and nothing of a sequence after it is Escape and a bracket.
        if (sequence.How == Reach::Complete || sequence.Length > 2) {
            Held.erase(0, sequence.Length);
            return {Outcome::NoKey, {}};
        }
    } else if (held[1] == 'O' && held.size() >= 3 && held[2] >= 0x40 && held[2] <= 0x7E) {
        Held.erase(0, 3);
        return {Outcome::NoKey, {}};
    }
    // Escape with a letter or digit right behind it is Alt and that key: a key without a
    // character, as on the PC, and not an Escape that erases a line and then a letter that runs
    // a command.
    if (std::optional<KeyEvent> alt = AltKeyFor(static_cast<unsigned char>(held[1]))) {
        Held.erase(0, 2);
        return {Outcome::Key, *alt};
    }
    Held.erase(0, 1);
    return {Outcome::Key, CharKey(EntryKey::Escape)};
}

KeyDecoder::Result KeyDecoder::Character(bool nothingMore) {
    const auto lead = static_cast<unsigned char>(Held[0]);
    char32_t character = lead;
    std::size_t length = 1;
    if (lead >= 0x80 && Unicode) {
        const Utf8Character read = DecodeUtf8(Held);
        if (read.How == Utf8Character::Read::CutShort && !nothingMore)
            return {Outcome::Unfinished, {}};
        if (read.How != Utf8Character::Read::Whole) {
            // A broken character: what there is of it goes, the byte that broke it stays.
            Held.erase(0, read.Length);
            return {Outcome::NoKey, {}};
        }
        character = read.Character;
        length = read.Length;
    } else if (lead >= 0x80) {
        // Outside UTF-8 the bytes are characters of the locale's own encoding, one byte or more
        // each; what the locale cannot read is no key.
        wchar_t wide = 0;
        std::mbstate_t state{};
        const std::size_t read = std::mbrtowc(&wide, Held.data(), Held.size(), &state);
        if (read == static_cast<std::size_t>(-2)) {
            if (!nothingMore) return {Outcome::Unfinished, {}};
            Held.clear();
            return {Outcome::NoKey, {}};
        }
        if (read == static_cast<std::size_t>(-1) || read == 0) {
            Held.erase(0, 1);
            return {Outcome::NoKey, {}};
        }
        character = static_cast<char32_t>(wide);
        length = read;
    }
    Held.erase(0, length);
    if (std::optional<KeyEvent> key = KeyFromCharacter(character)) return {Outcome::Key, *key};
    return {Outcome::NoKey, {}};
}

}  // namespace labeldesk
