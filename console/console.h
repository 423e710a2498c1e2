// The console the program talks to: the screen model, single-key reading with PC extended codes,
// line and number entry, and delays. What a real terminal does lives behind TerminalPort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen_model.h"

namespace labeldesk {

// Extended codes of the PC keyboard, delivered after a 0 by ReadKey.
namespace ExtendedKey {
constexpr std::uint8_t F1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t F7 = 65;
constexpr std::uint8_t F10 = 68;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PageUp = 73;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PageDown = 81;
constexpr std::uint8_t Insert = 82;
constexpr std::uint8_t Delete = 83;
constexpr std::uint8_t F11 = 133;
constexpr std::uint8_t F12 = 134;
}  // namespace ExtendedKey

// One keystroke as the terminal delivers it: a character (its Unicode code point; the control
// characters of line entry among them) or a key without a character, given by its extended code.
struct KeyEvent {
    bool Extended = false;
    char32_t Code = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
constexpr KeyEvent CharKey(char32_t c) { return {false, c}; }
constexpr KeyEvent ExtKey(std::uint8_t code) { return {true, code}; }

// What the console needs from a terminal. The real one, in terminal/, works the terminal through
// its terminfo description; tests feed keys.
class TerminalPort {
  public:
    virtual ~TerminalPort() = default;
    // Shows the model, then blocks for the next key.
    virtual KeyEvent WaitKey(const ScreenModel& screen) = 0;
    // Shows the model, then blocks for the given time; keys typed meanwhile stay queued.
    virtual void Wait(const ScreenModel& screen, int milliseconds) = 0;
    // Without waiting: takes an Escape typed since the last key was read, if there is one, and
    // leaves every other key typed meanwhile queued for the key reads that follow.
    virtual bool TakeEscape() { return false; }
};

// Control characters of line entry.
namespace EntryKey {
constexpr std::uint8_t CtrlA = 1;
constexpr std::uint8_t CtrlD = 4;
constexpr std::uint8_t CtrlF = 6;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t CtrlS = 19;
constexpr std::uint8_t Escape = 27;
}  // namespace EntryKey

constexpr int MaxEntryLength = 126;

class Console {
  public:
    explicit Console(TerminalPort& port) : Port(port) {}

    ScreenModel Screen;

    // A key without a character gives 0 first, then its extended code on the next call. A
    // character comes as its code page 437 byte; one the code page lacks is no command key and
    // is passed over.
    std::uint8_t ReadKey();
    // Line entry at the cursor into a field of `encoding`; returns the field's bytes of what was
    // typed, at most `maxWidth` cells of it. What is typed is composed first (e and a combining
    // acute are one é); a character the encoding cannot hold is not taken, and in code page 437
    // rings the bell.
    std::string ReadLine(int maxWidth, TextEncoding encoding = TextEncoding::Cp437);
    // Number entry at the cursor; no value when the typed run is not a valid number.
    std::optional<std::int32_t> ReadNumber();
    void Delay(int milliseconds);
    // True, and the key taken, when Escape has been typed meanwhile (to stop a printer that
    // waits); other keys stay queued.
    bool TakeEscape() { return Port.TakeEscape(); }
    // What the line entry under way holds so far, for a way out in the middle of it.
    const std::string& LineBeingTyped() const { return Typing; }

  private:
    std::string EnterLine(TextEncoding encoding);
    // The steps of the entry under way. Takes back the last character typed, from the entry and
    // the screen.
    void EraseTyped();
    // Takes one character that composes with nothing before it; false when it is not taken.
    bool PutTyped(char32_t c);
    // Takes a typed character, composed with the one before it where the two are one (e and a
    // combining acute), and as its composed form where it has one (the Ångström sign as Å);
    // false when nothing of it is taken.
    bool TakeTyped(char32_t c);

    TerminalPort& Port;
    std::optional<std::uint8_t> PendingExtended;
    // The console's one line buffer: the last line entered, typed over by the next entry, a
    // character at a time.
    std::u32string HeldLine;
    // The entry under way: its characters and, kept alongside, its bytes in the field's encoding;
    // that encoding, and the cells the characters take.
    std::u32string TypingCharacters;
    std::string Typing;
    TextEncoding TypingEncoding = TextEncoding::Cp437;
    int TypingWidth = 0;
};

// The number rule of ReadNumber on one run of characters above the blank: optional sign, then
// decimal digits up to 2^31-1, or "$" and up to eight hex digits taken as a 32-bit pattern.
std::optional<std::int32_t> ParseNumberRun(std::string_view run);

}  // namespace labeldesk
