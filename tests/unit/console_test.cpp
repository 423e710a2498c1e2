#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "tests/expected_colours.h"

namespace labeldesk {
namespace {

// A string of keys to type: each byte, a code page 437 byte is a character key; '~' stands for a
// key without a character (Left arrow here), which a test of line entry wants to see ignored.
std::vector<KeyEvent> Keys(std::string_view bytes) {
    std::vector<KeyEvent> keys;
    for (char c : bytes) keys.push_back(c == '~' ? ExtKey(ExtendedKey::Left) : CodePageKey(c));
    return keys;
}

std::string Printable(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32 || byte > 126)
            shown += "\\x" + std::string(1, "0123456789ABCDEF"[byte >> 4]) +
                     std::string(1, "0123456789ABCDEF"[byte & 15]);
        else
            shown += c;
    }
    return shown;
}

// A console over a fake terminal, on a screen of '#' so erasing shows as blanks, writing White
// on Blue.
struct Bench {
    FakeTerminal Terminal;
    Console Con{Terminal};

    Bench() {
        Con.Screen.CurrentAttribute = expected::Attribute(expected::White, expected::Blue);
        for (auto& row : Con.Screen.Cells)
            for (auto& cell : row) cell = Cell{'#', expected::StartAttribute};
    }
    void Queue(std::string_view bytes) {
        for (KeyEvent key : Keys(bytes)) Terminal.Press(key);
    }
};

struct ConsoleFixture : ::testing::Test, Bench {};

using ReadKeyTest = ConsoleFixture;

TEST_F(ReadKeyTest, ReturnsACharacterWithoutEcho) {
    Queue("a\x03");
    const ScreenModel before = Con.Screen;
    EXPECT_EQ(Con.ReadKey(), 'a');
    EXPECT_EQ(Con.ReadKey(), 3);  // Ctrl-C is an ordinary character
    EXPECT_EQ(Con.Screen, before);
}

TEST_F(ReadKeyTest, KeyWithoutACharacterGivesZeroThenItsExtendedCodeAtOnce) {
    Terminal.Press(ExtKey(ExtendedKey::Down)).Press(ExtKey(ExtendedKey::F10)).Type("z");
    EXPECT_EQ(Con.ReadKey(), 0);
    EXPECT_EQ(Con.ReadKey(), 'P');
    EXPECT_EQ(Terminal.KeyWaits, 1);  // the extended code came without a second wait
    EXPECT_EQ(Con.ReadKey(), 0);
    EXPECT_EQ(Con.ReadKey(), 'D');
    EXPECT_EQ(Con.ReadKey(), 'z');
}

// A command key is a code page 437 byte: a character the code page lacks, and the picture of a
// control code, are passed over rather than taken for another key.
TEST_F(ReadKeyTest, CharactersWithoutACommandByteArePassedOver) {
    Terminal.Type(U"Ł☺←éq");
    EXPECT_EQ(Con.ReadKey(), 0x82);
    EXPECT_EQ(Con.ReadKey(), 'q');
}

TEST_F(ReadKeyTest, DelayAsksTheTerminalToWaitAndShowsTheScreen) {
    Con.Screen.WriteText("shown");
    Con.Delay(500);
    Con.Delay(1000);
    EXPECT_EQ(Terminal.Waits, (std::vector<int>{500, 1000}));
    EXPECT_EQ(Terminal.LastShown, Con.Screen);
}

struct LineCase {
    const char* Name;
    std::string Typed;  // ends with Enter
    int MaxLength;
    std::string Result;
    std::string Echo;  // row 3 from column 5 afterwards
};

