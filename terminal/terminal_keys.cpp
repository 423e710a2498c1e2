#include "terminal/terminal_keys.h"

#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/utf8.h"
#include "terminal/terminal_description.h"

namespace labeldesk {

namespace {

constexpr std::uint8_t ShiftTab = 15;

struct DescribedKey {
    std::string TerminalDescription::*Bytes;
    KeyEvent Key;
};

// The keypad's corner keys are what some terminals send for the keypad's Home, Page Up, End and
// Page Down.
constexpr DescribedKey DescribedKeys[] = {
    {&TerminalDescription::KeyUp, ExtKey(ExtendedKey::Up)},
    {&TerminalDescription::KeyDown, ExtKey(ExtendedKey::Down)},
    {&TerminalDescription::KeyLeft, ExtKey(ExtendedKey::Left)},
    {&TerminalDescription::KeyRight, ExtKey(ExtendedKey::Right)},
    {&TerminalDescription::KeyHome, ExtKey(ExtendedKey::Home)},
    {&TerminalDescription::KeyEnd, ExtKey(ExtendedKey::End)},
    {&TerminalDescription::KeyPageUp, ExtKey(ExtendedKey::PageUp)},
    {&TerminalDescription::KeyPageDown, ExtKey(ExtendedKey::PageDown)},
    {&TerminalDescription::KeyInsert, ExtKey(ExtendedKey::Insert)},
    {&TerminalDescription::KeyDelete, ExtKey(ExtendedKey::Delete)},
    {&TerminalDescription::KeypadTopLeft, ExtKey(ExtendedKey::Home)},
    {&TerminalDescription::KeypadTopRight, ExtKey(ExtendedKey::PageUp)},
    {&TerminalDescription::KeypadBottomLeft, ExtKey(ExtendedKey::End)},
    {&TerminalDescription::KeypadBottomRight, ExtKey(ExtendedKey::PageDown)},
    {&TerminalDescription::KeyBackTab, ExtKey(ShiftTab)},
    {&TerminalDescription::KeyF1, ExtKey(ExtendedKey::F1)},
    {&TerminalDescription::KeyF2, ExtKey(ExtendedKey::F1 + 1)},
    {&TerminalDescription::KeyF3, ExtKey(ExtendedKey::F1 + 2)},
    {&TerminalDescription::KeyF4, ExtKey(ExtendedKey::F1 + 3)},
    {&TerminalDescription::KeyF5, ExtKey(ExtendedKey::F1 + 4)},
    {&TerminalDescription::KeyF6, ExtKey(ExtendedKey::F1 + 5)},
    {&TerminalDescription::KeyF7, ExtKey(ExtendedKey::F7)},
    {&TerminalDescription::KeyF8, ExtKey(ExtendedKey::F1 + 7)},
    {&TerminalDescription::KeyF9, ExtKey(ExtendedKey::F1 + 8)},
    {&TerminalDescription::KeyF10, ExtKey(ExtendedKey::F10)},
    {&TerminalDescription::KeyF11, ExtKey(ExtendedKey::F11)},
    {&TerminalDescription::KeyF12, ExtKey(ExtendedKey::F12)},
    {&TerminalDescription::KeyBackspace, CharKey(EntryKey::Backspace)},
    {&TerminalDescription::KeypadEnter, CharKey(EntryKey::Enter)},
};

constexpr char32_t Delete = 127;

}  // namespace

namespace {

// The PC's codes for a key alone and with Shift, Ctrl and Alt; 0 where the PC has none and the
// key alone stands in.
struct ModifiedCodes {
    std::uint8_t Alone, Shift, Ctrl, Alt;
};

// Where a modifier parameter (2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl, 6 Shift-Ctrl, 7 Ctrl-Alt,
// 8 all three) takes a key: Ctrl first, then Alt, then Shift, as the PC's keyboard reads them.
KeyEvent WithModifiers(const ModifiedCodes& codes, int parameter) {
    const int bits = parameter - 1;
    std::uint8_t code = codes.Alone;
    if (bits & 4)
        code = codes.Ctrl;
    else if (bits & 2)
        code = codes.Alt;
    else if (bits & 1)
        code = codes.Shift;
    return ExtKey(code ? code : codes.Alone);
}

constexpr int ShiftParameter = 2;
constexpr int CtrlParameter = 5;
constexpr int CtrlShiftParameter = 6;

// rxvt tells the modifiers of a key that ends in a tilde by the last byte in place of the tilde,
// with no modifier parameter: ESC [ 3 $ is xterm's ESC [ 3 ; 2 ~.
struct RxvtEnding {
    char Last;
    int Parameter;
};
constexpr RxvtEnding RxvtEndings[] = {
    {'$', ShiftParameter}, {'^', CtrlParameter}, {'@', CtrlShiftParameter}};

// The PC's code for a key with Alt, from the code of the key alone; none where the PC has none.
std::optional<KeyEvent> AltOf(KeyEvent alone);

// The keypad in application mode, Num Lock off: 0 Insert, 1 End, 2 Down, 3 Page Down, 4 Left,
// 6 Right, 7 Home, 8 Up, 9 Page Up, the point Delete, and Enter and the four signs as they are
// (the PC's keypad gives them whatever Num Lock says). 5, the comma and the equals sign are keys
// the PC's keypad lacks. A keypad key with Alt has no code of its own on the PC (Alt and the
// keypad make a character by its number), so it is ignored.
struct KeypadKey {
    char Last;
    KeyEvent Key;
};
constexpr KeypadKey KeypadKeys[] = {{'p', ExtKey(ExtendedKey::Insert)},
                                    {'q', ExtKey(ExtendedKey::End)},
                                    {'r', ExtKey(ExtendedKey::Down)},
                                    {'s', ExtKey(ExtendedKey::PageDown)},
                                    {'t', ExtKey(ExtendedKey::Left)},
                                    {'v', ExtKey(ExtendedKey::Right)},
                                    {'w', ExtKey(ExtendedKey::Home)},
                                    {'x', ExtKey(ExtendedKey::Up)},
                                    {'y', ExtKey(ExtendedKey::PageUp)},
                                    {'n', ExtKey(ExtendedKey::Delete)},
                                    {'M', CharKey(EntryKey::Enter)},
                                    {'k', CharKey(U'+')},
                                    {'m', CharKey(U'-')},
                                    {'j', CharKey(U'*')},
                                    {'o', CharKey(U'/')}};

bool IsKeypadSequence(std::string_view bytes) {
    for (const KeypadKey& key : KeypadKeys)
        if (bytes == std::string{'\x1b', 'O', key.Last}) return true;
    return false;
}

std::vector<EscapeSequence> MakeEscapeSequences() {
    std::vector<EscapeSequence> table;
    auto add = [&](std::string bytes, KeyEvent key, std::optional<KeyEvent> withAlt = {}) {
        table.push_back({std::move(bytes), key, withAlt});
    };
    for (const KeypadKey& key : KeypadKeys) add(std::string{'\x1b', 'O', key.Last}, key.Key);
    // Keys that end in a letter: ESC [ x and ESC O x, and with modifiers ESC [ 1 ; m x.
    struct LetterKey {
        char Letter;
        ModifiedCodes Codes;
    };
    const LetterKey letterKeys[] = {
        {'A', {ExtendedKey::Up, 0, 141, 152}},     {'B', {ExtendedKey::Down, 0, 145, 160}},
        {'C', {ExtendedKey::Right, 0, 116, 157}},  {'D', {ExtendedKey::Left, 0, 115, 155}},
        {'H', {ExtendedKey::Home, 0, 119, 151}},   {'F', {ExtendedKey::End, 0, 117, 159}},
        {'P', {ExtendedKey::F1, 84, 94, 104}},     {'Q', {ExtendedKey::F1 + 1, 85, 95, 105}},
        {'R', {ExtendedKey::F1 + 2, 86, 96, 106}}, {'S', {ExtendedKey::F1 + 3, 87, 97, 107}},
    };
    for (const LetterKey& key : letterKeys) {
        const std::string letter(1, key.Letter);
        const KeyEvent alone = ExtKey(key.Codes.Alone), alt = ExtKey(key.Codes.Alt);
        // ESC [ P and its kin are no function keys on most terminals; only ESC O P is.
        if (key.Letter < 'P') add("\x1b[" + letter, alone, alt);
        add("\x1bO" + letter, alone, alt);
        for (int m = 2; m <= 8; ++m)
            add("\x1b[1;" + std::to_string(m) + letter, WithModifiers(key.Codes, m));
        // rxvt's arrows: the letter in lower case, ESC [ with Shift and ESC O with Ctrl.
        if (key.Letter <= 'D') {
            const std::string lower(1, static_cast<char>(key.Letter - 'A' + 'a'));
            add("\x1b[" + lower, WithModifiers(key.Codes, ShiftParameter));
            add("\x1bO" + lower, WithModifiers(key.Codes, CtrlParameter));
        }
    }
    // Keys that end in a tilde: ESC [ n ~, and with modifiers ESC [ n ; m ~.
    struct TildeKey {
        int Number;
        ModifiedCodes Codes;
    };
    const TildeKey tildeKeys[] = {
        {1, {ExtendedKey::Home, 0, 119, 151}},     {2, {ExtendedKey::Insert, 0, 146, 162}},
        {3, {ExtendedKey::Delete, 0, 147, 163}},   {4, {ExtendedKey::End, 0, 117, 159}},
        {5, {ExtendedKey::PageUp, 0, 132, 153}},   {6, {ExtendedKey::PageDown, 0, 118, 161}},
        {7, {ExtendedKey::Home, 0, 119, 151}},     {8, {ExtendedKey::End, 0, 117, 159}},
        {11, {ExtendedKey::F1, 84, 94, 104}},      {12, {ExtendedKey::F1 + 1, 85, 95, 105}},
        {13, {ExtendedKey::F1 + 2, 86, 96, 106}},  {14, {ExtendedKey::F1 + 3, 87, 97, 107}},
        {15, {ExtendedKey::F1 + 4, 88, 98, 108}},  {17, {ExtendedKey::F1 + 5, 89, 99, 109}},
        {18, {ExtendedKey::F7, 90, 100, 110}},     {19, {ExtendedKey::F1 + 7, 91, 101, 111}},
        {20, {ExtendedKey::F1 + 8, 92, 102, 112}}, {21, {ExtendedKey::F10, 93, 103, 113}},
        {23, {ExtendedKey::F11, 135, 137, 139}},   {24, {ExtendedKey::F12, 136, 138, 140}},
    };
    for (const TildeKey& key : tildeKeys) {
        const std::string number = std::to_string(key.Number);
        add("\x1b[" + number + "~", ExtKey(key.Codes.Alone), ExtKey(key.Codes.Alt));
        for (int m = 2; m <= 8; ++m)
            add("\x1b[" + number + ";" + std::to_string(m) + "~", WithModifiers(key.Codes, m));
        for (const RxvtEnding& ending : RxvtEndings)
            add("\x1b[" + number + ending.Last, WithModifiers(key.Codes, ending.Parameter));
    }
    // rxvt's Shift+F3 to Shift+F10, which are also F13 to F20 on the terminals that have them:
    // Shift adds ten to a function key's number there (so Shift+F1 and Shift+F2 are F11 and F12,
    // the same bytes), and Ctrl with them ends in ^. With Alt, Alt wins over Shift, as on the PC.
    struct ShiftedKey {
        int Number;
        std::uint8_t Shift, Ctrl, Alt;
    };
    const ShiftedKey shiftedKeys[] = {{25, 86, 96, 106},  {26, 87, 97, 107},  {28, 88, 98, 108},
                                      {29, 89, 99, 109},  {31, 90, 100, 110}, {32, 91, 101, 111},
                                      {33, 92, 102, 112}, {34, 93, 103, 113}};
    for (const ShiftedKey& key : shiftedKeys) {
        const std::string number = std::to_string(key.Number);
        add("\x1b[" + number + "~", ExtKey(key.Shift), ExtKey(key.Alt));
        add("\x1b[" + number + "^", ExtKey(key.Ctrl));
    }
    // Shift+Tab, which not every description names (st's has no kcbt).
    add("\x1b[Z", ExtKey(ShiftTab));
    // The Linux console's F1 to F5.
    for (char letter = 'A'; letter <= 'E'; ++letter) {
        const auto offset = static_cast<std::uint8_t>(letter - 'A');
        add(std::string("\x1b[[") + letter,
            ExtKey(static_cast<std::uint8_t>(ExtendedKey::F1 + offset)),
            ExtKey(static_cast<std::uint8_t>(104 + offset)));
    }
    return table;
}

std::optional<KeyEvent> AltOf(KeyEvent alone) {
    if (!alone.Extended) return std::nullopt;
    for (const EscapeSequence& known : EscapeSequences())
        if (known.Key == alone && known.WithAlt) return known.WithAlt;
    return std::nullopt;
}

}  // namespace

const std::vector<EscapeSequence>& EscapeSequences() {
    static const std::vector<EscapeSequence> table = MakeEscapeSequences();
    return table;
}

std::vector<EscapeSequence> TerminalKeySequences(const TerminalDescription& terminal) {
    std::vector<EscapeSequence> sequences;
    for (const DescribedKey& key : DescribedKeys) {
        const std::string& bytes = terminal.*key.Bytes;
        // Only a sequence can be told from typed characters; a single byte (Backspace as ^H or
        // DEL) is read as the character it is. A keypad key is the key it stands for, whatever
        // the description names it (vt100's calls its keypad's digits F5 to F10 and its
        // corners, by their places on the VT100's keypad).
        if (bytes.size() < 2 || bytes[0] != '\x1b' || IsKeypadSequence(bytes)) continue;
        sequences.push_back({bytes, key.Key, AltOf(key.Key)});
    }
    const std::vector<EscapeSequence>& known = EscapeSequences();
    sequences.insert(sequences.end(), known.begin(), known.end());
    return sequences;
}

namespace {
constexpr std::uint8_t NulKeyCode = 3;
}

std::optional<KeyEvent> KeyFromCharacter(char32_t character) {
    if (character == Delete) return CharKey(EntryKey::Backspace);
    // Ctrl-@ (Ctrl-Space on most terminals) is the PC's NUL key: no character, extended code 3.
    if (character == 0) return ExtKey(NulKeyCode);
    if (character < 0x80) return CharKey(character);
    // The C1 controls stand for nothing typed. Everything else goes on, a combining mark too: the
    // console composes it with the letter before it, and drops what no field can hold.
    if (character < 0xA0 || !HasUtf8Form(character)) return std::nullopt;
    return CharKey(character);
}

std::optional<KeyEvent> AltKeyFor(char32_t character) {
    // Backspace (DEL or BS), Enter and Tab with Alt have codes of their own on the PC.
    if (character == Delete || character == EntryKey::Backspace) return ExtKey(14);
    if (character == EntryKey::Enter) return ExtKey(28);
    if (character == U'\t') return ExtKey(165);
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
