#include "system/signals.h"

#include <csignal>

#include "system/failure.h"

namespace labeldesk {

namespace {

volatile std::sig_atomic_t BreakFlag = 0;

void NoteBreak(int) { BreakFlag = 1; }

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

bool BreakRequested() { return BreakFlag != 0; }

void RequestBreak() { BreakFlag = 1; }

void EndIfBreakRequested() {
    if (BreakRequested()) throw BreakRequest{};
}

}  // namespace labeldesk
