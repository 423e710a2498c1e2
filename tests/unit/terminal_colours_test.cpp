/*
 * Pins down how the console's PC text attributes turn into terminal colours, first the bare colour
 * numbers through AnsiColour, then whole attribute bytes through LookOf at several colour depths.
 * Both tests walk a table of expected values and keep no state between cases.
 */
#include "console/terminal_colours.h"

#include <gtest/gtest.h>

#include "console/screen_model.h"
#include "tests/expected_colours.h"

namespace labeldesk {
namespace {

TEST(TerminalColoursTest, PcColoursBecomeAnsiColours) {
    // Indexed by PC colour. PC numbers hold blue in bit 0 and red in bit 2, ANSI numbers the
    // reverse, so those two bits swap while green and the brightness bit stay: 3 (0011) gives 6
    // (0110), 14 (1110) gives 11 (1011).
    const int ansiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), ansiOf[pc]) << "PC colour " << pc;
}

TEST(TerminalColoursTest, LookOfAttributes) {
    constexpr int Default = TerminalDefaultColour;
    struct Case {
        std::uint8_t Attribute;
        // How many colours the terminal offers; 0 means it has none.
        int Colours;
        CellLook Look;
    };
    // With 8 colours a bright foreground loses its 8 and turns bold instead: Yellow is PC 14, ANSI
    // 11, so it comes out as 3 with bold, while 16 colours keep 11.
    const Case cases[] = {
        {expected::Attribute(expected::White, expected::Blue), 256, {15, 4, false, false}},
        {expected::Attribute(expected::White, expected::Blue), 16, {15, 4, false, false}},
        {expected::Attribute(expected::White, expected::Blue), 8, {7, 4, true, false}},
        {expected::Attribute(expected::Yellow, expected::Blue), 8, {3, 4, true, false}},
        {expected::Attribute(expected::Yellow, expected::Red), 16, {11, 1, false, false}},
        {expected::Attribute(expected::Black, expected::Cyan), 8, {0, 6, false, false}},
        {expected::Attribute(expected::LightMagenta, expected::Blue), 16, {13, 4, false, false}},
        {expected::Attribute(expected::Brown, expected::Green), 16, {3, 2, false, false}},
        {expected::Attribute(expected::DarkGray, expected::LightGray), 8, {0, 7, true, false}},
        {expected::Attribute(expected::Red, expected::Black) | expected::BlinkBit,
         16,
         {1, 0, false, true}},
        // The start attribute keeps the terminal's own colours, with or without blink.
        {expected::StartAttribute, 256, {Default, Default, false, false}},
        {expected::StartAttribute, 8, {Default, Default, false, false}},
        {expected::StartAttribute | expected::BlinkBit, 16, {Default, Default, false, true}},
        // LightGray on Black set by hand is the same attribute, shown the same way.
        {expected::Attribute(expected::LightGray, expected::Black),
         16,
         {Default, Default, false, false}},
        {expected::Attribute(expected::White, expected::Black), 16, {15, 0, false, false}},
        // Without colour, brightness is all that is left.
        {expected::Attribute(expected::White, expected::Blue), 0, {Default, Default, true, false}},
        {expected::Attribute(expected::Black, expected::Cyan), 0, {Default, Default, false, false}},
    };
    for (const Case& c : cases) {
        CellLook look = LookOf(c.Attribute, c.Colours);
        // The attribute is cast because a std::uint8_t would print as a character, and std::dec is
        // needed since std::hex would otherwise stick for the numbers after it.
        EXPECT_EQ(look, c.Look) << "attribute 0x" << std::hex << int(c.Attribute) << std::dec
                                << " on " << c.Colours << " colours: got " << look.Foreground << "/"
                                << look.Background << " bold " << look.Bold << " blink "
                                << look.Blink;
    }
}

}  // namespace
}  // namespace labeldesk
