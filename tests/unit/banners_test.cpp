#include "screens/banners.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fake_terminal.h"
#include "tests/expected_colours.h"

namespace labeldesk {
namespace {

constexpr std::uint8_t WhiteOnBlue = expected::Attribute(expected::White, expected::Blue);
constexpr std::uint8_t BlackOnBlue = expected::Attribute(expected::Black, expected::Blue);
constexpr std::uint8_t BlackOnCyan = expected::Attribute(expected::Black, expected::Cyan);
constexpr std::uint8_t LowerHalf = 220;
// 223 is 0xDF, the byte the ShadowRow strings below are filled with. Banners hold bytes but screen
// cells hold characters, so both halves go through CharacterOfByte before they are compared.
constexpr std::uint8_t UpperHalf = 223;

// A screen full of something else, so a banner that forgets to clear shows it.
ScreenModel DirtyScreen() {
    ScreenModel screen;
    // No expected cell has yellow, red or blink, so any cell that keeps this attribute fails the
    // comparison.
    screen.CurrentAttribute =
        expected::Attribute(expected::Yellow, expected::Red) | expected::BlinkBit;
    for (int row = 1; row < ScreenRows; ++row) screen.WriteText(std::string(80, '#'));
    // Every banner stands in rows 9 to 12, so one that wrote without placing the cursor first
    // would miss its cells.
    screen.GoToXY(80, 25);
    return screen;
}

// What a banner must look like, written out cell by cell.
struct BannerCase {
    const char* Name;
    const Banner& Shown;
    std::string Text;
    int Column;
    int Row;
    // The column right after the text: "Code Found!" has 11 characters from column 36, so its ▄ is
    // in column 47.
    int LowerHalfColumn;
    int ShadowFrom;  // first ▀
    int ShadowTo;    // last ▀, the ▄'s column
};

// Columns and rows count from 1. A shadow runs on the row below its bar, one column to the right:
// from 37 to 47 under a bar that starts in 36. KeyToPrintBanner's first ▀ is two columns in, 19
// against 17, because its shadow row opens with a blank.
const BannerCase Banners[] = {
    {"CodeFoundBanner", CodeFoundBanner, "Code Found!", 36, 11, 47, 37, 47},
    {"PrinterReadyBanner", PrinterReadyBanner, "Make Sure Printer is ON-LINE and Press any Key", 18,
     11, 64, 19, 64},
    {"KeyToPrintBanner", KeyToPrintBanner, " Enter the key Code that You Would Like to Print", 17,
     10, 65, 19, 65},
    {"CodeToFindBanner", CodeToFindBanner, "Enter the Code that You would Like to Locate", 19, 9,
     63, 20, 63},
    {"CopiesBanner", CopiesBanner, "How many times would you like to print this label", 16, 11, 65,
     17, 65},
};

// Checks the whole screen against one banner: bar, ▄, shadow row, and blanks on blue elsewhere.
void ExpectBannerScreen(const ScreenModel& screen, const std::string& text, int column, int row,
                        int lowerHalfColumn, int shadowFrom, int shadowTo) {
    const int textEnd = column + static_cast<int>(text.size()) - 1;
    for (int r = 1; r <= ScreenRows; ++r) {
        for (int c = 1; c <= ScreenColumns; ++c) {
            Cell expected{' ', WhiteOnBlue};
            if (r == row && c >= column && c <= textEnd)
                expected = {CharacterOfByte(static_cast<std::uint8_t>(text[c - column])),
                            BlackOnCyan};
            else if (r == row && c == lowerHalfColumn)
                expected = {CharacterOfByte(LowerHalf), BlackOnBlue};
            else if (r == row + 1 && c >= shadowFrom && c <= shadowTo)
                expected = {CharacterOfByte(UpperHalf), BlackOnBlue};
            else if (r == row + 1 && c == column + 1)  // a shadow row that starts with a blank
                expected = {' ', BlackOnBlue};
            EXPECT_EQ(screen.At(c, r), expected) << "column " << c << " row " << r;
            if (screen.At(c, r) != expected) {
                ADD_FAILURE() << screen.Dump();
                return;
            }
        }
    }
}

TEST(ShowBanner, DrawsEachBannerCellForCell) {
    for (const BannerCase& b : Banners) {
        SCOPED_TRACE(b.Name);
        ScreenModel screen = DirtyScreen();
        ShowBanner(screen, b.Shown);
        ExpectBannerScreen(screen, b.Text, b.Column, b.Row, b.LowerHalfColumn, b.ShadowFrom,
                           b.ShadowTo);
        EXPECT_EQ(screen.CurrentAttribute, BlackOnBlue);
        // The shadow is written last, so the cursor rests just after its last ▀: column 48 of row
        // 12 for CodeFoundBanner.
        EXPECT_EQ(screen.CursorColumn, b.ShadowTo + 1);
        EXPECT_EQ(screen.CursorRow, b.Row + 1);
    }
}

TEST(ShowBanner, KeyToPrintShadowStartsWithABlankUnderTheBarsSecondColumn) {
    EXPECT_EQ(KeyToPrintBanner.ShadowRow, " " + std::string(47, '\xDF'));
    ScreenModel screen;
    ShowBanner(screen, KeyToPrintBanner);
    EXPECT_EQ(screen.At(18, 11), (Cell{' ', BlackOnBlue}));
    EXPECT_EQ(screen.At(19, 11), (Cell{CharacterOfByte(UpperHalf), BlackOnBlue}));
}

TEST(MessageBanner, CentresAShortMessageOnRow11WithAShadowAsLongAsTheText) {
    for (std::string text : {std::string(" Printer error: No such device - press any key"),
                             std::string("x"), std::string(40, 'm')}) {
        SCOPED_TRACE(text);
        const Banner banner = MessageBanner(text);
        EXPECT_EQ(banner.Text, text);
        EXPECT_EQ(banner.Row, 11);
        EXPECT_EQ(banner.ShadowRow, std::string(text.size(), '\xDF'));
        // The bar and its ▄ sit in the middle: the blue margins either side differ by at most one.
        const int left = banner.Column - 1;
        // The ▄ fills column Column + size, so the right margin counts what is left after it. With
        // 40 characters the bar and ▄ take 41 of 80 columns, and the remaining 39 can at best
        // split 19 and 20.
        const int right = ScreenColumns - (banner.Column + static_cast<int>(text.size()));
        EXPECT_LE(std::abs(left - right), 1) << "starts in column " << banner.Column;

        ScreenModel screen = DirtyScreen();
        ShowBanner(screen, banner);
        const int end = banner.Column + static_cast<int>(text.size());
        ExpectBannerScreen(screen, text, banner.Column, 11, end, banner.Column + 1, end);
    }
}

TEST(MessageBanner, CutsALongMessageSoBarAndShadowStayOnTheScreen) {
    std::string text(100, 'e');
    // Index 77 is the 78th character. A cut one too short loses the 'L' and a cut one too long
    // adds an 'e', so the comparison catches either.
    text[77] = 'L';  // the last character kept
    const Banner banner = MessageBanner(text);
    ASSERT_EQ(banner.Text, text.substr(0, 78));
    EXPECT_EQ(banner.ShadowRow.size(), 78u);

    ScreenModel screen;
    ShowBanner(screen, banner);
    // 78 characters and the ▄ take 79 columns, and the shadow, shifted by one, ends under the ▄.
    ExpectBannerScreen(screen, banner.Text, banner.Column, 11, banner.Column + 78,
                       banner.Column + 1, banner.Column + 78);
    EXPECT_GE(banner.Column, 1);
    EXPECT_LE(banner.Column + 78, ScreenColumns);
}

// A message is UTF-8 up to the banner: every character reaches the screen model as it is, in the
// cells it takes, and the bar and its shadow are as wide as those cells; a control character or a
// byte of no character shows as '?'.
TEST(MessageBanner, PutsEachCharacterOfAUtf8MessageOnTheScreenInItsCells) {
    const struct {
        const char* Name;
        std::string Message;
        std::u32string Shown;  // the screen's cells from the banner's column, a two-cell
                               // character's second as SecondHalf
    } cases[] = {
        {"letters code page 437 lacks", "Kein Drucker: /dev/\u0161\u20AC/lp0",
         U"Kein Drucker: /dev/\u0161\u20AC/lp0"},
        {"a letter and its mark composed into one cell", "Caf\x65\xCC\x81", U"Caf\u00E9"},
        {"characters of two cells",
         "\u65E0\u6CD5: x",
         {0x65E0, SecondHalf, 0x6CD5, SecondHalf, U':', U' ', U'x'}},
        {"control characters, C1 ones too", "a\tb\nc\rd\ae\x1B\x7F\xC2\x9Bz", U"a?b?c?d?e???z"},
        {"a NUL", std::string("x\0y", 3), U"x?y"},
        {"bytes of no character", "a\x9B\xE1z\xE1", U"a??z?"},
        {"a character of no width left out", "a\u200Bb", U"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Banner banner = MessageBanner(c.Message);
        ScreenModel screen;
        ShowBanner(screen, banner);
        const int cells = static_cast<int>(c.Shown.size());
        EXPECT_EQ(banner.ShadowRow, std::string(c.Shown.size(), '\xDF'));
        for (int at = 0; at < cells; ++at)
            EXPECT_EQ(screen.At(banner.Column + at, 11), (Cell{c.Shown[at], BlackOnCyan}))
                << "cell " << at << "\n"
                << screen.Dump();
        EXPECT_EQ(screen.At(banner.Column + cells, 11),
                  (Cell{CharacterOfByte(LowerHalf), BlackOnBlue}));
        const int right = ScreenColumns - (banner.Column + cells);
        EXPECT_LE(std::abs(banner.Column - 1 - right), 1) << "starts in column " << banner.Column;
    }
    // A long message of two-cell characters is cut to whole characters within the bar's 78 cells.
    std::string wide;
    for (int n = 0; n < 50; ++n) wide += "\u65E0";
    const Banner cut = MessageBanner("x" + wide);
    EXPECT_EQ(cut.ShadowRow.size(), 77u);
    EXPECT_EQ(cut.Text, "x" + wide.substr(0, 38 * 3));
}

// The screen a prompt shows while it waits: the banner, with the cursor at 40, 15.
ScreenModel PromptScreen(const Banner& banner) {
    ScreenModel screen;
    ShowBanner(screen, banner);
    screen.GoToXY(40, 15);
    return screen;
}

TEST(PrinterReadyPrompt, WaitsForOneCharacterKeyWithTheBannerShowing) {
    FakeTerminal terminal;
    terminal.Type("x").Type("n");
    Console console(terminal);
    PrinterReadyPrompt(console);
    // One wait for the one key, with a second key already queued behind it.
    EXPECT_EQ(terminal.KeyWaits, 1);
    EXPECT_EQ(terminal.LastShown, PromptScreen(PrinterReadyBanner)) << terminal.LastShown.Dump();
    // The key is not seen again by whoever reads next.
    EXPECT_EQ(console.ReadKey(), 'n');
}

TEST(PrinterReadyPrompt, TakesBothCharactersOfAKeyWithoutACharacter) {
    FakeTerminal terminal;
    terminal.Press(ExtKey(ExtendedKey::PageDown)).Type("n");
    Console console(terminal);
    PrinterReadyPrompt(console);
    // The key comes as two characters but counts as one wait: the second is taken without waiting
    // again.
    EXPECT_EQ(terminal.KeyWaits, 1);
    // Page Down's extended code is 'Q': were it left over, the command loop would quit.
    EXPECT_EQ(console.ReadKey(), 'n');
}

TEST(MessagePrompt, ShowsTheMessageAndTakesOneKeyWhole) {
    const std::string message = " Printer error: No such device - press any key";
    for (KeyEvent key : {CharKey('q'), ExtKey(ExtendedKey::Down)}) {
        SCOPED_TRACE(key.Extended ? "extended key" : "character key");
        FakeTerminal terminal;
        terminal.Press(key).Type("n");
        Console console(terminal);
        MessagePrompt(console, message);
        ScreenModel shown = terminal.LastShown;
        // The message is shorter than the 78 characters MessageBanner keeps and has no control
        // characters, so it must stand unchanged on row 11.
        EXPECT_NE(shown.RowText(11).find(message), std::string::npos) << shown.Dump();
        EXPECT_GT(shown.CursorRow, 12);  // below the bar and its shadow
        EXPECT_EQ(console.ReadKey(), 'n');
    }
}

}  // namespace
}  // namespace labeldesk
