// The ways the program ends: the reports it leaves, the guard that gives the terminal back, and
// a terminal that hangs up while the program waits for a key.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "system/failure.h"
#include "system/terminal_guard.h"
#include "terminal/terminal.h"

namespace labeldesk {
namespace {

TEST(RuntimeErrorReport, WritesTheReportLineAndASentenceAndGivesTheStatus) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = RuntimeErrorReport({2, {0x0002, 0x0010}, "cannot create data file \"X\": gone"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 002 at 0002:0010.\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "labeldesk: cannot create data file \"X\": gone\n");
    EXPECT_EQ(status, 2);
}

TEST(RuntimeErrorReport, ShowsCodesAndLocationsAtTheirFixedWidths) {
    EXPECT_EQ(ReportLine(101, {0x0002, 0x0220}), "Runtime error 101 at 0002:0220.");
    EXPECT_EQ(ReportLine(5, {0xABCD, 0x00F0}), "Runtime error 005 at ABCD:00F0.");
}

// Names and settings quoted on standard error cannot act on the user's terminal.
TEST(QuotedForTerminal, ShowsControlsAndBrokenUtf8ByTheirValues) {
    struct Case {
        std::string_view text;
        std::string_view shown;
    };
    const Case cases[] = {
        {"QEVA.DAT", "QEVA.DAT"},
        {"\x1b]0;PWNED\x07", "\\033]0;PWNED\\007"},
        {"tab\there\x7f", "tab\\011here\\177"},
        {"back\\slash", "back\\\\slash"},
        {"Étiquettes €", "Étiquettes €"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},  // a C1 control in UTF-8
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"\x9b\x90", "\\x9b\\x90"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedForTerminal(c.text), c.shown) << c.text;
}

TEST(BreakReport, WritesCtrlCAndGivesStatus255) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(BreakReport(), 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "^C\r\n");
}

TEST(TerminalGuard, UndoesTheLatestChangeFirstAndEachOnce) {
    std::string undone;
    {
        TerminalGuard guard;
        guard.Push([&] { undone += "mode "; });
        guard.Push([&] { undone += "screen "; });
        guard.GiveBack();
        guard.GiveBack();
        EXPECT_EQ(undone, "screen mode ");
        guard.Push([&] { undone += "late"; });
    }
    EXPECT_EQ(undone, "screen mode late") << "what is still held is undone when the guard goes";
}

TEST(TerminalGuardDeathTest, AnExceptionNobodyCatchesGivesTheTerminalBack) {
    auto throwUncaught = [] {
        TerminalGuard guard;
        guard.Push([] { std::fputs("given back\n", stderr); });
        // Out of a noexcept function the exception ends the program without unwinding.
        void (*volatile thrower)() = [] { throw 1; };
        [&]() noexcept { thrower(); }();
    };
    EXPECT_DEATH(throwUncaught(), "given back");
}

// The program waits for a key on a terminal, and the terminal goes away: the wait ends as a break
// does, with the terminal given back, instead of spinning on reads that fail at once.
TEST(Terminal, AHangUpEndsTheKeyWaitAsABreak) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TERM", "xterm", 1);
        // Only the hang-up itself, not the SIGHUP that comes with it, may end the wait here.
        std::signal(SIGHUP, SIG_IGN);
        ::alarm(10);  // a wait that never ends kills the child, and the test fails
        TerminalGuard guard;
        int status = 1;
        try {
            std::unique_ptr<TerminalPort> terminal = StartTerminal(guard);
            terminal->WaitKey(ScreenModel{});
        } catch (const BreakRequest&) {
            status = 42;
        } catch (...) {
            status = 2;
        }
        guard.GiveBack();
        std::_Exit(status);
    }
    // The first screen out of the child means it has taken the terminal and is about to wait.
    char buffer[256];
    ASSERT_GT(::read(master, buffer, sizeof buffer), 0);
    ::close(master);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed instead of seeing the hang-up";
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

}  // namespace
}  // namespace labeldesk
