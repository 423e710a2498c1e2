/*
 * Turns a PC attribute byte into ANSI colours, bold and blink to suit the terminal's colour count.
 */
#include "console/terminal_colours.h"

#include "console/screen_model.h"

namespace labeldesk {

CellLook LookOf(std::uint8_t attribute, int terminalColours) {
    bool blink = BlinkOf(attribute);
    int foreground = AnsiColour(ForegroundOf(attribute));
    bool bright = foreground >= 8;
    if ((attribute & 0x7F) == StartAttribute || terminalColours < 8)
        return {TerminalDefaultColour, TerminalDefaultColour, bright, blink};
    int background = AnsiColour(BackgroundOf(attribute));
    if (terminalColours >= 16) return {foreground, background, false, blink};
    // With 8 to 15 colours, Yellow (14) becomes ANSI 11, shown as 3 in bold.
    return {foreground & 7, background, bright, blink};
}

}  // namespace labeldesk
