// The world the tests run programs in: what a program under test finds in its environment, and
// that nothing a test started is left running after it, whatever it started in turn.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "support/environment.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/terminal_session.h"
#include "support/test_folder.h"

namespace labeldesk::e2e {
namespace {

// The names of the variables `env` printed, one NAME=VALUE a line.
std::set<std::string> Names(const std::string& printed) {
    std::set<std::string> names;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find('=')));
    return names;
}

// A process is gone once /proc has it no more, or holds it only until its parent reaps it (an
// orphan's is init, which may take its time).
::testing::AssertionResult GoneWithin(pid_t pid, milliseconds within) {
    const auto deadline = Clock::now() + within;
    for (;;) {
        const std::optional<ProcessStat> stat = StatOfProcess(pid);
        if (!stat || stat->State == 'Z') return ::testing::AssertionSuccess();
        if (Clock::now() >= deadline)
            return ::testing::AssertionFailure() << "process " << pid << " still runs";
        std::this_thread::sleep_for(milliseconds{10});
    }
}

// The test's own settings stay out, and the user's would too: a program gets the clean
// variables and those the test gives, with a HOME and XDG folders of its run's own.
TEST(TestWorld, AProgramGetsTheCleanEnvironmentAndWhatTheTestGives) {
    TempDir dir;
    ::setenv("LABELDESK_SHEET", "a4-3x7", 1);
    ::setenv("LPDEST", "users-queue", 1);
    const ProgramRun run =
        RunProgram("/usr/bin/env", {}, dir.Path(), {}, {{"LABELDESK_ENCODING", "utf-8"}});
    ::unsetenv("LABELDESK_SHEET");
    ::unsetenv("LPDEST");
    ASSERT_EQ(run.Status, 0) << Shown(run);
    std::set<std::string> allowed{"PATH",
                                  "HOME",
                                  "XDG_CONFIG_HOME",
                                  "XDG_CACHE_HOME",
                                  "XDG_DATA_HOME",
                                  "XDG_STATE_HOME",
                                  "LANG",
                                  "LC_ALL",
                                  "FONTCONFIG_FILE",
                                  "ASAN_OPTIONS",
                                  "UBSAN_OPTIONS",
                                  "LSAN_OPTIONS",
                                  "LABELDESK_ENCODING"};
    for (const std::string& name : Names(run.Out)) EXPECT_TRUE(allowed.contains(name)) << name;
    for (const char* wanted :
         {"LABELDESK_ENCODING=utf-8\n", "LC_ALL=C.UTF-8\n", "PATH=/usr/local/bin:/usr/bin:/bin\n"})
        EXPECT_NE(run.Out.find(wanted), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("FONTCONFIG_FILE=" + TestFontConfiguration() + "\n"), std::string::npos)
        << run.Out;
    // Its HOME is its own, not the test's folder, and the XDG folders are under it.
    const std::size_t home = run.Out.find("\nHOME=");
    ASSERT_NE(home, std::string::npos) << run.Out;
    const std::string homePath = run.Out.substr(home + 6, run.Out.find('\n', home + 1) - home - 6);
    EXPECT_NE(homePath, dir.Path().string());
    EXPECT_NE(run.Out.find("XDG_STATE_HOME=" + homePath + "/.local/state\n"), std::string::npos)
        << run.Out;
}

// What a program leaves running when it ends, or when the test gives up on it, is ended with it:
// in a group of its own too.
TEST(TestWorld, NothingARunStartedOutlivesIt) {
    TempDir dir;
    ProgramRun run = RunProgram("/bin/sh", {"-c", "set -m; sleep 1000 & echo $!"}, dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_TRUE(GoneWithin(std::stoi(run.Out), milliseconds{2000}));

    run = RunProgram("/bin/sh", {"-c", "set -m; sleep 1000 & echo $! > left; exec sleep 1000"},
                     dir.Path(), {}, {}, milliseconds{300});
    EXPECT_EQ(run.Status, -1);
    EXPECT_NE(run.Err.find("killed"), std::string::npos) << run.Err;
    EXPECT_TRUE(
        GoneWithin(std::stoi(ReadFileBytes(dir / "left").value_or("0")), milliseconds{2000}));
}

// A program on a terminal, and what it started in groups of its own, end with the session,
// though the test failed before it could end them.
TEST(TestWorld, NothingASessionStartedOutlivesIt) {
    TempDir dir;
    pid_t program = 0;
    pid_t left = 0;
    {
        TerminalSession session;
        ASSERT_TRUE(session.Start({"-c", "set -m; sleep 1000 & echo $! > left; exec sleep 1000"},
                                  {}, dir.Path(), 25, 80, "/bin/sh"));
        program = session.ProcessId();
        ASSERT_TRUE(session.WaitFor(
            [&] { return ReadFileBytes(dir / "left").value_or("").ends_with("\n"); },
            "the background job to start"));
        left = std::stoi(*ReadFileBytes(dir / "left"));
        ASSERT_TRUE(StatOfProcess(left));
        EXPECT_NE(StatOfProcess(left)->Group, program);
    }
    EXPECT_TRUE(GoneWithin(program, milliseconds{2000}));
    EXPECT_TRUE(GoneWithin(left, milliseconds{2000}));
}

// A file that cannot be read, as the /proc file of a process that ends while it is read, reads
// as nothing; it never throws.
TEST(TestWorld, AFileThatCannotBeReadIsNothing) {
    EXPECT_EQ(ReadFileBytes("/proc"), std::nullopt);
    EXPECT_EQ(StatOfProcess(0), std::nullopt);
    const std::optional<ProcessStat> self = StatOfProcess(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->Parent, ::getppid());
    EXPECT_EQ(self->Group, ::getpgrp());
}

}  // namespace
}  // namespace labeldesk::e2e
