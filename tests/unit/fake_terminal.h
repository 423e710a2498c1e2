// A terminal for tests: hands out queued keys and records the delays asked for and the screens
// shown at them, so console and screen code runs without a tty.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"

namespace labeldesk {

// The key of a code page 437 byte's character: ASCII as it is, a byte above 127 its glyph.
inline KeyEvent CodePageKey(char byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    return CharKey(code < 0x80 ? char32_t{code} : Cp437ToUnicode(code));
}

class FakeTerminal : public TerminalPort {
  public:
    // Thrown when the code under test waits for a key that the test never queued; it also marks
    // the test failed, so a read that should not have happened cannot pass unnoticed.
    struct OutOfKeys : std::runtime_error {
        OutOfKeys() : std::runtime_error("waited for a key, but none was queued") {}
    };

    std::deque<KeyEvent> Keys;
    std::vector<int> Waits;                 // milliseconds of each Wait, in order
    std::vector<ScreenModel> ShownAtWaits;  // the screen at each Wait, in order
    int KeyWaits = 0;
    ScreenModel LastShown;  // the screen as it was at the latest wait

    // Queues one character key per code page 437 byte.
    FakeTerminal& Type(std::string_view bytes) {
        for (char c : bytes) Keys.push_back(CodePageKey(c));
        return *this;
    }
    // Queues one character key per character.
    FakeTerminal& Type(std::u32string_view characters) {
        for (char32_t c : characters) Keys.push_back(CharKey(c));
        return *this;
    }
    FakeTerminal& Press(KeyEvent key) {
        Keys.push_back(key);
        return *this;
    }
    // Queues the bytes and then Enter.
    FakeTerminal& TypeLine(std::string_view bytes) { return Type(bytes).Press(CharKey(13)); }

    KeyEvent WaitKey(const ScreenModel& screen) override {
        LastShown = screen;
        ++KeyWaits;
        if (Keys.empty()) {
            ADD_FAILURE() << "waited for a key with none queued; screen:\n" << screen.Dump();
            throw OutOfKeys();
        }
        KeyEvent key = Keys.front();
        Keys.pop_front();
        return key;
    }

    void Wait(const ScreenModel& screen, int milliseconds) override {
        LastShown = screen;
        Waits.push_back(milliseconds);
        ShownAtWaits.push_back(screen);
    }
};

// Keeps every screen shown at a key wait, to look at a command halfway through.
class SnapshotTerminal : public FakeTerminal {
  public:
    std::vector<ScreenModel> Seen;
    KeyEvent WaitKey(const ScreenModel& screen) override {
        Seen.push_back(screen);
        return FakeTerminal::WaitKey(screen);
    }
};

}  // namespace labeldesk
