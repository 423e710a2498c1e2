#include <array>

#include "commands/commands.h"

namespace labeldesk {

namespace {
// A key without a character reaches the loop as 0 and then its extended code, which is looked up
// here like a typed letter: Down arrow (P) steps back, Left arrow (K) prints by key, Delete (S)
// searches, F7 (A) adds, F10 (D) deletes, Page Down (Q) quits.
constexpr std::array<CommandEntry, 8> CommandTable{{
    {'A', AddLabel},
    {'D', DeleteLabel},
    {'E', EditLabel},
    {'N', NextLabel},
    {'P', PreviousLabel},
    {'S', SearchByCode},
    {'L', PrintLabel},
    {'K', PrintByKey},
}};

std::uint8_t UpperCase(std::uint8_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}
}  // namespace

void RunCommandFor(Session& session, std::uint8_t key) {
    for (const CommandEntry& entry : CommandTable)
        if (entry.Key == UpperCase(key)) return entry.Run(session);
}

bool IsQuitKey(std::uint8_t key) { return UpperCase(key) == 'Q'; }

}  // namespace labeldesk
