// The colours of the PC text mode and its attribute byte, written down apart from the program's
// own so that unit and end-to-end tests hold the program to the same numbers, and a slip in the
// program's table cannot agree with itself.
#pragma once

#include <cstdint>

namespace labeldesk::expected {

// Colour numbers of the PC text mode. An enum of its own: a test that reaches for the program's
// colour by mistake does not build where an attribute is made.
enum PcColour : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

// The attribute byte: foreground in bits 0-3, background (Black to LightGray) in bits 4-6.
constexpr std::uint8_t Attribute(PcColour foreground, PcColour background) {
    return static_cast<std::uint8_t>(foreground | background << 4);
}
// Bit 7 of the attribute byte makes the cell blink.
constexpr std::uint8_t BlinkBit = 0x80;

// LightGray on Black: what a console holds before the program sets a colour.
constexpr std::uint8_t StartAttribute = Attribute(LightGray, Black);

}  // namespace labeldesk::expected
