#include "terminal/key_decoder.h"

#include <cwchar>
#include <utility>

#include "console/utf8.h"

namespace labeldesk {

namespace {

constexpr char Escape = '\x1b';
constexpr char Bell = '\x07';

// The C1 controls that open a control string (DCS, SOS, OSC, PM, APC) and the one that ends it.
constexpr unsigned char DeviceControl = 0x90;
constexpr unsigned char StartOfString = 0x98;
constexpr unsigned char StringTerminator = 0x9C;
constexpr unsigned char OperatingSystemCommand = 0x9D;
constexpr unsigned char PrivacyMessage = 0x9E;
constexpr unsigned char ApplicationCommand = 0x9F;

bool IsStringIntroducer(char32_t c1) {
    return c1 == DeviceControl || c1 == StartOfString || c1 == OperatingSystemCommand ||
           c1 == PrivacyMessage || c1 == ApplicationCommand;
}

// The 7-bit form of a control string's introducer: Escape and the byte 64 below the C1 control.
bool IsStringLetter(char letter) {
    return IsStringIntroducer(static_cast<unsigned char>(letter) + 0x40u);
}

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

// ESC O, the modifiers some terminals put in it (ESC O 5 P), and a final byte.
ControlSequence ScanSingleShift(std::string_view bytes) {
    using Reach = ControlSequence::Reach;
    std::size_t at = 2;
    while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) ++at;
    if (at == bytes.size()) return {Reach::Unfinished, at};
    if (bytes[at] >= 0x40 && bytes[at] <= 0x7E) return {Reach::Complete, at + 1};
    return {Reach::Broken, at};
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<EscapeSequence> sequences, bool unicode)
    : Sequences(std::move(sequences)), Unicode(unicode) {}

void KeyDecoder::Take(std::string_view bytes) { Held.append(bytes); }

KeyDecoder::Match KeyDecoder::MatchSequence(std::string_view bytes) const {
    Match match;
    for (const EscapeSequence& sequence : Sequences) {
        if (bytes.substr(0, sequence.Bytes.size()) == sequence.Bytes) {
            if (match.Whole == nullptr) match.Whole = &sequence;
        } else if (sequence.Bytes.size() > bytes.size() &&
                   std::string_view(sequence.Bytes).substr(0, bytes.size()) == bytes) {
            match.Longer = true;
        }
    }
    return match;
}

KeyDecoder::Result KeyDecoder::Next(bool nothingMore) {
    if (String != StringKind::None) return StringRest(nothingMore);
    if (Held.empty()) return {};
    if (Held[0] != Escape) return Character(nothingMore);

    const std::string_view held = Held;
    const Match match = MatchSequence(held);
    if (match.Whole != nullptr) {
        const KeyEvent key = match.Whole->Key;
        Held.erase(0, match.Whole->Bytes.size());
        return {Outcome::Key, key};
    }
    if (held.size() > 1 && held[1] == Escape)
        if (std::optional<Result> alt = AltSequence(nothingMore)) return *alt;
    if (match.Longer && !nothingMore) return {Outcome::Unfinished, {}};
    if (held.size() == 1) {
        if (!nothingMore) return {Outcome::Unfinished, {}};
        Held.erase(0, 1);
        return {Outcome::Key, CharKey(EntryKey::Escape)};
    }
    // A control string the terminal sends of its own: Escape, its letter and the string. ESC P
    // and ESC X are also Alt with a capital letter, which comes alone: the letter with nothing
    // after it is that key.
    if (IsStringLetter(held[1])) {
        if (held.size() > 2)
            return OpenString(held[1] == ']' ? StringKind::Osc : StringKind::Other, 2, nothingMore);
        if (!nothingMore) return {Outcome::Unfinished, {}};
    }
    // A sequence of a key the program does not know (a key the PC lacks, a report the terminal
    // sends of its own) is no Escape followed by letters that run commands.
    if (std::optional<Result> unknown = UnknownSequence(0, nothingMore)) return *unknown;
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

std::optional<KeyDecoder::Result> KeyDecoder::AltSequence(bool nothingMore) {
    const std::string_view rest = std::string_view(Held).substr(1);
    const Match match = MatchSequence(rest);
    if (match.Whole != nullptr) {
        // A key the PC has no code for with Alt is ignored whole: neither an Escape nor the key.
        const std::optional<KeyEvent> key = match.Whole->WithAlt;
        Held.erase(0, 1 + match.Whole->Bytes.size());
        if (key) return Result{Outcome::Key, *key};
        return Result{Outcome::NoKey, {}};
    }
    if (match.Longer && !nothingMore) return Result{Outcome::Unfinished, {}};
    return UnknownSequence(1, nothingMore);
}

std::optional<KeyDecoder::Result> KeyDecoder::UnknownSequence(std::size_t skip, bool nothingMore) {
    using Reach = ControlSequence::Reach;
    const std::string_view bytes = std::string_view(Held).substr(skip);
    if (bytes.size() < 2 || (bytes[1] != '[' && bytes[1] != 'O')) return std::nullopt;
    const ControlSequence sequence =
        bytes[1] == '[' ? ScanControlSequence(bytes) : ScanSingleShift(bytes);
    if (sequence.How == Reach::Unfinished && !nothingMore) return Result{Outcome::Unfinished, {}};
    // A sequence that breaks off once it has begun goes as far as it came, as a broken
    // character does; ESC [ and nothing of a sequence after it is Escape and a bracket.
    if (sequence.How == Reach::Complete || sequence.Length > 2) {
        Held.erase(0, skip + sequence.Length);
        return Result{Outcome::NoKey, {}};
    }
    return std::nullopt;
}

// In UTF-8 a C1 control is its UTF-8 form: a byte of its own there may be what is left of a
// broken character. Outside UTF-8 the byte is the C1 control where the locale reads it so, or
// reads it as nothing (the C locale); where it starts a character of the locale's own, it is that.
bool KeyDecoder::OpensString(unsigned char byte) const {
    if (!IsStringIntroducer(byte) || Unicode) return false;
    wchar_t wide = 0;
    std::mbstate_t state{};
    const char text = static_cast<char>(byte);
    const std::size_t read = std::mbrtowc(&wide, &text, 1, &state);
    return read == static_cast<std::size_t>(-1) ||
           (read == 1 && static_cast<char32_t>(wide) == char32_t{byte});
}

bool KeyDecoder::EndsString(unsigned char byte) const {
    if (byte != StringTerminator || Unicode) return false;
    wchar_t wide = 0;
    std::mbstate_t state{};
    const char text = static_cast<char>(byte);
    const std::size_t read = std::mbrtowc(&wide, &text, 1, &state);
    return read == static_cast<std::size_t>(-1) ||
           (read == 1 && static_cast<char32_t>(wide) == char32_t{byte});
}

KeyDecoder::Result KeyDecoder::OpenString(StringKind kind, std::size_t introducer,
                                          bool nothingMore) {
    Held.erase(0, introducer);
    String = kind;
    StringLength = 0;
    return StringRest(nothingMore);
}

KeyDecoder::Result KeyDecoder::CloseString() {
    String = StringKind::None;
    StringLength = 0;
    return {Outcome::NoKey, {}};
}

// A control string ends with ST (ESC \, or the C1 control where the locale makes it one), an
// OSC also with BEL; another Escape breaks it off and is read anew. Its bytes go as they come,
// so a string of any length is read through however many reads bring it.
KeyDecoder::Result KeyDecoder::StringRest(bool nothingMore) {
    std::size_t at = 0;
    auto endAfter = [&](std::size_t end) {
        Held.erase(0, end);
        return CloseString();
    };
    while (at < Held.size()) {
        if (StringLength >= MaxControlString) return endAfter(at);
        const auto byte = static_cast<unsigned char>(Held[at]);
        std::size_t length = 1;
        if (byte == Escape) {
            if (at + 1 == Held.size() && !nothingMore) break;  // the start of ESC \, may be
            if (at + 1 == Held.size()) return endAfter(at + 1);
            return endAfter(Held[at + 1] == '\\' ? at + 2 : at);
        }
        if (byte == Bell && String == StringKind::Osc) return endAfter(at + 1);
        if (byte >= 0x80 && Unicode) {
            const Utf8Character read = DecodeUtf8(std::string_view(Held).substr(at));
            if (read.How == Utf8Character::Read::CutShort && !nothingMore) break;
            if (read.How == Utf8Character::Read::Whole && read.Character == StringTerminator)
                return endAfter(at + read.Length);
            length = read.Length;
        } else if (byte >= 0x80 && EndsString(byte)) {
            return endAfter(at + 1);
        }
        at += length;
        StringLength += length;
    }
    Held.erase(0, at);
    // A string the wait for its rest broke off is gone as far as it came.
    if (nothingMore) return CloseString();
    return {Outcome::Unfinished, {}};
}

KeyDecoder::Result KeyDecoder::Character(bool nothingMore) {
    const auto lead = static_cast<unsigned char>(Held[0]);
    if (OpensString(lead))
        return OpenString(lead == OperatingSystemCommand ? StringKind::Osc : StringKind::Other, 1,
                          nothingMore);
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
    // The C1 control in its UTF-8 form opens a control string as the byte does.
    if (IsStringIntroducer(character))
        return OpenString(character == OperatingSystemCommand ? StringKind::Osc : StringKind::Other,
                          length, nothingMore);
    Held.erase(0, length);
    if (std::optional<KeyEvent> key = KeyFromCharacter(character)) return {Outcome::Key, *key};
    return {Outcome::NoKey, {}};
}

}  // namespace labeldesk
