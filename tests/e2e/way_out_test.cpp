// However the program ends, the user's terminal is given back as it was, and what the program
// says on the way out stands on the normal screen.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

struct WayOut {
    const char* Name;
    std::vector<std::string> Arguments;
    std::map<std::string, std::string> Environment;
    // Drives the running program to its end; empty when it ends by itself.
    std::function<void(TerminalSession&)> End;
    int Status;
    const char* Says;  // on standard output or standard error
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.Name; }

class WayOutTest : public ProgramTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WayOutTest, GivesTheTerminalBack) {
    const WayOut& way = GetParam();
    std::filesystem::create_directory(Dir / "LABELS.DIR");
    ASSERT_TRUE(Start(way.Arguments, way.Environment));
    if (way.End) {
        ASSERT_TRUE(WaitForCommandKey());
        way.End(Session);
    }
    EXPECT_EQ(Session.WaitExit(), way.Status) << Session.Dump();
    EXPECT_TRUE(Session.TerminalGivenBack()) << way.Name;
    EXPECT_TRUE(Session.Output().find(way.Says) != std::string::npos ||
                Session.ErrorOutput().find(way.Says) != std::string::npos)
        << way.Name << ": " << Session.Dump();
}

const auto Signal = [](int number) {
    return [number](TerminalSession& session) { session.SendSignal(number); };
};

INSTANTIATE_TEST_SUITE_P(
    Ways, WayOutTest,
    ::testing::Values(
        WayOut{"Quit", {}, {}, [](TerminalSession& session) { session.Type("q"); }, 0, ""},
        WayOut{"RuntimeError", {"LABELS.DIR"}, {}, {}, 21, "Runtime error 021 at "},
        WayOut{"Interrupt", {}, {}, Signal(SIGINT), 255, "^C"},
        WayOut{"Terminate", {}, {}, Signal(SIGTERM), 255, "^C"},
        WayOut{"HangUpSignal", {}, {}, Signal(SIGHUP), 255, "^C"},
        // Signals that are no break end the program as they would have, the terminal given
        // back and the labels saved first (here none was changed, and it says so).
        WayOut{"QuitSignal",
               {},
               {{"LSAN_OPTIONS", "detect_leaks=0"}},
               Signal(SIGQUIT),
               -SIGQUIT,
               "no label was changed"},
        WayOut{"UserSignal",
               {},
               {{"LSAN_OPTIONS", "detect_leaks=0"}},
               Signal(SIGUSR1),
               -SIGUSR1,
               "no label was changed"},
        WayOut{"AlarmSignal",
               {},
               {{"LSAN_OPTIONS", "detect_leaks=0"}},
               Signal(SIGALRM),
               -SIGALRM,
               "no label was changed"},
        // Taken, then found unable to move the cursor.
        WayOut{"TerminalThatCannotMoveTheCursor",
               {},
               {{"TERM", "dumb"}, {"LSAN_OPTIONS", "detect_leaks=0"}},
               {},
               1,
               "cannot use the terminal \"dumb\": it cannot move the cursor"}),
    [](const ::testing::TestParamInfo<WayOut>& test) { return std::string(test.param.Name); });

// What a quit sends an old terminal, byte for byte: line drawing and attributes off, the cursor to
// the bottom row and the keypad back, with none of the padding marks of its description, which
// such a terminal would show as text in the last screen and before the shell's prompt.
class OldTerminalWayOutTest : public ProgramTest {};

TEST_F(OldTerminalWayOutTest, AQuitSendsTheWayOutWithoutPadding) {
    struct Case {
        const char* Term;
        std::string WayOut;
    };
    for (const Case& terminal : {Case{"vt100", "\x0F\x1B[m\x0F\x1B[25;1H\x1B[?1l\x1B>"},
                                 Case{"vt220", "\x1B(B\x1B[m\x1B(B\x1B[25;1H\x1B[?25h"}}) {
        TerminalSession session;
        ASSERT_TRUE(
            StartCopy(session, {}, {{"TERM", terminal.Term}, {"LANG", "C"}, {"LC_ALL", "C"}}));
        ASSERT_TRUE(WaitForCommandKeyIn(session)) << terminal.Term;
        session.Pump(milliseconds(100));
        const std::size_t shown = session.Output().size();
        session.Type("q");
        EXPECT_EQ(session.WaitExit(), 0) << terminal.Term;
        EXPECT_EQ(session.Output().substr(shown), terminal.WayOut) << terminal.Term;
        EXPECT_EQ(session.Output().find("$<"), std::string::npos) << terminal.Term;
    }
}

}  // namespace
}  // namespace labeldesk::e2e
