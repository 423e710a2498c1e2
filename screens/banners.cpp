#include "screens/banners.h"

#include <cstddef>
#include <string>
#include <utility>

#include "console/text_encoding.h"
#include "store/label_table.h"

namespace labeldesk {

namespace {

constexpr char LowerHalfBlock = '\xDC';  // ▄, the shadow's end beside the bar
constexpr char UpperHalfBlock = '\xDF';  // ▀, the shadow row under the bar

std::string Shadow(std::size_t length) { return std::string(length, UpperHalfBlock); }

constexpr int MessageRow = 11;

// Where the program's prompts wait for their key, below the bar.
constexpr int PromptColumn = 40;
constexpr int PromptRow = 15;

// Shows the banner and takes one keystroke whole: the 0 of a key without a character is followed
// by its extended code.
void WaitForKey(Console& console, const Banner& banner) {
    ShowAnswerPrompt(console.Screen, {banner, PromptColumn, PromptRow, 0});
    if (console.ReadKey() == 0) console.ReadKey();
}

}  // namespace

// clang-format off
const Banner CodeFoundBanner    {"Code Found!",                                       36, 11, Shadow(11)};
const Banner PrinterReadyBanner {"Make Sure Printer is ON-LINE and Press any Key",    18, 11, Shadow(46)};
// Its text starts with a blank, and so does its shadow row.
const Banner KeyToPrintBanner   {" Enter the key Code that You Would Like to Print",  17, 10, " " + Shadow(47)};
const Banner CodeToFindBanner   {"Enter the Code that You would Like to Locate",      19,  9, Shadow(44)};
const Banner CopiesBanner       {"How many times would you like to print this label", 16, 11, Shadow(49)};

const AnswerPrompt CodeToFindPrompt {CodeToFindBanner, 35, 12,        CodeWidth};
const AnswerPrompt KeyToPrintPrompt {KeyToPrintBanner, 37, 13,        KeyWidth};
// The count is typed one column left of where the key prompts wait.
const AnswerPrompt CopiesPrompt     {CopiesBanner,     39, PromptRow, 0};
// clang-format on

std::string ShownMessage(std::string_view text) {
    // Messages come from the system (an errno text, a print server's reason, a file's name):
    // composed, so that a letter and its mark take the one cell they show in.
    std::string shown;
    ForEachUtf8Character(ComposedUtf8(text), [&shown](char32_t character, std::string_view bytes) {
        const bool broken = character == ReplacementCharacter && bytes.size() == 1;
        const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
        if (broken || control)
            shown += '?';
        else if (CellWidth(character) > 0)  // one of no width the screen would not show either
            shown += bytes;
        return true;
    });
    return shown;
}

Banner MessageBanner(const std::string& text) {
    std::string shown =
        FitToWidth(ShownMessage(text), static_cast<int>(MaxMessageLength), TextEncoding::Utf8);
    const int cells = TextWidth(shown, TextEncoding::Utf8);
    const int width = cells + 1;  // the bar and its ▄
    const int column = 1 + (ScreenColumns - width) / 2;
    return Banner{std::move(shown), column, MessageRow, Shadow(static_cast<std::size_t>(cells))};
}

void ShowBanner(ScreenModel& screen, const Banner& banner) {
    screen.SetTextColour(White);
    screen.SetBackground(Blue);
    screen.ClearScreen();
    screen.GoToXY(banner.Column, banner.Row);
    screen.SetTextColour(Black);
    screen.SetBackground(Cyan);
    screen.WriteText(banner.Text, TextEncoding::Utf8);
    screen.SetTextColour(Black);
    screen.SetBackground(Blue);
    screen.WriteText(std::string(1, LowerHalfBlock));
    screen.GoToXY(banner.Column + 1, banner.Row + 1);
    screen.WriteText(banner.ShadowRow);
}

void ShowAnswerPrompt(ScreenModel& screen, const AnswerPrompt& prompt) {
    ShowBanner(screen, prompt.Shown);
    if (prompt.MarkedWidth > 0) {
        screen.SetTextColour(White);
        screen.SetBackground(Blue);
        screen.GoToXY(prompt.Column - 1, prompt.Row);
        screen.WriteText(":");
        screen.GoToXY(prompt.Column + prompt.MarkedWidth, prompt.Row);
        screen.WriteText(":");
    }
    screen.GoToXY(prompt.Column, prompt.Row);
}

void PrinterReadyPrompt(Console& console) { WaitForKey(console, PrinterReadyBanner); }

void MessagePrompt(Console& console, const std::string& text) {
    WaitForKey(console, MessageBanner(text));
}

}  // namespace labeldesk
