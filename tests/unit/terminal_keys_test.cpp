#include "terminal/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "terminal_descriptions.h"

namespace labeldesk {
namespace {

// The keys a terminal's description names, as that terminal sends them.
TEST(TerminalKeysTest, KeysTheTerminalDescriptionNamesGiveTheirPcCodes) {
    struct Case {
        const char* Terminal;
        const char* Bytes;
        KeyEvent Key;
    };
    const Case cases[] = {
        {"xterm-256color", "\x1bOH", ExtKey(71)},  {"xterm-256color", "\x1b[Z", ExtKey(15)},
        {"xterm-256color", "\x1bOM", CharKey(13)}, {"xterm-256color", "\x1b[5~", ExtKey(73)},
        {"linux", "\x1b[[A", ExtKey(59)},          {"linux", "\x1b[1~", ExtKey(71)},
        {"vt100", "\x1bOP", ExtKey(59)},           {"vt100", "\x1bOA", ExtKey(72)},
        {"rxvt", "\x1b[7~", ExtKey(71)},           {"rxvt", "\x1b[8~", ExtKey(79)},
    };
    for (const Case& c : cases) {
        const std::vector<EscapeSequence> table =
            TerminalKeySequences(LiteralDescription(c.Terminal));
        auto found = std::find_if(table.begin(), table.end(),
                                  [&](const EscapeSequence& row) { return row.Bytes == c.Bytes; });
        ASSERT_NE(found, table.end()) << c.Terminal << " " << c.Bytes + 1;
        EXPECT_EQ(found->Key, c.Key) << c.Terminal << " " << c.Bytes + 1;
    }
}

// rxvt-unicode's shifted and Ctrl keys, as its description spells them (kDC is Shift+Delete,
// kDC5 Ctrl+Delete, kDC6 Ctrl+Shift+Delete), give the PC's codes for those keys: the first row of
// the table that holds the bytes, as the decoder takes them.
TEST(TerminalKeysTest, RxvtUnicodesModifiedKeysGiveThePcCodes) {
    int status = 0;
    ASSERT_EQ(setupterm("rxvt-unicode-256color", -1, &status), OK);
    const std::vector<EscapeSequence> table =
        TerminalKeySequences(LiteralDescription("rxvt-unicode-256color"));
    const std::pair<const char*, int> cases[] = {
        {"kIC", 82},    {"kIC5", 146},  {"kIC6", 146},  {"kDC", 83},    {"kDC5", 147},
        {"kDC6", 147},  {"kPRV", 73},   {"kPRV5", 132}, {"kPRV6", 132}, {"kNXT", 81},
        {"kNXT5", 118}, {"kNXT6", 118}, {"kHOM", 71},   {"kHOM5", 119}, {"kHOM6", 119},
        {"kEND", 79},   {"kEND5", 117}, {"kEND6", 117}, {"kUP", 72},    {"kDN", 80},
        {"kRIT", 77},   {"kLFT", 75},   {"kUP5", 141},  {"kDN5", 145},  {"kRIT5", 116},
        {"kLFT5", 115},
    };
    std::vector<std::string> spelt;
    for (const auto& named : cases) {
        const char* bytes = tigetstr(named.first);
        spelt.push_back(bytes != nullptr && bytes != reinterpret_cast<char*>(-1) ? bytes : "");
    }
    del_curterm(cur_term);
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        auto [name, code] = cases[at];
        const std::string& bytes = spelt[at];
        ASSERT_FALSE(bytes.empty()) << name << " is not in the description";
        auto found = std::find_if(table.begin(), table.end(),
                                  [&](const EscapeSequence& row) { return row.Bytes == bytes; });
        ASSERT_NE(found, table.end()) << name << " " << bytes.substr(1);
        EXPECT_EQ(found->Key, ExtKey(static_cast<std::uint8_t>(code)))
            << name << " " << bytes.substr(1);
    }
}

// Characters reach the console as themselves, whatever file they are typed into: the console
// decides what a field can hold. DEL is Backspace, as most terminals send it.
TEST(TerminalKeysTest, TypedCharactersAreTheirUnicodeCharacters) {
    struct Case {
        char32_t Character;
        char32_t Key;
    };
    const Case cases[] = {
        {U'a', U'a'},      {U'Q', U'Q'}, {U' ', 32},   {13, 13},     {3, 3},         {19, 19},
        {27, 27},          {8, 8},       {127, 8},     {U'é', U'é'}, {U'£', U'£'},   {U'─', U'─'},
        {U'\u00A0', 0xA0}, {U'Ł', U'Ł'}, {U'λ', U'λ'}, {U'€', U'€'}, {U'東', U'東'}, {U'😀', U'😀'},
        {U'☺', U'☺'},      {U'←', U'←'},
    };
    for (const Case& c : cases) {
        std::optional<KeyEvent> key = KeyFromCharacter(c.Character);
        ASSERT_TRUE(key.has_value()) << "character " << static_cast<unsigned>(c.Character);
        EXPECT_EQ(*key, CharKey(c.Key)) << "character " << static_cast<unsigned>(c.Character);
    }
}

TEST(TerminalKeysTest, AltWithALetterOrDigitIsAKeyWithoutACharacter) {
    const std::pair<char32_t, int> cases[] = {{U'q', 16},  {U'P', 25}, {U'a', 30}, {U'd', 32},
                                              {U'L', 38},  {U'z', 44}, {U'm', 50}, {U'1', 120},
                                              {U'9', 128}, {U'0', 129}};
    for (auto [character, code] : cases)
        EXPECT_EQ(AltKeyFor(character), ExtKey(static_cast<std::uint8_t>(code)))
            << "Alt and " << static_cast<char>(character);
    for (char32_t other : {U'[', U'-', U' ', U'é', char32_t{27}})
        EXPECT_FALSE(AltKeyFor(other).has_value()) << static_cast<unsigned>(other);
    // Backspace, as DEL or BS, Enter and Tab: the PC's codes with Alt, no erase and no Enter.
    const std::pair<char32_t, int> controls[] = {{127, 14}, {8, 14}, {13, 28}, {9, 165}};
    for (auto [character, code] : controls)
        EXPECT_EQ(AltKeyFor(character), ExtKey(static_cast<std::uint8_t>(code)))
            << "Alt and " << static_cast<unsigned>(character);
}

// The keypad's keys in application mode are the keys they stand for with Num Lock off, whatever
// a description calls them: vt100's names its digits F5 to F10 and its corners by their places
// on the VT100's keypad (the 1 its top left), and keypad 8 must not be F10, which deletes.
TEST(TerminalKeysTest, KeypadKeysAreWhatTheyStandForWhateverTheDescriptionNamesThem) {
    struct Case {
        const char* Bytes;
        KeyEvent Key;
    };
    const Case cases[] = {
        {"\x1bOp", ExtKey(82)}, {"\x1bOq", ExtKey(79)},  {"\x1bOr", ExtKey(80)},
        {"\x1bOs", ExtKey(81)}, {"\x1bOt", ExtKey(75)},  {"\x1bOv", ExtKey(77)},
        {"\x1bOw", ExtKey(71)}, {"\x1bOx", ExtKey(72)},  {"\x1bOy", ExtKey(73)},
        {"\x1bOn", ExtKey(83)}, {"\x1bOM", CharKey(13)}, {"\x1bOk", CharKey(U'+')},
    };
    for (const char* terminal : {"vt100", "vt220", "xterm-256color", "rxvt-unicode-256color",
                                 "st-256color", "tmux-256color", "screen"}) {
        const std::vector<EscapeSequence> table =
            TerminalKeySequences(LiteralDescription(terminal));
        for (const Case& c : cases) {
            auto found = std::find_if(table.begin(), table.end(), [&](const EscapeSequence& row) {
                return row.Bytes == c.Bytes;
            });
            ASSERT_NE(found, table.end()) << terminal << " " << c.Bytes + 1;
            EXPECT_EQ(found->Key, c.Key) << terminal << " " << c.Bytes + 1;
            EXPECT_FALSE(found->WithAlt.has_value()) << terminal << " " << c.Bytes + 1;
        }
    }
}

// A key a description names has the PC's code with Alt, which Escape before its sequence gives.
TEST(TerminalKeysTest, KeysTheDescriptionNamesHaveTheirAltCodes) {
    int status = 0;
    ASSERT_EQ(setupterm("xterm-256color", -1, &status), OK);
    const std::vector<std::pair<const char*, int>> named = {
        {"khome", 151}, {"kend", 159}, {"kcuu1", 152}, {"kf1", 104}, {"kf12", 140}, {"kdch1", 163}};
    std::vector<std::string> spelt;
    for (const auto& [name, code] : named) spelt.push_back(tigetstr(name));
    const std::vector<EscapeSequence> table =
        TerminalKeySequences(LiteralDescription("xterm-256color"));
    del_curterm(cur_term);
    for (std::size_t at = 0; at < named.size(); ++at) {
        auto found = std::find_if(table.begin(), table.end(), [&](const EscapeSequence& row) {
            return row.Bytes == spelt[at];
        });
        ASSERT_NE(found, table.end()) << named[at].first;
        EXPECT_EQ(found->WithAlt, ExtKey(static_cast<std::uint8_t>(named[at].second)))
            << named[at].first;
    }
}

TEST(TerminalKeysTest, CtrlAtIsTheNulKeyWithoutACharacter) {
    // Character 3 gives CharKey(3), so the kind of key, not its number, tells the two apart.
    EXPECT_EQ(KeyFromCharacter(0), ExtKey(3));
}

// The C1 controls and what is no character at all stand for nothing typed.
TEST(TerminalKeysTest, C1ControlsAndNonCharactersAreIgnored) {
    for (char32_t character :
         {char32_t{0x80}, char32_t{0x85}, char32_t{0x9F}, char32_t{0xD800}, char32_t{0x110000}})
        EXPECT_FALSE(KeyFromCharacter(character).has_value())
            << "character " << static_cast<unsigned>(character);
}

// Each sequence a terminal may send gives the PC's code for its key and modifiers.
TEST(TerminalKeysTest, EscapeSequencesGiveThePcKeys) {
    struct Case {
        const char* Bytes;
        KeyEvent Key;
    };
    const Case cases[] = {
        {"\x1b[D", ExtKey(75)},     {"\x1bOD", ExtKey(75)},      {"\x1b[1;2D", ExtKey(75)},
        {"\x1b[1;5D", ExtKey(115)}, {"\x1b[1;3A", ExtKey(152)},  {"\x1b[1;7C", ExtKey(116)},
        {"\x1b[H", ExtKey(71)},     {"\x1b[4~", ExtKey(79)},     {"\x1b[6;5~", ExtKey(118)},
        {"\x1bOP", ExtKey(59)},     {"\x1b[1;2P", ExtKey(84)},   {"\x1b[15;2~", ExtKey(88)},
        {"\x1b[21~", ExtKey(68)},   {"\x1b[24;3~", ExtKey(140)}, {"\x1b[[E", ExtKey(63)},
        {"\x1b[3~", ExtKey(83)},    {"\x1b[Z", ExtKey(15)},      {"\x1b[25~", ExtKey(86)},
        {"\x1b[34~", ExtKey(93)},   {"\x1bOr", ExtKey(80)},      {"\x1bOM", CharKey(13)},
    };
    const std::vector<EscapeSequence>& table = EscapeSequences();
    for (const Case& c : cases) {
        auto found = std::find_if(table.begin(), table.end(),
                                  [&](const EscapeSequence& row) { return row.Bytes == c.Bytes; });
        ASSERT_NE(found, table.end()) << c.Bytes + 1;
        EXPECT_EQ(found->Key, c.Key) << c.Bytes + 1;
    }
    for (std::size_t a = 0; a < table.size(); ++a)
        for (std::size_t b = a + 1; b < table.size(); ++b)
            EXPECT_NE(table[a].Bytes, table[b].Bytes)
                << "listed twice: " << table[a].Bytes.substr(1);
}

}  // namespace
}  // namespace labeldesk
