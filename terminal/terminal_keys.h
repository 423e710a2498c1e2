// From what the terminal delivers to the keystrokes of the PC keyboard: curses' codes of keys
// without a character become extended codes, typed characters become code page 437 bytes.
#pragma once

#include <optional>

#include "console/console.h"

namespace labeldesk {

// The curses key codes the key table knows (the values of curses' KEY_ names, which the table's
// source checks against them), so the table is usable without a terminal.
namespace CursesKey {
constexpr int Down = 0402;
constexpr int Up = 0403;
constexpr int Left = 0404;
constexpr int Right = 0405;
constexpr int Home = 0406;
constexpr int Backspace = 0407;
constexpr int F0 = 0410;
constexpr int F(int n) { return F0 + n; }
constexpr int Delete = 0512;
constexpr int Insert = 0513;
constexpr int PageDown = 0522;
constexpr int PageUp = 0523;
constexpr int Enter = 0527;  // Enter on the keypad
constexpr int KeypadUpperLeft = 0534;
constexpr int KeypadUpperRight = 0535;
constexpr int KeypadLowerLeft = 0537;
constexpr int KeypadLowerRight = 0540;
constexpr int BackTab = 0541;
constexpr int End = 0550;
}  // namespace CursesKey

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
