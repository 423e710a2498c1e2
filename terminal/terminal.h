// The controlling terminal, worked from its terminfo description: each frame of the screen model
// written as the bytes that bring the terminal to it, and the keys it sends taken apart.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "system/terminal_guard.h"

namespace labeldesk {

// A terminal the program cannot run on: none at all, no TERM, an unknown type, or one that cannot
// move the cursor. The reason is a sentence for standard error.
struct TerminalRefusal {
    std::string Reason;
};
constexpr int TerminalRefusedStatus = 1;

// Takes over the controlling terminal and leaves in `guard` how to give it back. The key waits,
// the delays and the wait for a terminal to take a screen throw BreakRequest once a break has
// come; giving the terminal back waits for it only a moment.
std::unique_ptr<TerminalPort> StartTerminal(TerminalGuard& guard);

}  // namespace labeldesk
