// Full-screen banners: a cyan bar of text on blue with a black drop shadow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_model.h"

namespace labeldesk {

struct Banner {
    std::string Text;  // UTF-8, each character in its cells, drawn Black on Cyan
    int Column;        // where the text starts
    int Row;
    std::string ShadowRow;  // written one column right of and one row below the text's start
};

extern const Banner CodeFoundBanner;
extern const Banner PrinterReadyBanner;
extern const Banner KeyToPrintBanner;
extern const Banner CodeToFindBanner;
extern const Banner CopiesBanner;

// A banner that waits for an answer typed below it.
struct AnswerPrompt {
    const Banner& Shown;
    int Column;  // where the answer is typed
    int Row;
    // A typed line has a field of this width, marked by a colon either side in White on Blue, the
    // colour its typing echoes in. 0 for an answer with no marks, echoed in the banner's Black on
    // Blue.
    int MarkedWidth;
};

extern const AnswerPrompt CodeToFindPrompt;
extern const AnswerPrompt KeyToPrintPrompt;
extern const AnswerPrompt CopiesPrompt;

// A message bar and its ▄ take one column more than the text; 78 cells of text keep them on the
// 80-column screen with the shadow row.
constexpr std::size_t MaxMessageLength = 78;

// A banner of the same style for a message of our own (printer trouble), centred on row 11, cut
// to its first characters that fit in MaxMessageLength cells. Messages are UTF-8 until here, the
// one place the form puts them on its screen: each character goes to the screen model as it is,
// which the terminal shows as well as it can, as it shows a label's (in the C locale a character
// code page 437 lacks is a '?'); a control character, which would move the cursor or ring, and a
// byte that is no part of a character show as '?'.
Banner MessageBanner(const std::string& text);
// A message's text as MessageBanner shows it, uncut: each of its characters takes the cells
// TextWidth counts.
std::string ShownMessage(std::string_view text);

// Clears to blue, draws the bar, its ▄ and its ▀ row; leaves the attribute at Black on Blue.
void ShowBanner(ScreenModel& screen, const Banner& banner);
// Shows the prompt's banner and its answer's marks, and leaves the cursor where the answer is
// typed.
void ShowAnswerPrompt(ScreenModel& screen, const AnswerPrompt& prompt);
// Asks for the printer to be made ready and waits for one key, taking both characters of a key
// without a character, so nothing of it reaches the command loop.
void PrinterReadyPrompt(Console& console);
// Shows a message banner and waits for one key, taken whole like the printer prompt's.
void MessagePrompt(Console& console, const std::string& text);

}  // namespace labeldesk
