#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace labeldesk {
namespace {

std::string Describe(const KeyDecoder::Result& result) {
    switch (result.What) {
        case KeyDecoder::Outcome::Nothing:
            return "nothing";
        case KeyDecoder::Outcome::NoKey:
            return "no key";
        case KeyDecoder::Outcome::Unfinished:
            return "unfinished";
        case KeyDecoder::Outcome::Key:
            return (result.Key.Extended ? "ext " : "char ") + std::to_string(result.Key.Code);
    }
    return "?";
}

// Feeds each burst of bytes in turn, taking keys until the decoder wants more; after the last
// burst the wait for more is over.
std::vector<std::string> Decode(const std::vector<std::string>& bursts, bool unicode = true) {
    KeyDecoder decoder(EscapeSequences(), unicode);
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < bursts.size(); ++at) {
        decoder.Take(bursts[at]);
        const bool last = at + 1 == bursts.size();
        for (;;) {
            KeyDecoder::Result next = decoder.Next(false);
            if (next.What == KeyDecoder::Outcome::Unfinished && last) next = decoder.Next(true);
            if (next.What == KeyDecoder::Outcome::Nothing ||
                next.What == KeyDecoder::Outcome::Unfinished)
                break;
            seen.push_back(Describe(next));
        }
    }
    return seen;
}

using Keys = std::vector<std::string>;

// The bytes as they would show in a message, Escape as "ESC ".
std::string Shown(const std::vector<std::string>& bursts) {
    std::string shown;
    for (const std::string& burst : bursts) {
        shown += "[";
        for (char byte : burst)
            shown += byte == '\x1b' ? std::string("ESC ") : std::string(1, byte);
        shown += "]";
    }
    return shown;
}

// The keys do not depend on where a read ends: the bursts as they came, their bytes in two reads
// cut at every place, and one byte a read all give the same keys.
void ExpectKeys(const std::vector<std::string>& bursts, const Keys& expected) {
    EXPECT_EQ(Decode(bursts), expected) << Shown(bursts);
    std::string whole;
    for (const std::string& burst : bursts) whole += burst;
    std::vector<std::string> byBytes;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        byBytes.push_back(whole.substr(cut, 1));
        const std::vector<std::string> twoReads{whole.substr(0, cut), whole.substr(cut)};
        EXPECT_EQ(Decode(twoReads), expected) << Shown(twoReads);
    }
    EXPECT_EQ(Decode(byBytes), expected) << Shown(byBytes);
}

TEST(KeyDecoderTest, BytesBecomeTheKeysTheyWereTypedAs) {
    struct Case {
        std::vector<std::string> Bursts;
        Keys Expected;
    };
    const Case cases[] = {
        {{"ab"}, {"char 97", "char 98"}},
        {{"\x1b[D"}, {"ext 75"}},
        // A sequence split over two reads is still one key.
        {{"\x1b", "[D"}, {"ext 75"}},
        {{"\x1b[1;5", "D"}, {"ext 115"}},
        // Escape alone once nothing more comes; Escape and then a letter typed after the wait.
        {{"\x1b"}, {"char 27"}},
        {{"\x1b[", ""}, {"char 27", "char 91"}},
        // Alt and a letter or digit, in one burst.
        {{"\x1bq"}, {"ext 16"}},
        {{"\x1b"
          "1"},
         {"ext 120"}},
        {{"\x1b-"}, {"char 27", "char 45"}},
        // Sequences of keys the program does not know run no commands.
        {{"\x1b[200~p\x1b[201~"}, {"no key", "char 112", "no key"}},
        {{"\x1b[I\x1bOX", "n"}, {"no key", "no key", "char 110"}},
        // DEL, as most terminals send Backspace, and Enter.
        {{"\x7f\r"}, {"char 8", "char 13"}},
        // UTF-8, whole or in pieces; broken characters are dropped and what follows is kept.
        {{"\xc3\xa9"}, {"char 233"}},
        {{"\xc3", "\xa9"}, {"char 233"}},
        {{"\xe2\x94", "\x80"}, {"char 9472"}},
        {{"\xff"
          "a"},
         {"no key", "char 97"}},
        {{"\xc3"
          "a"},
         {"no key", "char 97"}},
        {{"\xe2\x82\xac"}, {"char 8364"}},
        // A form UTF-8 does not allow is no character, not the one it would spell: an over-long
        // slash, a surrogate, past U+10FFFF.
        {{"\xe0\x80\xaf"
          "a"},
         {"no key", "no key", "no key", "char 97"}},
        {{"\xed\xa0\x80"}, {"no key", "no key", "no key"}},
        {{"\xf4\x90\x80", "\x80"}, {"no key", "no key", "no key", "no key"}},
    };
    for (const Case& c : cases) ExpectKeys(c.Bursts, c.Expected);
}

