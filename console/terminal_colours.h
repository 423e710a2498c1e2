// How a PC attribute byte is shown in terminal colours.
#pragma once

#include <cstdint>

namespace labeldesk {

// The ANSI number (0-15, 8-15 bright) of a PC colour number. The PC orders the colour bits blue,
// green, red; ANSI orders them red, green, blue, so blue and red trade places.
constexpr int AnsiColour(int pcColour) {
    return (pcColour & 0b1010) | ((pcColour & 1) << 2) | ((pcColour >> 2) & 1);
}

constexpr int TerminalDefaultColour = -1;

struct CellLook {
    int Foreground;  // ANSI number, or TerminalDefaultColour
    int Background;  // ANSI number 0-7, or TerminalDefaultColour
    bool Bold;       // stands in for a bright foreground the terminal has no colour for
    bool Blink;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of `attribute` on a terminal with `terminalColours` colours (terminfo's colors; 0 for
// a terminal without colour). The console's start attribute, LightGray on Black, is shown in
// the terminal's own colours, so text written before any colour is set looks like the user's
// terminal.
CellLook LookOf(std::uint8_t attribute, int terminalColours);

}  // namespace labeldesk
