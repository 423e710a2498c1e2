#include "system/signals.h"

#include <csignal>
#include <cstdlib>

#include "system/failure.h"

namespace labeldesk {

namespace {

// The signal that asked for the break; 0 while none has.
volatile std::sig_atomic_t BreakSignal = 0;

void NoteBreak(int signal) {
    if (BreakSignal == 0) BreakSignal = signal;
}

int Deferrals = 0;

}  // namespace

void CatchBreakSignals() {
    struct sigaction action {};
    action.sa_handler = NoteBreak;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress wakes up and sees the flag at once.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGXCPU, SIGPWR})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool BreakRequested() { return BreakSignal != 0; }

void RequestBreak() {
    if (BreakSignal == 0) BreakSignal = SIGHUP;
}

void EndIfBreakRequested() {
    if (BreakRequested() && Deferrals == 0) throw BreakRequest{BreakSignal};
}

BreakDeferred::BreakDeferred() { ++Deferrals; }
BreakDeferred::~BreakDeferred() { --Deferrals; }

void EndAsSignalWould(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // A signal whose default is not to end the process (none of those caught) ends it here.
    std::_Exit(128 + signal);
}

}  // namespace labeldesk
