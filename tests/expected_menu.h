// The command menu of the main screen as the user must see it: each text at its row and first
// column, in its colours. The screen model's tests and the end-to-end tests both hold the program
// to it.
#pragma once

#include "tests/expected_colours.h"

namespace labeldesk::expected {

struct MenuText {
    int Row;
    int Column;
    const char* Text;
    PcColour Foreground;
    PcColour Background;
};

inline constexpr MenuText Menu[] = {
    {18, 9, "Press ", White, Blue},
    {18, 15, " <A>", LightMagenta, Blue},
    {18, 20, "to ", White, Blue},
    {18, 23, "ADD", Black, Green},
    {18, 27, "Label", White, Blue},
    {18, 43, "Press ", White, Blue},
    {18, 49, " <D>", LightMagenta, Blue},
    {18, 55, "to ", White, Blue},
    {18, 58, "DELETE", Yellow, Red},
    {18, 65, "a Label", White, Blue},
    {19, 9, "Press ", White, Blue},
    {19, 15, " <S>", LightMagenta, Blue},
    {19, 20, "to Search", White, Blue},
    {19, 43, "Press ", White, Blue},
    {19, 49, " <K>", LightMagenta, Blue},
    {19, 55, "to Print by KEY", White, Blue},
    {20, 9, "Press ", White, Blue},
    {20, 15, " <L>", LightMagenta, Blue},
    {20, 20, "to Print Label", White, Blue},
    {20, 43, "Press ", White, Blue},
    {20, 49, " <Q>", LightMagenta, Blue},
    {20, 55, "to Quit", White, Blue},
    {21, 9, "Press ", White, Blue},
    {21, 15, " <E>", LightMagenta, Blue},
    {21, 20, "to Edit", White, Blue},
    {23, 13, " Press <P>revious or <N>ext to Scroll Through The Database", Black, LightGray},
};

}  // namespace labeldesk::expected
