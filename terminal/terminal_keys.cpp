#include "terminal/terminal_keys.h"

#include <curses.h>

#include <string_view>
#include <utility>

#include "console/cp437.h"

namespace labeldesk {

namespace {

constexpr std::uint8_t ShiftTab = 15;

struct KeyTableRow {
    int CursesCode;
    KeyEvent Key;
};

// The keypad's corner keys are what some terminals send for the keypad's Home, Page Up, End and
// Page Down.
constexpr KeyTableRow KeyTable[] = {
    {KEY_UP, ExtKey(ExtendedKey::Up)},
    {KEY_DOWN, ExtKey(ExtendedKey::Down)},
    {KEY_LEFT, ExtKey(ExtendedKey::Left)},
    {KEY_RIGHT, ExtKey(ExtendedKey::Right)},
    {KEY_HOME, ExtKey(ExtendedKey::Home)},
    {KEY_END, ExtKey(ExtendedKey::End)},
    {KEY_PPAGE, ExtKey(ExtendedKey::PageUp)},
    {KEY_NPAGE, ExtKey(ExtendedKey::PageDown)},
    {KEY_IC, ExtKey(ExtendedKey::Insert)},
    {KEY_DC, ExtKey(ExtendedKey::Delete)},
    {KEY_A1, ExtKey(ExtendedKey::Home)},
    {KEY_A3, ExtKey(ExtendedKey::PageUp)},
    {KEY_C1, ExtKey(ExtendedKey::End)},
    {KEY_C3, ExtKey(ExtendedKey::PageDown)},
    {KEY_BTAB, ExtKey(ShiftTab)},
    {KEY_F(1), ExtKey(ExtendedKey::F1)},
    {KEY_F(2), ExtKey(ExtendedKey::F1 + 1)},
    {KEY_F(3), ExtKey(ExtendedKey::F1 + 2)},
    {KEY_F(4), ExtKey(ExtendedKey::F1 + 3)},
    {KEY_F(5), ExtKey(ExtendedKey::F1 + 4)},
    {KEY_F(6), ExtKey(ExtendedKey::F1 + 5)},
    {KEY_F(7), ExtKey(ExtendedKey::F7)},
    {KEY_F(8), ExtKey(ExtendedKey::F1 + 7)},
    {KEY_F(9), ExtKey(ExtendedKey::F1 + 8)},
    {KEY_F(10), ExtKey(ExtendedKey::F10)},
    {KEY_F(11), ExtKey(ExtendedKey::F11)},
    {KEY_F(12), ExtKey(ExtendedKey::F12)},
    {KEY_BACKSPACE, CharKey(EntryKey::Backspace)},
    {KEY_ENTER, CharKey(EntryKey::Enter)},
};

constexpr char32_t Delete = 127;

}  // namespace

std::optional<KeyEvent> KeyFromCursesKey(int cursesKey) {
    for (const KeyTableRow& row : KeyTable)
        if (row.CursesCode == cursesKey) return row.Key;
    return std::nullopt;
}

namespace {
constexpr std::uint8_t NulKeyCode = 3;
}

std::optional<KeyEvent> KeyFromCharacter(char32_t character) {
    if (character == Delete) return CharKey(EntryKey::Backspace);
    // Ctrl-@ (Ctrl-Space on most terminals) is the PC's NUL key: no character, extended code 3.
    if (character == 0) return ExtKey(NulKeyCode);
    if (character < 0x80) return CharKey(static_cast<std::uint8_t>(character));
    std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte || *byte < 0x80) return std::nullopt;
    return CharKey(*byte);
}

std::optional<KeyEvent> AltKeyFor(char32_t character) {
    // The letter keys by rows of the keyboard, with the scan code of each row's first key.
    static constexpr std::pair<std::string_view, int> LetterRows[] = {
        {"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    if (character >= U'1' && character <= U'9')
        return ExtKey(static_cast<std::uint8_t>(120 + (character - U'1')));
    if (character == U'0') return ExtKey(129);
    if (character >= U'a' && character <= U'z') character -= U'a' - U'A';
    if (character < U'A' || character > U'Z') return std::nullopt;
    for (auto [row, firstCode] : LetterRows) {
        if (std::size_t at = row.find(static_cast<char>(character)); at != std::string_view::npos)
            return ExtKey(static_cast<std::uint8_t>(firstCode + static_cast<int>(at)));
    }
    return std::nullopt;
}

}  // namespace labeldesk