// Escape right before a key's sequence is that key with Alt, as urxvt, xterm with its Meta key
// sending Escape, and GNU screen pass it on: the PC's code for Alt and the key, and where the PC
// has none, nothing at all. Never an Escape (which erases a field) and then the key (which may
// run a command: Page Down quits).
TEST(KeyDecoderTest, EscapeBeforeAKeyIsThatKeyWithAlt) {
    struct Case {
        std::vector<std::string> Bursts;
        Keys Expected;
    };
    const Case cases[] = {
        {{"\x1b\x1b[6~"}, {"ext 161"}},      // Alt+Page Down
        {{"\x1b\x1b[5~"}, {"ext 153"}},      // Alt+Page Up
        {{"\x1b\x1b[A"}, {"ext 152"}},       // Alt+Up
        {{"\x1b\x1bOB"}, {"ext 160"}},       // Alt+Down, application cursor keys
        {{"\x1b\x1b[D"}, {"ext 155"}},       // Alt+Left
        {{"\x1b\x1b[C"}, {"ext 157"}},       // Alt+Right
        {{"\x1b\x1b[7~"}, {"ext 151"}},      // rxvt's Alt+Home
        {{"\x1b\x1b[8~"}, {"ext 159"}},      // rxvt's Alt+End
        {{"\x1b\x1b[2~"}, {"ext 162"}},      // Alt+Insert
        {{"\x1b\x1b[3~"}, {"ext 163"}},      // Alt+Delete
        {{"\x1b\x1b[11~"}, {"ext 104"}},     // rxvt's Alt+F1
        {{"\x1b\x1bOP"}, {"ext 104"}},       // Alt+F1
        {{"\x1b\x1b[21~"}, {"ext 113"}},     // Alt+F10
        {{"\x1b\x1b[24~"}, {"ext 140"}},     // Alt+F12
        {{"\x1b\x1b[25~"}, {"ext 106"}},     // rxvt's Alt+Shift+F3
        {{"\x1b", "\x1b[6~"}, {"ext 161"}},  // the Escape a read before the rest
        {{"\x1b\x1b[6~q"}, {"ext 161", "char 113"}},
        // Keys the PC has no code for with Alt: modified already, the keypad, Shift+Tab, a key
        // the program does not know.
        {{"\x1b\x1b[1;5D"}, {"no key"}},
        {{"\x1b\x1b[3$"}, {"no key"}},
        {{"\x1b\x1bOr"}, {"no key"}},
        {{"\x1b\x1b[Z"}, {"no key"}},
        {{"\x1b\x1b[99z"}, {"no key"}},
        {{"\x1b\x1b[25$"}, {"no key"}},
        // Two Escapes with no key after them are two Escapes (a held Escape key repeats).
        {{"\x1b\x1b"}, {"char 27", "char 27"}},
        {{"\x1b\x1b", ""}, {"char 27", "char 27"}},
        {{"\x1b\x1b[", ""}, {"char 27", "char 27", "char 91"}},
        // Alt and Backspace (as DEL or BS), Enter and Tab have codes of their own.
        {{"\x1b\x7f"}, {"ext 14"}},
        {{"\x1b\x08"}, {"ext 14"}},
        {{"\x1b\r"}, {"ext 28"}},
        {{"\x1b\t"}, {"ext 165"}},
    };
    for (const Case& c : cases) ExpectKeys(c.Bursts, c.Expected);
}

