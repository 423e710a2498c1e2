// --help and --version as a script or a package check runs them: no terminal anywhere, and
// nothing left behind. And the words that look like options but name data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"

namespace labeldesk::e2e {
namespace {

// Runs the program in `cwd` in a session of its own, so it has no controlling terminal to find;
// standard input, output and error are files. A terminal type and a UTF-8 locale, as a user's
// shell would have: the program must still leave the terminal alone.
ProgramRun RunWithoutTerminal(const std::vector<std::string>& args,
                              const std::filesystem::path& cwd) {
    return RunProgram(LABELDESK_BINARY, args, cwd, {}, {{"TERM", "xterm-256color"}},
                      DefaultTimeout);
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
        ProgramRun run = RunWithoutTerminal(args, dir.Path());
        EXPECT_EQ(run.Status, 0) << Joined(args) << "\n" << run.Err;
        EXPECT_EQ(run.Out, Version) << Joined(args);
        EXPECT_EQ(run.Err, "") << Joined(args);
        EXPECT_TRUE(FileNames(dir.Path()).empty()) << Joined(args);
    }
}

TEST(Options, HelpPrintsTheUsageWithoutTerminalOrFiles) {
    std::string first;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"A.DAT", "-h", "B.DAT"}, {"--help", "--version"}}) {
        TempDir dir;
        ProgramRun run = RunWithoutTerminal(args, dir.Path());
        EXPECT_EQ(run.Status, 0) << Joined(args) << "\n" << run.Err;
        EXPECT_EQ(run.Err, "") << Joined(args);
        EXPECT_TRUE(FileNames(dir.Path()).empty()) << Joined(args);
        // Plain text for a pager or a pipe: no escape sequences, whole lines.
        EXPECT_EQ(run.Out.rfind("Usage: labeldesk ", 0), 0u) << run.Out;
        EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << Joined(args);
        EXPECT_EQ(run.Out.find('\r'), std::string::npos) << Joined(args);
        ASSERT_FALSE(run.Out.empty());
        EXPECT_EQ(run.Out.back(), '\n');
        for (const char* wanted : {"QEVA.DAT", "LABELDESK_PRINTER", "ESCDELAY", "labeldesk(1)"})
            EXPECT_NE(run.Out.find(wanted), std::string::npos) << wanted;
        if (first.empty()) first = run.Out;
        EXPECT_EQ(run.Out, first) << Joined(args);
    }
}

// Without an option the program still wants its terminal, and says so: the options are what
// keeps it from the terminal, not the missing terminal alone.
TEST(Options, ARunWithoutTerminalIsStillRefused) {
    TempDir dir;
    ProgramRun run = RunWithoutTerminal({"A.DAT"}, dir.Path());
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err, "");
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
