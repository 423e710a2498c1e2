// From what the terminal delivers to the keystrokes of the PC keyboard: the sequences of keys
// without a character become extended codes, typed characters stay the Unicode characters they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/terminal_description.h"

namespace labeldesk {

// The escape sequences terminals send for the keys the program uses, in both cursor forms
// ("ESC [ D" and "ESC O D") and with Shift, Alt and Ctrl in xterm's form ("ESC [ 1 ; 5 D") and
// rxvt's ("ESC [ 3 $", "ESC O d"), whatever the terminal's description lists: a key that
// arrives as a sequence the description lacks must not be taken for Escape and letters that run
// commands. A key with Ctrl or Alt gives the PC's code for that combination. The keypad's keys in
// application mode ("ESC O r") are the keys they stand for with Num Lock off, whatever the
// description calls them.
struct EscapeSequence {
    std::string Bytes;
    KeyEvent Key;
    // The key with Alt, which terminals send as Escape and then the key's sequence: the PC's code
    // for that combination, or none where the PC has no code for it and the whole is ignored.
    std::optional<KeyEvent> WithAlt = std::nullopt;
};
const std::vector<EscapeSequence>& EscapeSequences();
// The sequences `terminal` names for the keys the program uses, then EscapeSequences(): where two
// differ in meaning, the terminal's description wins.
std::vector<EscapeSequence> TerminalKeySequences(const TerminalDescription& terminal);

// The keystroke for a typed character: ASCII as it is (DEL, which most terminals send for
// Backspace, as 8), others as themselves, the console deciding what a field holds; none for a C1
// control. The pictures of control codes (☺, ←) stay themselves and
// are never taken for the control codes: a pasted arrow must not act as Escape.
std::optional<KeyEvent> KeyFromCharacter(char32_t character);

// The PC keystroke for Alt and a letter or digit, which terminals send as Escape followed at once
// by the character: a key without a character, its extended code the key's scan code; so are Alt
// and Backspace (ESC DEL, ESC BS), Enter and Tab. None for other characters.
std::optional<KeyEvent> AltKeyFor(char32_t character);

}  // namespace labeldesk
