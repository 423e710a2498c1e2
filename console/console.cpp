/*
 * Turns key events from the port into bytes for the command loop and into lines and numbers typed
 * by the user. ReadLine and ReadNumber both go through EnterLine, which hands each character to
 * TakeTyped and, through it, to PutTyped. During an entry TypingCharacters, its encoded bytes in
 * Typing, its cell count in TypingWidth and the echo on the screen must agree, so PutTyped and
 * EraseTyped change them together. HeldLine outlasts an entry, which lets the next one bring its
 * characters back.
 */
#include "console/console.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/text_encoding.h"
#include "console/utf8.h"

namespace labeldesk {

namespace {

// The code page 437 byte of a typed character, where it has one that typing can give: not the
// pictures of control codes (☺, ←), which must not act as the keys they stand for.
std::optional<std::uint8_t> TypedCp437(char32_t character) {
    if (character < 0x80) {
        if (character < 0x20) return std::nullopt;
        return static_cast<std::uint8_t>(character);
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte || *byte < 0x80) return std::nullopt;
    return byte;
}

// The field's bytes of typed characters.
std::string BytesOfTyped(std::u32string_view characters, TextEncoding encoding) {
    std::string bytes;
    for (char32_t character : characters) {
        if (encoding == TextEncoding::Cp437)
            bytes += static_cast<char>(TypedCp437(character).value_or('?'));
        else
            AppendUtf8(bytes, character);
    }
    return bytes;
}

// A code page 437 field takes a character a cell, whatever width the glyph has elsewhere.
int CellsInField(char32_t character, TextEncoding encoding) {
    return encoding == TextEncoding::Cp437 ? 1 : CellWidth(character);
}

// PutTyped relies on this test: a character that passes for code page 437 has a byte, so its echo
// can use that byte unchecked.
bool FitsField(char32_t character, TextEncoding encoding) {
    return encoding == TextEncoding::Cp437 ? TypedCp437(character).has_value()
                                           : IsStorable(character);
}

}  // namespace

// An extended key takes two calls: the first returns 0, the second the held code without waiting.
// A character without a code page 437 byte is passed over and the wait goes on.
std::uint8_t Console::ReadKey() {
    if (PendingExtended) {
        std::uint8_t code = *PendingExtended;
        PendingExtended.reset();
        return code;
    }
    for (;;) {
        KeyEvent key = Port.WaitKey(Screen);
        if (key.Extended) {
            PendingExtended = static_cast<std::uint8_t>(key.Code);
            return 0;
        }
        if (key.Code < 0x80) return static_cast<std::uint8_t>(key.Code);
        if (const std::optional<std::uint8_t> byte = TypedCp437(key.Code)) return *byte;
    }
}

void Console::Delay(int milliseconds) { Port.Wait(Screen, milliseconds); }

// HeldLine is left alone, so an erased character can still be brought back. A character two cells
// wide is wiped by two backspaces, two blanks and two backspaces.
void Console::EraseTyped() {
    std::u32string& line = TypingCharacters;
    if (line.empty()) return;
    const int cells = CellsInField(line.back(), TypingEncoding);
    TypingWidth -= cells;
    line.pop_back();
    Typing = BytesOfTyped(line, TypingEncoding);
    const std::string back(static_cast<std::size_t>(cells), '\b');
    Screen.WriteText(back + std::string(static_cast<std::size_t>(cells), ' ') + back);
}

bool Console::PutTyped(char32_t c) {
    const TextEncoding encoding = TypingEncoding;
    if (!FitsField(c, encoding)) {
        // A letter the code page lacks is never lost without a sign.
        if (encoding == TextEncoding::Cp437 && IsStorable(c)) Screen.WriteText("\a");
        return false;
    }
    const int cells = CellsInField(c, encoding);
    // The limit counts cells, not characters: with one cell left, a two-cell character is refused
    // whole.
    if (TypingWidth + cells > MaxEntryLength) return false;
    std::u32string& line = TypingCharacters;
    // Typing goes into the held line too, so it can be brought back up to its own end, or up to
    // the furthest place this entry has typed.
    if (line.size() < HeldLine.size())
        HeldLine[line.size()] = c;
    else
        HeldLine.push_back(c);
    // The line grows only after the held line is written, because its old size is the index used
    // there.
    line.push_back(c);
    TypingWidth += cells;
    Typing = BytesOfTyped(line, encoding);
    if (encoding == TextEncoding::Cp437)
        Screen.WriteText(std::string(1, static_cast<char>(*TypedCp437(c))));
    else
        Screen.WriteCharacters(std::u32string(1, c));
    return true;
}

// A typed accent joins the letter before it where the pair makes one character the field can hold:
// "e" and then U+0301 erases the "e" and puts U+00E9 in its place.
bool Console::TakeTyped(char32_t c) {
    const std::u32string& line = TypingCharacters;
    if (!line.empty()) {
        const std::u32string together =
            CharactersOf(ComposedUtf8(Utf8Of(line.back()) + Utf8Of(c)), TextEncoding::Utf8);
        if (together.size() == 1 && FitsField(together[0], TypingEncoding)) {
            EraseTyped();
            return PutTyped(together[0]);
        }
    }
    bool taken = false;
    // PutTyped stands before `taken`, so that every character is tried even after one was
    // accepted.
    for (char32_t composed : CharactersOf(ComposedUtf8(Utf8Of(c)), TextEncoding::Utf8))
        taken = PutTyped(composed) || taken;
    return taken;
}

std::string Console::EnterLine(TextEncoding encoding) {
    // The second half of an extended key left unread must not turn up as a key after this entry.
    PendingExtended.reset();
    std::u32string& line = TypingCharacters;
    line.clear();
    Typing.clear();
    TypingEncoding = encoding;
    TypingWidth = 0;
    const std::u32string& held = HeldLine;
    for (;;) {
        KeyEvent key = Port.WaitKey(Screen);
        if (key.Extended) continue;
        const char32_t c = key.Code;
        switch (c) {
            case EntryKey::Enter:
                // Cuts off what is left of an older, longer line: with "SMITH" held, entering "SM"
                // leaves "SM" to bring back.
                HeldLine.resize(line.size());
                Screen.WriteText("\r\n");
                line.clear();
                return std::exchange(Typing, {});
            case EntryKey::Backspace:
            case EntryKey::CtrlS:
                EraseTyped();
                break;
            case EntryKey::Escape:
            case EntryKey::CtrlA:
                while (!line.empty()) EraseTyped();
                break;
            case EntryKey::CtrlD:
                if (line.size() < held.size()) TakeTyped(held[line.size()]);
                break;
            case EntryKey::CtrlF:
                // A refused character leaves the line no longer than before, so the loop has to
                // stop on TakeTyped's answer or it would try the same one forever.
                while (line.size() < held.size() && TakeTyped(held[line.size()])) {
                }
                break;
            default:
                if (c >= 32) TakeTyped(c);
        }
    }
}

// The width is applied only after Enter; the entry itself, and the held line, may run up to
// MaxEntryLength.
std::string Console::ReadLine(int maxWidth, TextEncoding encoding) {
    return FitToWidth(EnterLine(encoding), maxWidth, encoding);
}

std::optional<std::int32_t> ParseNumberRun(std::string_view run) {
    // A longer run is cut, not refused: 31 zeros followed by "15" read as 1.
    if (run.size() > 32) run = run.substr(0, 32);
    bool negative = false;
    if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
        negative = run[0] == '-';
        run.remove_prefix(1);
    }
    std::uint64_t value = 0;
    if (!run.empty() && run[0] == '$') {
        run.remove_prefix(1);
        // Eight hexadecimal digits fill 32 bits, so the loop below needs no overflow check.
        if (run.empty() || run.size() > 8) return std::nullopt;
        for (char c : run) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            int digit =
                std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            value = value << 4 | static_cast<std::uint64_t>(digit);
        }
    } else {
        if (run.empty()) return std::nullopt;
        for (char c : run) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Checked at each digit, so the value never grows far past the limit. The sign is not
            // yet applied, so "-2147483648" is refused too.
            if (value > 0x7FFFFFFFu) return std::nullopt;
        }
    }
    auto pattern = static_cast<std::uint32_t>(value);
    // Negating the unsigned pattern wraps instead of overflowing: "-$80000000" gives the lowest
    // 32-bit number, and "$FFFFFFFF" without a sign gives -1.
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> Console::ReadNumber() {
    for (;;) {
        std::string line = EnterLine(TextEncoding::Cp437);
        // Only the first run between blanks counts: " 12 34" gives 12. The casts keep bytes from
        // 0x80 up from comparing as negative and passing for blanks.
        std::size_t start = 0;
        while (start < line.size() && static_cast<std::uint8_t>(line[start]) <= 32) ++start;
        if (start == line.size()) continue;  // nothing but blanks: wait for the next line
        std::size_t end = start;
        while (end < line.size() && static_cast<std::uint8_t>(line[end]) > 32) ++end;
        return ParseNumberRun(std::string_view(line).substr(start, end - start));
    }
}

}  // namespace labeldesk
