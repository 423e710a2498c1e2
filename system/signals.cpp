#include "system/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "system/failure.h"

namespace labeldesk {

namespace {

// The signal that asked for the break; 0 while none has.
volatile std::sig_atomic_t BreakSignal = 0;

// Written once a break has come, so that a wait blocked on it wakes even when the signal came
// between its look at the flag and the wait itself.
int WakeRead = -1;
int WakeWrite = -1;

void Wake() {
    if (WakeWrite < 0) return;
    const int saved = errno;
    const char byte = 0;
    // A full pipe is woken already: a failed write needs nothing more.
    [[maybe_unused]] ssize_t written = write(WakeWrite, &byte, 1);
    errno = saved;
}

void NoteBreak(int signal) {
    if (BreakSignal == 0) BreakSignal = signal;
    Wake();
}

int Deferrals = 0;

}  // namespace

void CatchBreakSignals() {
    int wake[2];
    if (WakeRead < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        WakeRead = wake[0];
        WakeWrite = wake[1];
    }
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
    Wake();
}

int BreakWakeDescriptor() { return WakeRead; }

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
