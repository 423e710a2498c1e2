#include "system/signals.h"

#include <csignal>

#include "system/failure.h"

namespace labeldesk {

namespace {

// The signal that asked for the break; 0 while none has.
volatile std::sig_atomic_t BreakSignal = 0;

void NoteBreak(int signal) {
    if (BreakSignal == 0) BreakSignal = signal;
}

}  // namespace

void CatchBreakSignals() {
    struct sigaction action {};
    action.sa_handler = NoteBreak;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress wakes up and sees the flag at once.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool BreakRequested() { return BreakSignal != 0; }

void RequestBreak() {
    if (BreakSignal == 0) BreakSignal = SIGHUP;
}

void EndIfBreakRequested() {
    if (BreakRequested()) throw BreakRequest{BreakSignal};
}

}  // namespace labeldesk
