// The break signals: SIGINT, SIGTERM and SIGHUP only set a flag, and the program looks at it at
// each wait, where it ends as Ctrl-Break does.
#pragma once

namespace labeldesk {

// Catches SIGINT, SIGTERM and SIGHUP with handlers that only set the flag; no call is restarted,
// so a wait in progress wakes at once. A broken pipe to the printer, or a file grown past the size
// limit, is an error of the write that met it and not the end of the program.
void CatchBreakSignals();

// True once a break signal has come (or the terminal has hung up).
bool BreakRequested();
// For a break that is not a signal: a terminal that has hung up, taken as SIGHUP.
void RequestBreak();

// Ends the program as Ctrl-Break does if a break has been requested; for every wait, including
// those that are not key waits, such as a printer that takes its time.
void EndIfBreakRequested();

}  // namespace labeldesk
