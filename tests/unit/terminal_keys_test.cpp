#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>

namespace labeldesk {
namespace {

TEST(TerminalKeysTest, KeysWithoutACharacterGiveTheirPcCodes) {
    struct Case {
        int CursesKey;
        KeyEvent Key;
    };
    const Case cases[] = {
        {CursesKey::Up, ExtKey(72)},
        {CursesKey::Down, ExtKey(80)},
        {CursesKey::Left, ExtKey(75)},
        {CursesKey::Right, ExtKey(77)},
        {CursesKey::Home, ExtKey(71)},
        {CursesKey::End, ExtKey(79)},
        {CursesKey::PageUp, ExtKey(73)},
        {CursesKey::PageDown, ExtKey(81)},
        {CursesKey::Insert, ExtKey(82)},
        {CursesKey::Delete, ExtKey(83)},
        {CursesKey::KeypadUpperLeft, ExtKey(71)},
        {CursesKey::KeypadLowerRight, ExtKey(81)},
        {CursesKey::F(1), ExtKey(59)},
        {CursesKey::F(2), ExtKey(60)},
        {CursesKey::F(7), ExtKey(65)},
        {CursesKey::F(10), ExtKey(68)},
        {CursesKey::F(11), ExtKey(133)},
        {CursesKey::F(12), ExtKey(134)},
        {CursesKey::Backspace, CharKey(8)},
        {CursesKey::Enter, CharKey(13)},
    };
    for (const Case& c : cases) {
        std::optional<KeyEvent> key = KeyFromCursesKey(c.CursesKey);
        ASSERT_TRUE(key.has_value()) << "curses key " << c.CursesKey;
        EXPECT_EQ(key->Extended, c.Key.Extended) << "curses key " << c.CursesKey;
        EXPECT_EQ(key->Code, c.Key.Code) << "curses key " << c.CursesKey;
    }
}

TEST(TerminalKeysTest, FunctionKeysOneToTenRunWithoutGaps) {
    for (int n = 1; n <= 10; ++n) {
        std::optional<KeyEvent> key = KeyFromCursesKey(CursesKey::F(n));
        ASSERT_TRUE(key.has_value()) << "F" << n;
        EXPECT_EQ(*key, ExtKey(static_cast<std::uint8_t>(58 + n))) << "F" << n;
    }
}

TEST(TerminalKeysTest, KeysThePcLacksAreIgnored) {
    // F13, a mouse event (KEY_MOUSE) and the keypad's centre (KEY_B2).
    for (int cursesKey : {CursesKey::F(13), 0631, 0536, 0})
        EXPECT_FALSE(KeyFromCursesKey(cursesKey).has_value()) << "curses key " << cursesKey;
}

TEST(TerminalKeysTest, TypedCharactersGiveCodePageBytes) {
    struct Case {
        char32_t Character;
        int Byte;
    };
    const Case cases[] = {
        {U'a', 'a'}, {U'Q', 'Q'}, {U' ', 32},  {13, 13},    {3, 3},           {19, 19},
        {17, 17},    {27, 27},    {8, 8},      {127, 8},    {U'é', 130},      {U'Ü', 154},
        {U'£', 156}, {U'½', 171}, {U'─', 196}, {U'ß', 225}, {U'\u00A0', 255},
    };
    for (const Case& c : cases) {
        std::optional<KeyEvent> key = KeyFromCharacter(c.Character);
        ASSERT_TRUE(key.has_value()) << "character " << static_cast<unsigned>(c.Character);
        EXPECT_EQ(*key, CharKey(static_cast<std::uint8_t>(c.Byte)))
            << "character " << static_cast<unsigned>(c.Character);
    }
}

TEST(TerminalKeysTest, AltWithALetterOrDigitIsAKeyWithoutACharacter) {
    const std::pair<char32_t, int> cases[] = {{U'q', 16},  {U'P', 25}, {U'a', 30}, {U'd', 32},
                                              {U'L', 38},  {U'z', 44}, {U'm', 50}, {U'1', 120},
                                              {U'9', 128}, {U'0', 129}};
    for (auto [character, code] : cases)
        EXPECT_EQ(AltKeyFor(character), ExtKey(static_cast<std::uint8_t>(code)))
            << "Alt and " << static_cast<char>(character);
    for (char32_t other : {U'[', U'-', U' ', U'é', char32_t{13}})
        EXPECT_FALSE(AltKeyFor(other).has_value()) << static_cast<unsigned>(other);
}

TEST(TerminalKeysTest, CtrlAtIsTheNulKeyWithoutACharacter) {
    EXPECT_EQ(KeyFromCharacter(0), ExtKey(3));
}

TEST(TerminalKeysTest, CharactersWithoutACodePageByteOrOnlyAControlPictureAreIgnored) {
    for (char32_t character : {U'€', U'😀', U'←', U'☺', U'⌂'})
        EXPECT_FALSE(KeyFromCharacter(character).has_value())
            << "character " << static_cast<unsigned>(character);
}

}  // namespace
}  // namespace labeldesk
