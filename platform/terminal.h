// The terminal backend: presents the screen model through ncursesw and supplies keys.
#pragma once

#include <memory>

#include "platform/console.h"

namespace labeldesk {

// Takes over the controlling terminal. A missing or unknown terminal is reported on standard
// error and ends the program. The terminal is given back on every way out.
std::unique_ptr<TerminalPort> StartTerminal();

// Catches SIGINT, SIGTERM and SIGHUP with handlers that only set a flag; the next key wait or
// delay then ends the program as Ctrl-Break does.
// A broken pipe to the printer, or a file grown past the size limit, is an error of the write and
// not the end of the program.
void CatchBreakSignals();

// Ends the program as Ctrl-Break does if one of those signals has come; for waits that are not
// key waits, such as a printer that takes its time.
void EndIfBreakRequested();

}  // namespace labeldesk
