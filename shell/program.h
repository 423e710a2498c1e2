// Start-up, the command loop and shut-down.
#pragma once

#include <string>

#include "commands/session.h"

namespace labeldesk {

constexpr int StartUpNoticePause = 500;

// Every argument in turn names the data file, so the last one wins.
std::string ChooseDataFileName(int argc, const char* const* argv);

// The start-up notice, the main screen and the load, in that order.
void StartUp(Session& session);
// Reads and runs command keys until Q or q.
void CommandLoop(Session& session);

// The whole run; returns the exit status of a normal quit.
int RunProgram(int argc, const char* const* argv);

}  // namespace labeldesk
