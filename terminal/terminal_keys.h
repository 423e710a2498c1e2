// From what the terminal delivers to the keystrokes of the PC keyboard: curses' codes of keys
// without a character become extended codes, typed characters become code page 437 bytes.
#pragma once

#include <optional>

#include "console/console.h"

namespace labeldesk {

// The keystroke for a curses key code; none for a key the PC keyboard has no counterpart of.
std::optional<KeyEvent> KeyFromCursesKey(int cursesKey);

// The keystroke for a typed character: ASCII as it is (DEL, which most terminals send for
// Backspace, as 8), others by their code page 437 byte; none for a character without one. The
// pictures of control codes (☺, ←) are not taken for the control codes themselves: a pasted
// arrow must not act as Escape.
std::optional<KeyEvent> KeyFromCharacter(char32_t character);

// The PC keystroke for Alt and a letter or digit, which terminals send as Escape followed at once
// by the character: a key without a character, its extended code the key's scan code. None for
// other characters.
std::optional<KeyEvent> AltKeyFor(char32_t character);

}  // namespace labeldesk
