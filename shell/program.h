// Start-up, the command loop and shut-down.
#pragma once

#include <string>

#include "commands/session.h"

namespace labeldesk {

constexpr int StartUpNoticePause = 500;

// The start-up notice, the main screen and the load, in that order.
void StartUp(Session& session);
// Reads and runs command keys until Q or q.
void CommandLoop(Session& session);

// The whole run, or the usage or version text alone as the command line asks; returns the exit
// status of a normal quit.
int RunProgram(int argc, const char* const* argv);

}  // namespace labeldesk