// The keypad in application mode, as urxvt, st, tmux and GNU screen send it with Num Lock off:
// the navigation keys the digits stand for, Delete for the point, and Enter and the signs as
// they are. 5, the comma and the equals sign are keys the PC's keypad lacks.
TEST(KeyDecoderTest, KeypadKeysInApplicationModeAreTheKeysTheyStandFor) {
    struct Case {
        const char* Bytes;
        const char* Key;
    };
    const Case cases[] = {
        {"\x1bOp", "ext 82"},  {"\x1bOq", "ext 79"},  {"\x1bOr", "ext 80"},  {"\x1bOs", "ext 81"},
        {"\x1bOt", "ext 75"},  {"\x1bOv", "ext 77"},  {"\x1bOw", "ext 71"},  {"\x1bOx", "ext 72"},
        {"\x1bOy", "ext 73"},  {"\x1bOn", "ext 83"},  {"\x1bOM", "char 13"}, {"\x1bOk", "char 43"},
        {"\x1bOm", "char 45"}, {"\x1bOj", "char 42"}, {"\x1bOo", "char 47"}, {"\x1bOu", "no key"},
        {"\x1bOl", "no key"},  {"\x1bOX", "no key"},  {"\x1bO5P", "no key"},
    };
    for (const Case& c : cases) ExpectKeys({c.Bytes}, {c.Key});
    // Each goes whole, and the letter typed after it is a letter.
    ExpectKeys({"\x1bOrn\x1bOp"}, {"ext 80", "char 110", "ext 82"});
}

// rxvt's Shift+F3 to Shift+F10 are its F13 to F20 (Shift adds ten), Ctrl+Shift with them ends in
// ^; Shift+F11 and Shift+F12 end in $. Shift+Tab is ESC [ Z whatever the description lists.
TEST(KeyDecoderTest, RxvtsShiftedFunctionKeysAndBackTabAreKnown) {
    struct Case {
        const char* Bytes;
        int Code;
    };
    const Case cases[] = {
        {"\x1b[25~", 86}, {"\x1b[26~", 87},  {"\x1b[28~", 88}, {"\x1b[29~", 89},  {"\x1b[31~", 90},
        {"\x1b[32~", 91}, {"\x1b[33~", 92},  {"\x1b[34~", 93}, {"\x1b[23$", 135}, {"\x1b[24$", 136},
        {"\x1b[25^", 96}, {"\x1b[34^", 103}, {"\x1b[Z", 15},
    };
    for (const Case& c : cases) ExpectKeys({c.Bytes}, {"ext " + std::to_string(c.Code)});
}

