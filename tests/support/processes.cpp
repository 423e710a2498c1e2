#include "support/processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "support/test_folder.h"

namespace labeldesk {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every process /proc lists now.
std::vector<pid_t> EveryProcess() {
    std::vector<pid_t> pids;
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*entry->d_name != '\0' && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return pids;
}

}  // namespace

std::optional<ProcessStat> StatOfProcess(pid_t pid) {
    const std::optional<std::string> stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    // pid (name) state ppid pgrp session ...: the name may hold anything, so it is read past its
    // last ')'.
    const std::size_t close = stat ? stat->rfind(')') : std::string::npos;
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    ProcessStat read;
    if (!(fields >> read.State >> read.Parent >> read.Group >> read.Session)) return std::nullopt;
    return read;
}

long ResidentKilobytes(pid_t pid) {
    const std::string status =
        ReadFileBytes("/proc/" + std::to_string(pid) + "/status").value_or("");
    const std::size_t at = status.find("VmRSS:");
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (pid_t pid : EveryProcess()) {
        const std::optional<ProcessStat> stat = StatOfProcess(pid);
        if (stat && stat->Parent == parent) children.push_back(pid);
    }
    return children;
}

void KillProcessesLedBy(pid_t leader) {
    if (leader <= 0) return;
    // A process may start another while its group is killed; a few rounds find the late ones.
    for (int round = 0; round < 20; ++round) {
        ::kill(-leader, SIGKILL);
        bool found = false;
        for (pid_t pid : EveryProcess()) {
            const std::optional<ProcessStat> stat = StatOfProcess(pid);
            if (!stat || stat->State == 'Z' || (stat->Group != leader && stat->Session != leader))
                continue;
            ::kill(pid, SIGKILL);
            found = true;
        }
        if (!found) return;
        std::this_thread::sleep_for(milliseconds{5});
    }
}

bool LeadOwnSession(pid_t test, int deathSignal) {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    return ::getppid() == test;
}

StartedProcess::StartedProcess(pid_t pid) : Pid(pid) {}

bool StartedProcess::WaitEnded(milliseconds timeout) const {
    if (Pid <= 0) return true;
    const auto deadline = Clock::now() + timeout;
    for (milliseconds pause{1};; pause = std::min(pause * 2, milliseconds{20})) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return true;  // no child of this test by that id: nothing to wait for
        }
        if (info.si_pid == Pid) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
    }
}

void StartedProcess::Signal(int signal) const {
    if (Pid > 0) ::kill(Pid, signal);
}

std::optional<int> StartedProcess::End(rusage* usage) {
    if (Pid <= 0) return std::nullopt;
    // Unreaped, the leader holds its group's id, so no other group can have taken it. The leader
    // is killed by its own id too, in case it has not made its session yet.
    ::kill(Pid, SIGKILL);
    KillProcessesLedBy(Pid);
    int status = 0;
    pid_t reaped;
    do reaped = ::wait4(Pid, &status, 0, usage);
    while (reaped < 0 && errno == EINTR);
    Pid = -1;
    if (reaped < 0) return std::nullopt;
    return status;
}

int ExitStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace labeldesk