const LineCase LineCases[] = {
    {"plain", "Hello\r", 30, "Hello", "Hello#"},
    {"empty line", "\r", 30, "", "#"},
    {"cut to the maximum", "ABCDEFGHIJKLMNOPQRST\r", 15, "ABCDEFGHIJKLMNO",
     "ABCDEFGHIJKLMNOPQRST#"},
    {"maximum 0", "abc\r", 0, "", "abc#"},
    {"backspace erases back-blank-back", "ABC\bD\r", 30, "ABD", "ABD#"},
    {"backspace at the end", "ABC\b\r", 30, "AB", "AB #"},
    {"ctrl-s erases like backspace", "ABC\x13\x13\r", 30, "A", "A  #"},
    {"backspace on an empty line does nothing", "\b\bA\r", 30, "A", "A#"},
    {"escape erases the line", "ABC\x1BXY\r", 30, "XY", "XY #"},
    {"ctrl-a erases the line", "ABC\x01Z\r", 30, "Z", "Z  #"},
    {"keys without a character are ignored", "A~B~\r", 30, "AB", "AB#"},
    {"other control characters are ignored", "A\x03\a\t\n\x1A\x1F\x02Z\r", 30, "AZ", "AZ#"},
    {"blanks and bytes above 127 are kept", " \x82 \xFF\x7F\r", 30, " \x82 \xFF\x7F",
     " \x82 \xFF\x7F#"},
};

using ReadLineTest = ConsoleFixture;

TEST_F(ReadLineTest, EntryCases) {
    for (const LineCase& c : LineCases) {
        SCOPED_TRACE(std::string(c.Name) + ": typed \"" + Printable(c.Typed) + "\"");
        Bench b;
        b.Queue(c.Typed);
        b.Con.Screen.GoToXY(5, 3);
        EXPECT_EQ(b.Con.ReadLine(c.MaxLength), c.Result);
        const ScreenModel& screen = b.Con.Screen;
        const std::string echo = screen.RowText(3, 5, 5 + static_cast<int>(c.Echo.size()) - 1);
        EXPECT_EQ(echo, c.Echo) << "echo \"" << Printable(echo) << "\"\n" << screen.Dump();
        EXPECT_EQ(screen.RowText(3, 1, 4), "####") << "nothing left of the entry's start";
        EXPECT_EQ(screen.CursorColumn, 1);
        EXPECT_EQ(screen.CursorRow, 4);
        EXPECT_EQ(screen.BellsRung, 0);
        EXPECT_TRUE(b.Terminal.Keys.empty()) << "keys left unread";
    }
}

