// The signals that end the program: they only set a flag, and the program looks at it at each
// wait and each interrupted call, where it ends through the shell's one way out.
#pragma once

namespace labeldesk {

// Catches SIGINT, SIGTERM and SIGHUP (the break signals) and the other signals that would end the
// program without a word (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGPWR) with handlers that only set the flag; no call is restarted, so a wait in progress wakes
// at once. A broken pipe to the printer, or a file grown past the size limit, is an error of the
// write that met it and not the end of the program.
void CatchBreakSignals();

// True once an ending signal has come (or the terminal has hung up).
bool BreakRequested();
// For a break that is not a signal: a terminal that has hung up, taken as SIGHUP.
void RequestBreak();

// Readable once a break has come (after CatchBreakSignals; -1 before): a wait that blocks on it
// and on its input, or on room for its output, needs no timeout to see a break.
int BreakWakeDescriptor();

// Throws BreakRequest if an ending signal has come; for every wait and every interrupted call,
// such as a printer that takes its time or a file that blocks.
void EndIfBreakRequested();

// While one lives, EndIfBreakRequested waits: for a write that must not stop halfway (an added
// label, a file written over in place, the emergency save), which then runs to its end.
class BreakDeferred {
  public:
    BreakDeferred();
    ~BreakDeferred();
    BreakDeferred(const BreakDeferred&) = delete;
    BreakDeferred& operator=(const BreakDeferred&) = delete;
};

// Notes each change of the terminal window's size (SIGWINCH), with a restarted call, so nothing
// the program does is cut short by a user pulling at the window's corner.
void CatchWindowChanges();
// True once after each change (or several close together) since the last look.
bool TakeWindowChange();
// Readable while a change waits to be taken: for the key wait to block on.
int WindowChangeDescriptor();

// Ends the process as `signal` would have with nothing caught: a core dump for SIGQUIT where
// the system makes them. For after the terminal has been given back.
[[noreturn]] void EndAsSignalWould(int signal);

}  // namespace labeldesk
