// The command loop's ways out: Q, the extended code of Page Down, Ctrl-Break, and the runtime
// error report of a data file that cannot be used.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class CommandLoopTest : public ProgramTest {};

TEST_F(CommandLoopTest, PageDownQuitsAndSavesTable) {
    // A line longer than its field loads cut to 30 characters, and is saved that way.
    const std::string longLine(40, 'L');
    WriteFileBytes(DataFile(), LabelLines({"ONLY", "K", longLine, "", "", "", ""}));

    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    ASSERT_TRUE(Session.WaitForText(30, 11, std::string(30, 'L') + ":"));

    // Escape echoes as its glyph, and is no command.
    Session.Press(Key::Escape);
    ASSERT_TRUE(WaitForEcho("←"));

    Session.Press(Key::PageDown);
    EXPECT_EQ(Session.WaitExit(), 0) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()),
              LabelLines({"ONLY", "K", std::string(30, 'L'), "", "", "", ""}));
}

TEST_F(CommandLoopTest, AltWithALetterIsNoCommand) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}) +
                                   LabelLines({"B2", "K", "two", "", "", "", ""}));
    // A wait for the rest far longer than the pty could ever take between the two bytes.
    ASSERT_TRUE(Start({}, {{"ESCDELAY", "3000"}}));
    ASSERT_TRUE(WaitForLabel("B2", "two"));
    // Terminals send Alt-D as Escape and d; on the PC it is a key without a character (extended
    // code 32, a blank), so it deletes nothing, and Alt-P steps nowhere.
    Session.SendRaw(
        "\x1b"
        "d");
    ASSERT_TRUE(WaitForEcho(" "));
    Session.SendRaw(
        "\x1b"
        "p");
    ASSERT_TRUE(WaitForEcho("\u2193"));  // extended code 25 shows as its glyph, ↓
    EXPECT_EQ(Session.TextAt(30, 10, 15), "B2.............") << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), LabelLines({"A1", "K", "one", "", "", "", ""}) +
                                             LabelLines({"B2", "K", "two", "", "", "", ""}));
}

TEST_F(CommandLoopTest, InterruptEndsWithoutSaving) {
    // A file the program would rewrite differently: the Ctrl-Z and what follows would go.
    const std::string original = LabelLines({"KEEP", "K", "1", "2", "3", "4", "5"}) + "\x1A!";
    WriteFileBytes(DataFile(), original);

    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    Session.SendSignal(SIGINT);
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    EXPECT_NE(Session.Output().find("^C"), std::string::npos) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()), original);
}

struct UnusableFile {
    const char* Case;
    const char* Argument;
    int Status;
};

void PrintTo(const UnusableFile& file, std::ostream* out) { *out << file.Argument; }

class RuntimeErrorTest : public ProgramTest, public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(RuntimeErrorTest, ReportsAndEndsWithCode) {
    const UnusableFile& file = GetParam();
    std::filesystem::create_directory(Dir / "LABELS.DIR");

    ASSERT_TRUE(Start({file.Argument}));
    int status = Session.WaitExit();
    EXPECT_EQ(status, file.Status) << Session.Dump();

    char code[4];
    std::snprintf(code, sizeof code, "%03d", file.Status);
    const std::regex report(std::string("Runtime error ") + code +
                            " at [0-9A-F]{4}:[0-9A-F]{4}\\.");
    // After the program has given the terminal back, the report stands on a line of its own.
    bool shown = false;
    for (int row = 1; row <= 25; ++row) {
        std::string text = Session.RowText(row);
        text.erase(text.find_last_not_of(' ') + 1);
        shown = shown || std::regex_match(text, report);
    }
    EXPECT_TRUE(shown) << Session.Dump();
    EXPECT_TRUE(
        std::regex_search(Session.Output(), std::regex(std::string("Runtime error ") + code +
                                                       " at [0-9A-F]{4}:[0-9A-F]{4}"
                                                       "\\.\r+\n")))
        << Session.Output();
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, RuntimeErrorTest,
    ::testing::Values(UnusableFile{"Directory", "LABELS.DIR", 21},
                      UnusableFile{"MissingDirectory", "NO-SUCH-DIR/QEVA.DAT", 2}),
    [](const ::testing::TestParamInfo<UnusableFile>& test) { return test.param.Case; });

}  // namespace
}  // namespace labeldesk::e2e