// Line entry into a field of either encoding: cells counted by the characters' widths, never
// half of a character kept, what is typed composed, and in code page 437 a character the code
// page lacks left out with the bell.
TEST_F(ReadLineTest, EntryByEncoding) {
    struct Case {
        const char* Name;
        TextEncoding Encoding;
        std::u32string Typed;  // ends with Enter
        int MaxWidth;
        std::string Result;
        std::string Echo;  // row 3 from column 5 afterwards, as UTF-8
        int Bells;
    };
    const std::u32string sixteenWide(16, U'東');
    std::string fifteenWide;
    for (int n = 0; n < 15; ++n) fifteenWide += "東";
    using enum TextEncoding;
    const Case cases[] = {
        {"Polish", Utf8, U"Łódź\r", 30, "Łódź", "Łódź#", 0},
        {"Greek", Utf8, U"Ελλάδα\r", 30, "Ελλάδα", "Ελλάδα#", 0},
        {"Cyrillic", Utf8, U"Москва\r", 30, "Москва", "Москва#", 0},
        {"two-cell characters fill 30 cells with 15", Utf8, sixteenWide + U"\r", 30, fifteenWide,
         fifteenWide + "東#", 0},
        {"a character that would cross the width is left out", Utf8, U"ab東\r", 3, "ab", "ab東#",
         0},
        {"a combining acute composes with its letter", Utf8, U"e\u0301\r", 30, "é", "é#", 0},
        {"the Angstrom sign is stored as its composed letter", Utf8, U"A\u212B\r", 30, "AÅ", "AÅ#",
         0},
        {"zero-width, C1 and lone combining characters are dropped", Utf8,
         U"\u0301a\u200Bb\u0085\u200Fc\r", 30, "abc", "abc#", 0},
        {"backspace erases both cells of a wide character", Utf8, U"東京\b\r", 30, "東", "東  #",
         0},
        {"escape erases wide and narrow alike", Utf8,
         U"東x\x1b"
         U"ab\r",
         30, "ab", "ab #", 0},
        {"code page 437 keeps the letters it has and rings for the rest", Cp437, U"Łódź\r", 30,
         "\xA2"
         "d",
         "ód#", 2},
        {"Danish", Cp437, U"Ærø\r", 30, "\x92r", "Ær#", 1},
        {"Turkish", Cp437, U"Çanakkale\r", 30,
         "\x80"
         "anakkale",
         "Çanakkale#", 0},
        {"Cyrillic in code page 437", Cp437, U"Москва\r", 30, "", "#", 6},
        {"CJK in code page 437", Cp437, U"東京\r", 30, "", "#", 2},
        {"composed before it is looked up", Cp437, U"e\u0301\r", 30, "\x82", "é#", 0},
        {"the picture of a control code is not the control code", Cp437, U"☺a\r", 30, "a", "a#", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        b.Terminal.Type(c.Typed);
        b.Con.Screen.GoToXY(5, 3);
        EXPECT_EQ(b.Con.ReadLine(c.MaxWidth, c.Encoding), c.Result);
        const ScreenModel& screen = b.Con.Screen;
        const int cells = TextWidth(c.Echo, TextEncoding::Utf8);
        EXPECT_EQ(screen.RowUtf8(3, 5, 5 + cells - 1), c.Echo) << screen.Dump();
        EXPECT_EQ(screen.BellsRung, c.Bells);
        EXPECT_EQ(screen.CursorRow, 4);
        EXPECT_TRUE(b.Terminal.Keys.empty()) << "keys left unread";
    }
}

// Ctrl-F brings back the held line, whole characters and all, into the next entry.
TEST_F(ReadLineTest, TheHeldLineComesBackByCharacters) {
    Terminal.Type(U"Łódź東\r\x06\r");
    EXPECT_EQ(Con.ReadLine(30, TextEncoding::Utf8), "Łódź東");
    EXPECT_EQ(Con.ReadLine(30, TextEncoding::Utf8), "Łódź東");
}

// What is typed so far, for a way out in the middle of an entry, is the field's bytes.
TEST_F(ReadLineTest, TheLineBeingTypedIsInTheFieldsEncoding) {
    // Ends the entry as a signal would, once the keys run out.
    struct WayOut {};
    struct EndingTerminal : FakeTerminal {
        KeyEvent WaitKey(const ScreenModel& screen) override {
            if (Keys.empty()) throw WayOut{};
            return FakeTerminal::WaitKey(screen);
        }
    };
    for (auto [encoding, bytes] : {std::pair{TextEncoding::Utf8, std::string("Łó東")},
                                   std::pair{TextEncoding::Cp437, std::string("\xA2")}}) {
        EndingTerminal terminal;
        Console console(terminal);
        terminal.Type(U"Łó東");
        EXPECT_THROW(console.ReadLine(30, encoding), WayOut);
        EXPECT_EQ(console.LineBeingTyped(), bytes);
    }
}

TEST_F(ReadLineTest, EchoesInTheCurrentAttribute) {
    Con.Screen.CurrentAttribute = expected::Attribute(expected::Black, expected::Blue);
    Queue("ok\r");
    Con.Screen.GoToXY(39, 15);
    Con.ReadLine(10);
    EXPECT_EQ(Con.Screen.At(39, 15),
              (Cell{'o', expected::Attribute(expected::Black, expected::Blue)}));
    EXPECT_EQ(Con.Screen.At(40, 15),
              (Cell{'k', expected::Attribute(expected::Black, expected::Blue)}));
}

TEST_F(ReadLineTest, KeepsAndEchoesAt126CharactersAndDropsTheRest) {
    std::string typed;
    for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
    Queue(typed + "\b" + "\r");
    Con.Screen.GoToXY(1, 3);
    // Past 126 the further keys are dropped; the backspace then takes the 126th.
    EXPECT_EQ(Con.ReadLine(255), typed.substr(0, 125));
    EXPECT_EQ(Con.Screen.RowText(3), typed.substr(0, 80));
    EXPECT_EQ(Con.Screen.RowText(4, 1, 47), typed.substr(80, 45) + " #") << Con.Screen.Dump();
    EXPECT_EQ(Con.Screen.CursorRow, 5);
}

TEST_F(ReadLineTest, DropsAFullLinesFurtherCharactersWithoutEcho) {
    const std::string typed(126, 'k');
    Queue(typed + "XYZ\r");
    Con.Screen.GoToXY(1, 3);
    EXPECT_EQ(Con.ReadLine(200), typed);
    EXPECT_EQ(Con.Screen.RowText(4, 46, 47), "k#") << Con.Screen.Dump();
}

TEST_F(ReadLineTest, EnterOnRow25ScrollsTheScreen) {
    Queue("end\r");
    Con.Screen.GoToXY(10, 25);
    EXPECT_EQ(Con.ReadLine(10), "end");
    EXPECT_EQ(Con.Screen.RowText(24, 10, 12), "end");
    EXPECT_EQ(Con.Screen.CursorColumn, 1);
    EXPECT_EQ(Con.Screen.CursorRow, 25);
}

TEST_F(ReadLineTest, DropsAnExtendedCodeStillPendingFromReadKey) {
    Terminal.Press(ExtKey(ExtendedKey::Down));
    Queue("A\rb");
    EXPECT_EQ(Con.ReadKey(), 0);
    EXPECT_EQ(Con.ReadLine(15), "A");
    EXPECT_EQ(Con.ReadKey(), 'b');
}

// Two or more entries on one console: what Ctrl-D and Ctrl-F bring back from the line before.
struct RecallCase {
    const char* Name;
    std::vector<std::string> Earlier;  // lines entered first, in order
    std::string Typed;
    std::string Result;
};

const RecallCase RecallCases[] = {
    {"nothing held yet", {}, "\x06\x04X\r", "X"},
    {"ctrl-f brings back the previous line", {"HELLO"}, "\x06\r", "HELLO"},
    {"ctrl-d brings back one character at a time", {"HELLO"}, "\x04\x04\r", "HE"},
    {"typing replaces the held characters", {"HELLO"}, "J\x04\x04\r", "JEL"},
    {"ctrl-f after typing over part of the line", {"HELLO"}, "AB\x06\r", "ABLLO"},
    {"ctrl-d past the held line's end does nothing", {"HI"}, "ABC\x04\r", "ABC"},
    {"erased typing is brought back up to where it reached", {"HI"}, "ABCD\x1B\x06\r", "ABCD"},
    {"backspaced typing comes back with ctrl-f", {"HELLO"}, "ABCDEFG\b\b\b\x06\r", "ABCDEFG"},
    {"escape then ctrl-f keeps the typed-over start", {"HELLO"}, "XY\x1B\x06\r", "XYLLO"},
    {"a shorter line entered replaces the held one", {"HELLO", "ABC"}, "\x06\r", "ABC"},
    {"an empty line entered holds nothing", {"HELLO", ""}, "\x06\x04\r", ""},
};

using RecallTest = ConsoleFixture;

TEST_F(RecallTest, CtrlDAndCtrlF) {
    for (const RecallCase& c : RecallCases) {
        SCOPED_TRACE(std::string(c.Name) + ": typed \"" + Printable(c.Typed) + "\"");
        FakeTerminal terminal;
        Console console(terminal);
        for (const std::string& line : c.Earlier) {
            terminal.TypeLine(line);
            console.ReadLine(126);
        }
        for (KeyEvent key : Keys(c.Typed)) terminal.Press(key);
        console.Screen.GoToXY(1, 20);
        EXPECT_EQ(console.ReadLine(126), c.Result);
        // What came back is echoed like typing.
        EXPECT_EQ(console.Screen.RowText(20, 1, static_cast<int>(c.Result.size())), c.Result);
    }
}

TEST_F(RecallTest, CtrlFStopsAt126Characters) {
    Terminal.TypeLine(std::string(126, 'h'));
    Con.ReadLine(126);
    Queue("x\x06\x04\r");
    EXPECT_EQ(Con.ReadLine(200), "x" + std::string(125, 'h'));
}

TEST_F(RecallTest, TheHeldLineIsSharedWithNumberEntry) {
    Queue("42\r\x06\r");
    EXPECT_EQ(Con.ReadNumber(), 42);
    EXPECT_EQ(Con.ReadLine(10), "42");
}

struct NumberCase {
    std::string Typed;  // one or more lines, each ended by Enter
    std::optional<std::int32_t> Value;
};

const NumberCase NumberCases[] = {
    {"42\r", 42},
    {"0\r", 0},
    {"-7\r", -7},
    {"+5\r", 5},
    {"007\r", 7},
    {"2147483647\r", 2147483647},
    {"-2147483647\r", -2147483647},
    {"$1F\r", 31},
    {"$ff\r", 255},
    {"$fF\r", 255},
    {"$7FFFFFFF\r", 2147483647},
    {"$FFFFFFFF\r", -1},
    {"$80000000\r", INT32_MIN},
    {"$00000001\r", 1},
    {"-$10\r", -16},
    {"+$a\r", 10},
    {"12 34\r", 12},
    {"  12\r", 12},
    {"12abc ignored\r", std::nullopt},
    {"\r5\r", 5},
    {"   \r\r  5\r", 5},
    {"~8\r", 8},
    // Only the first 32 characters of the run count.
    {std::string(31, '0') + "79\r", 7},
    {"2147483648\r", std::nullopt},
    {"99999999999\r", std::nullopt},
    {"-2147483648\r", std::nullopt},
    {"$123456789\r", std::nullopt},
    {"$G\r", std::nullopt},
    {"-\r", std::nullopt},
    {"+\r", std::nullopt},
    {"$\r", std::nullopt},
    {"-$\r", std::nullopt},
    {"$-1\r", std::nullopt},
    {"1$\r", std::nullopt},
    {"--1\r", std::nullopt},
    {"  12abc\r", std::nullopt},
    {"1.5\r", std::nullopt},
    {"0x10\r", std::nullopt},
};

using ReadNumberTest = ConsoleFixture;

TEST_F(ReadNumberTest, NumberCases) {
    for (const NumberCase& c : NumberCases) {
        SCOPED_TRACE("typed \"" + Printable(c.Typed) + "\"");
        FakeTerminal terminal;
        Console console(terminal);
        for (KeyEvent key : Keys(c.Typed)) terminal.Press(key);
        std::optional<std::int32_t> value;
        EXPECT_NO_THROW(value = console.ReadNumber());
        EXPECT_EQ(value, c.Value);
        EXPECT_TRUE(terminal.Keys.empty()) << "keys left unread";
    }
}

TEST_F(ReadNumberTest, WaitsForAnotherLineAfterAnEmptyOneOnTheNextRow) {
    Queue("\r  \r7\r");
    Con.Screen.GoToXY(39, 15);
    EXPECT_EQ(Con.ReadNumber(), 7);
    // Each line ended on its own row: the empty one on 15, the blanks on 16, the number on 17.
    EXPECT_EQ(Con.Screen.RowText(16, 1, 3), "  #") << Con.Screen.Dump();
    EXPECT_EQ(Con.Screen.RowText(17, 1, 2), "7#");
    EXPECT_EQ(Con.Screen.CursorRow, 18);
    EXPECT_EQ(Con.Screen.CursorColumn, 1);
}

}  // namespace
}  // namespace labeldesk