// What a terminal sends of its own in a control string (a reply to a colour query, a title, a
// device's report) is read to its end, however many reads it comes in, and typed nowhere: OSC,
// DCS, APC, PM and SOS, ended by ESC \ (and an OSC by BEL too). A string the wait breaks off, or
// one longer than the bound, ends there; ESC P and ESC X alone are Alt with a capital.
TEST(KeyDecoderTest, ControlStringsAreDroppedWhole) {
    struct Case {
        std::vector<std::string> Bursts;
        Keys Expected;
    };
    const std::string longer(KeyDecoder::MaxControlString + 1, 'z');
    const Case cases[] = {
        {{"\x1b]11;rgb:0000/0000/0000\x1b\\a"}, {"no key", "char 97"}},
        {{"\x1b]0;title\x07"
          "a"},
         {"no key", "char 97"}},
        {{"\x1b]11;rgb:00", "00/0000/0000\x07", "b"}, {"no key", "char 98"}},
        {{"\x1bP1+r736d6b78=1b5b3f31\x1b\\q"}, {"no key", "char 113"}},
        {{"\x1b_Gi=1;OK\x1b\\a"}, {"no key", "char 97"}},
        {{"\x1b^privacy\x1b\\a"}, {"no key", "char 97"}},
        {{"\x1bXstring\x1b\\a"}, {"no key", "char 97"}},
        // BEL ends an OSC alone: in a DCS it is part of the string.
        {{"\x1bPa\x07"
          "b\x1b\\c"},
         {"no key", "char 99"}},
        // UTF-8 in a string goes with it; the C1 controls in their UTF-8 form open and end one.
        {{"\x1b]2;Stra\xc3\x9f"
          "e\x07x"},
         {"no key", "char 120"}},
        {{"\xc2\x9d"
          "0;t\xc2\x9cx"},
         {"no key", "char 120"}},
        {{"\xc2\x90"
          "abc\x1b\\x"},
         {"no key", "char 120"}},
        // Another escape breaks a string off, and is read as it is.
        {{"\x1b]0;t\x1b[Ax"}, {"no key", "ext 72", "char 120"}},
        // The wait breaks one off: what came of it is gone, and what comes later is keys.
        {{"\x1b]0;tit", ""}, {"no key"}},
        {{"\x1bPab\x1b", ""}, {"no key"}},
        {{"\x1b]" + longer + "\x07"}, {"no key", "char 122", "char 7"}},
        // The introducer alone is a key: Alt+Shift+P, Alt+Shift+X; Escape and a bracket.
        {{"\x1bP", ""}, {"ext 25"}},
        {{"\x1bX", ""}, {"ext 45"}},
        {{"\x1b]", ""}, {"char 27", "char 93"}},
    };
    for (const Case& c : cases) {
        if (c.Bursts.front().size() > 100) {
            EXPECT_EQ(Decode(c.Bursts), c.Expected);
            continue;
        }
        ExpectKeys(c.Bursts, c.Expected);
    }
}

// rxvt tells Shift, Ctrl and both by the last byte ($, ^, @) and Shift and Ctrl arrows by a lower
// case letter; each gives the PC's code that xterm's form of the same key gives.
TEST(KeyDecoderTest, RxvtsModifiedKeysGiveWhatXtermsFormsGive) {
    struct Case {
        const char* Rxvt;
        const char* Xterm;
        int Code;
    };
    const Case cases[] = {
        {"\x1b[2$", "\x1b[2;2~", 82},   {"\x1b[2^", "\x1b[2;5~", 146},
        {"\x1b[2@", "\x1b[2;6~", 146},  {"\x1b[3$", "\x1b[3;2~", 83},
        {"\x1b[3^", "\x1b[3;5~", 147},  {"\x1b[3@", "\x1b[3;6~", 147},
        {"\x1b[5$", "\x1b[5;2~", 73},   {"\x1b[5^", "\x1b[5;5~", 132},
        {"\x1b[5@", "\x1b[5;6~", 132},  {"\x1b[6$", "\x1b[6;2~", 81},
        {"\x1b[6^", "\x1b[6;5~", 118},  {"\x1b[6@", "\x1b[6;6~", 118},
        {"\x1b[7$", "\x1b[1;2H", 71},   {"\x1b[7^", "\x1b[1;5H", 119},
        {"\x1b[7@", "\x1b[1;6H", 119},  {"\x1b[8$", "\x1b[1;2F", 79},
        {"\x1b[8^", "\x1b[1;5F", 117},  {"\x1b[8@", "\x1b[1;6F", 117},
        {"\x1b[a", "\x1b[1;2A", 72},    {"\x1b[b", "\x1b[1;2B", 80},
        {"\x1b[c", "\x1b[1;2C", 77},    {"\x1b[d", "\x1b[1;2D", 75},
        {"\x1bOa", "\x1b[1;5A", 141},   {"\x1bOb", "\x1b[1;5B", 145},
        {"\x1bOc", "\x1b[1;5C", 116},   {"\x1bOd", "\x1b[1;5D", 115},
        {"\x1b[11^", "\x1b[11;5~", 94}, {"\x1b[23$", "\x1b[23;2~", 135},
    };
    for (const Case& c : cases) {
        const Keys expected{"ext " + std::to_string(c.Code)};
        ExpectKeys({c.Rxvt}, expected);
        EXPECT_EQ(Decode({c.Xterm}), expected) << Shown({c.Xterm});
    }
    // The $ ends the key: what is typed after it is a key of its own, however soon it comes.
    ExpectKeys({"\x1b[3$\x1b[7$"}, {"ext 83", "ext 71"});
    ExpectKeys({"\x1b[3$p"}, {"ext 83", "char 112"});
}

