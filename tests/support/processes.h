// The processes a test starts, and what /proc tells of any process. Each program a test starts
// leads a process group of its own (a session of its own on a terminal), so that when the test
// ends, passed or failed, everything the program started ends with it.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace labeldesk {

// What /proc tells of one process at one moment. A process that ends while it is read is gone,
// as one that ended before.
struct ProcessStat {
    char State = 0;  // 'R', 'S', ... 'Z' for one that ended and is not reaped yet
    pid_t Parent = 0;
    pid_t Group = 0;
    pid_t Session = 0;
};
std::optional<ProcessStat> StatOfProcess(pid_t pid);

// The memory `pid` holds now (its resident set, VmRSS), in kilobytes; 0 once it has ended.
long ResidentKilobytes(pid_t pid);

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Kills every process of the group or session `leader` leads, the leader too, and those it left
// in process groups of their own within its session (as the form leaves a sheet program it
// could not end). Nothing is reaped: the leader is its parent's to reap.
void KillProcessesLedBy(pid_t leader);

// In the child, just after fork: makes it the leader of a session of its own, and so of a process
// group of its own, which whatever it starts stays in even where it makes groups of its own;
// `deathSignal` ends it when the test that forked it dies. False when the test is gone already.
bool LeadOwnSession(pid_t test, int deathSignal = SIGKILL);

// A child of the test that leads its own session (LeadOwnSession), owned: it is killed with
// everything it started when it goes, and reaped.
class StartedProcess {
  public:
    StartedProcess() = default;
    explicit StartedProcess(pid_t pid);
    ~StartedProcess() { End(); }
    StartedProcess(StartedProcess&& other) noexcept : Pid(std::exchange(other.Pid, -1)) {}
    // Ends the process held before.
    StartedProcess& operator=(StartedProcess&& other) noexcept {
        if (this != &other) {
            End();
            Pid = std::exchange(other.Pid, -1);
        }
        return *this;
    }

    pid_t Id() const { return Pid; }
    bool Started() const { return Pid > 0; }
    // Waits up to `timeout` for it to end, and leaves it unreaped, so that its group's id stays
    // its own until End: true once it has ended.
    bool WaitEnded(std::chrono::milliseconds timeout) const;
    // Sends it alone `signal`.
    void Signal(int signal) const;
    // Kills what is left of its group, and it too if it runs still, then reaps it: its wait
    // status, or nothing when it was not started or is reaped already. `usage`, where given,
    // gets what the kernel counted of it (wait4).
    std::optional<int> End(rusage* usage = nullptr);

  private:
    pid_t Pid = -1;
};

// A wait status as the tests tell it: the exit status, or 128 and the signal's number.
int ExitStatus(int waitStatus);

}  // namespace labeldesk
