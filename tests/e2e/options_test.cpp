// --help and --version as a script or a package check runs them: no terminal anywhere, and
// nothing left behind. And the words that look like options but name data files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

struct Finished {
    int Status = StillRunning;  // as TerminalSession::WaitExit gives it
    std::string Output;
    std::string Errors;
};

// Runs the program in `cwd` in a session of its own, so it has no controlling terminal to find;
// standard input is /dev/null and standard output and error are pipes.
Finished RunWithoutTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            milliseconds timeout = DefaultTimeout) {
    std::vector<std::string> argStrings{LABELDESK_BINARY};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // A terminal type and a UTF-8 locale, as a user's shell would have: the program must still
    // leave the terminal alone.
    std::vector<std::string> envStrings{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + cwd.string(),
                                        "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(passed))
            envStrings.push_back(std::string(passed) + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : envStrings) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string directory = cwd.string();

    Finished finished;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return finished;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(out[0]);
        ::close(err[0]);
        return finished;
    }
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&finished.Output, &finished.Errors};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (::poll(fds, 2, 100) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int raw = 0;
    pid_t got = 0;
    while (Clock::now() < deadline && (got = ::waitpid(pid, &raw, WNOHANG)) == 0) ::usleep(10000);
    if (got != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return finished;
    }
    finished.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    return finished;
}

const std::string Version = std::string("labeldesk ") + LABELDESK_EXPECTED_VERSION + "\n";

std::string Joined(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) joined += "[" + arg + "]";
    return joined;
}

TEST(Options, VersionPrintsTheVersionWithoutTerminalOrFiles) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--version"}, {"NAMED.DAT", "--version"}, {"--version", "--help"}}) {
        TempDir dir;
        Finished run = RunWithoutTerminal(args, dir.Path());
        EXPECT_EQ(run.Status, 0) << Joined(args) << "\n" << run.Errors;
        EXPECT_EQ(run.Output, Version) << Joined(args);
        EXPECT_EQ(run.Errors, "") << Joined(args);
        EXPECT_TRUE(FileNames(dir.Path()).empty()) << Joined(args);
    }
}

TEST(Options, HelpPrintsTheUsageWithoutTerminalOrFiles) {
    std::string first;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"A.DAT", "-h", "B.DAT"}, {"--help", "--version"}}) {
        TempDir dir;
        Finished run = RunWithoutTerminal(args, dir.Path());
        EXPECT_EQ(run.Status, 0) << Joined(args) << "\n" << run.Errors;
        EXPECT_EQ(run.Errors, "") << Joined(args);
        EXPECT_TRUE(FileNames(dir.Path()).empty()) << Joined(args);
        // Plain text for a pager or a pipe: no escape sequences, whole lines.
        EXPECT_EQ(run.Output.rfind("Usage: labeldesk ", 0), 0u) << run.Output;
        EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << Joined(args);
        EXPECT_EQ(run.Output.find('\r'), std::string::npos) << Joined(args);
        ASSERT_FALSE(run.Output.empty());
        EXPECT_EQ(run.Output.back(), '\n');
        for (const char* wanted : {"QEVA.DAT", "LABELDESK_PRINTER", "ESCDELAY", "labeldesk(1)"})
            EXPECT_NE(run.Output.find(wanted), std::string::npos) << wanted;
        if (first.empty()) first = run.Output;
        EXPECT_EQ(run.Output, first) << Joined(args);
    }
}

// Without an option the program still wants its terminal, and says so: the options are what
// keeps it from the terminal, not the missing terminal alone.
TEST(Options, ARunWithoutTerminalIsStillRefused) {
    TempDir dir;
    Finished run = RunWithoutTerminal({"A.DAT"}, dir.Path());
    EXPECT_EQ(run.Status, 1) << run.Errors;
    EXPECT_EQ(run.Output, "");
    EXPECT_NE(run.Errors, "");
}

class NamesLikeOptionsTest : public ProgramTest {};

// What follows "--", and a word with a dash that is not an option, names the data file.
TEST_F(NamesLikeOptionsTest, OpenAsDataFiles) {
    struct Case {
        std::vector<std::string> args;
        std::string name;
    };
    const Case cases[] = {
        {{"--", "--help"}, "--help"},
        {{"--", "--version"}, "--version"},
        {{"-x"}, "-x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, c.args));
        ASSERT_TRUE(session.WaitForText(1, 1, "Opening DataFile ---> " + c.name + " "));
        ASSERT_TRUE(WaitForCommandKeyIn(session));
        ASSERT_TRUE(QuitWithQ(session));
        EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{c.name});
        std::filesystem::remove(Dir / c.name);
    }
}

}  // namespace
}  // namespace labeldesk::e2e