// A sequence the program does not know goes whole, up to its final byte, and types nothing: no
// Escape that erases a field, no letters that run commands.
TEST(KeyDecoderTest, AnUnknownSequenceIsDroppedWhole) {
    struct Case {
        std::vector<std::string> Bursts;
        Keys Expected;
    };
    const Case cases[] = {
        {{"\x1b[99z"}, {"no key"}},
        {{"\x1b[?1;2c"}, {"no key"}},
        {{"\x1b[200~"}, {"no key"}},
        {{"\x1b[99zq"}, {"no key", "char 113"}},
        // A key in rxvt's form that the PC lacks ends at its $, and the letter after it stays.
        {{"\x1b[25$"}, {"no key"}},
        {{"\x1b[25$n"}, {"no key", "char 110"}},
        // A $ after more than one number is an intermediate byte, as in a mode report.
        {{"\x1b[4;2$yn"}, {"no key", "char 110"}},
        {{"\x1b[?1;2$yn"}, {"no key", "char 110"}},
        // A sequence broken off, by the end of the wait or by the start of another, goes as far
        // as it came; Escape and a bracket alone are still what they are.
        {{"\x1b[1;5", ""}, {"no key"}},
        {{"\x1b[3", ""}, {"no key"}},
        {{"\x1b[3\x1b[A"}, {"no key", "ext 72"}},
        {{"\x1b[1;\xc3\xa9"}, {"no key", "char 233"}},
        {{"\x1b[\x1b[A"}, {"char 27", "char 91", "ext 72"}},
    };
    for (const Case& c : cases) ExpectKeys(c.Bursts, c.Expected);
}

// Outside UTF-8 a byte is a character of the locale: in the C locale, a byte above 127 is none.
TEST(KeyDecoderTest, OutsideUtf8EachByteIsACharacterOfTheLocale) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(Decode({"M\xc3\xbcller"}, false), (Keys{"char 77", "no key", "no key", "char 108",
                                                      "char 108", "char 101", "char 114"}));
    std::setlocale(LC_CTYPE, saved.c_str());
}

// Outside UTF-8 a C1 control is a byte of its own where the locale reads it as the control or as
// nothing: in the C locale the 8-bit OSC and DCS open a string that the 8-bit ST ends. In UTF-8
// such a byte is what is left of a broken character, and dropped alone.
TEST(KeyDecoderTest, OutsideUtf8The8BitControlStringsAreDroppedWhole) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(Decode({"\x9d"
                      "11;rgb:0/0/0\x07"
                      "a"},
                     false),
              (Keys{"no key", "char 97"}));
    EXPECT_EQ(Decode({"\x90"
                      "1$r0m",
                      "\x9c"
                      "b"},
                     false),
              (Keys{"no key", "char 98"}));
    EXPECT_EQ(Decode({"\x9d"
                      "0;x\x1b\\"
                      "c"},
                     false),
              (Keys{"no key", "char 99"}));
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(Decode({"\x9d"
                      "ab"}),
              (Keys{"no key", "char 97", "char 98"}));
}

// Outside UTF-8 the locale's encoding may take more than a byte a character: the bytes are read
// by the C library, whole or in pieces, as UTF-8 keys are. C.UTF-8 stands in for such a locale.
TEST(KeyDecoderTest, OutsideUtf8TheLocalesCharactersMayTakeSeveralBytes) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(Decode({"\xc5",
                      "\x81"
                      "a"},
                     false),
              (Keys{"char 321", "char 97"}));
    EXPECT_EQ(Decode({"\xe6\x9d\xb1\xe4\xba"}, false), (Keys{"char 26481", "no key"}));
    EXPECT_EQ(Decode({"\xff"
                      "b"},
                     false),
              (Keys{"no key", "char 98"}));
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace labeldesk
