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

volatile std::sig_atomic_t WindowChanged = 0;
int ChangeRead = -1;
int ChangeWrite = -1;

void NoteWindowChange(int) {
    WindowChanged = 1;
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t written = write(ChangeWrite, &byte, 1);
    errno = saved;
}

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

void CatchWindowChanges() {
    int change[2];
    if (ChangeRead >= 0 || pipe2(change, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ChangeRead = change[0];
    ChangeWrite = change[1];
    struct sigaction action {};
    action.sa_handler = NoteWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

bool TakeWindowChange() {
    if (WindowChanged == 0) return false;
    WindowChanged = 0;
    char bytes[64];
    while (read(ChangeRead, bytes, sizeof bytes) > 0) {
    }
    return true;
}

int WindowChangeDescriptor() { return ChangeRead; }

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
