// The command keys of the command loop and the commands behind them.
#pragma once

#include <cstdint>
#include <string>

#include "commands/session.h"

namespace labeldesk {

// Browsing and editing.
void PreviousLabel(Session& session);
void NextLabel(Session& session);
void AddLabel(Session& session);
void EditLabel(Session& session);
void DeleteLabel(Session& session);
// Search by label code.
void SearchByCode(Session& session);
// Printing.
void PrintLabel(Session& session);
void PrintByKey(Session& session);
// Job titles are UTF-8; label texts are code page 437, so only their ASCII part is kept.
std::string TitleText(const std::string& text);

struct CommandEntry {
    char Key;  // upper case; the lower case letter acts alike
    void (*Run)(Session&);
};

// Runs the command for a key read by the command loop; any other key does nothing.
void RunCommandFor(Session& session, std::uint8_t key);
// A printer's reason, UTF-8, as a banner shows it (ShownMessage), cut to `room` cells, ending in or
// standing behind "..." where cut; a path at its end keeps its own end.
std::string FitReason(const std::string& reason, std::size_t room);
// Q or q ends the command loop.
bool IsQuitKey(std::uint8_t key);

}  // namespace labeldesk
