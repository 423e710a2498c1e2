// The command line: which words are options, which name the data file, and what --help and
// --version print.
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "shell/program.h"
#include "support/test_folder.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

std::vector<const char*> Argv(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"labeldesk"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    return argv;
}

CommandLine Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv = Argv(args);
    return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

std::string Joined(const std::vector<std::string>& args) {
    std::string joined;
    for (const std::string& arg : args) joined += "[" + arg + "]";
    return joined;
}

TEST(ParseCommandLine, TellsOptionsFromDataFileNames) {
    constexpr auto Run = CommandLineAction::Run;
    constexpr auto Help = CommandLineAction::ShowHelp;
    constexpr auto Version = CommandLineAction::ShowVersion;
    struct Case {
        std::vector<std::string> args;
        CommandLine expected;
    };
    const Case cases[] = {
        {{}, {Run, "QEVA.DAT"}},
        {{"A.DAT"}, {Run, "A.DAT"}},
        {{"A.DAT", "B.DAT"}, {Run, "B.DAT"}},
        {{""}, {Run, ""}},
        {{"--help"}, {Help, ""}},
        {{"-h"}, {Help, ""}},
        {{"--version"}, {Version, ""}},
        // An option anywhere before "--" is an option, and the first one decides.
        {{"A.DAT", "--help"}, {Help, ""}},
        {{"A.DAT", "--version", "B.DAT"}, {Version, ""}},
        {{"--help", "--version"}, {Help, ""}},
        {{"--version", "-h"}, {Version, ""}},
        {{"--help", "--"}, {Help, ""}},
        // After "--" every word is a name, a second "--" too.
        {{"--"}, {Run, "QEVA.DAT"}},
        {{"--", "--help"}, {Run, "--help"}},
        {{"--", "-h"}, {Run, "-h"}},
        {{"--", "--version"}, {Run, "--version"}},
        {{"--", "--"}, {Run, "--"}},
        {{"A.DAT", "--", "B.DAT"}, {Run, "B.DAT"}},
        {{"--", "--version", "C.DAT"}, {Run, "C.DAT"}},
        // Only the exact option words are options; a name may start with '-'.
        {{"-"}, {Run, "-"}},
        {{"-x"}, {Run, "-x"}},
        {{"-hv"}, {Run, "-hv"}},
        {{"--HELP"}, {Run, "--HELP"}},
        {{"--helpme"}, {Run, "--helpme"}},
        {{"--version=2"}, {Run, "--version=2"}},
        {{"-v"}, {Run, "-v"}},
        {{"---"}, {Run, "---"}},
        {{"-x", "Y.DAT"}, {Run, "Y.DAT"}},
    };
    for (const Case& c : cases) {
        CommandLine got = Parse(c.args);
        EXPECT_EQ(got.Action, c.expected.Action) << Joined(c.args);
        EXPECT_EQ(got.DataFileName, c.expected.DataFileName) << Joined(c.args);
    }
}

TEST(HelpText, NamesTheDataFileThePrinterTheKeysAndTheManualInEightyColumns) {
    const std::string text(HelpText());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
    }
    for (const char* wanted :
         {"Usage: labeldesk [--] [FILE]...", "QEVA.DAT", "--", "-h, --help", "--version",
          "LABELDESK_PRINTER", "LPT1.PRN", "cups:", "LABELDESK_PRINTER_WAIT", "LABELDESK_ENCODING",
          "ESCDELAY", "labeldesk(1)"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    // One line for each command key, by the letter it starts with.
    for (const char* key : {"  A or F7 ", "  E ", "  D or F10 ", "  P or Down arrow ", "  N ",
                            "  S or Delete ", "  L ", "  K or Left arrow ", "  Q or Page Down "})
        EXPECT_NE(text.find(std::string("\n") + key), std::string::npos) << key;
    for (const char* status :
         {" 0 ", "11 ", "22 ", "101 ", "120 ", "121 ", "122 ", "255 ", "1 no usable terminal"})
        EXPECT_NE(text.find(status), std::string::npos) << status;
}

TEST(VersionText, IsTheProgramNameAndTheBuildsVersionOnOneLine) {
    EXPECT_EQ(VersionText(), std::string("labeldesk ") + LABELDESK_EXPECTED_VERSION + "\n");
}

// The text goes to standard output alone, whole, before the program looks for a data file or a
// terminal: in a test there is none, and a run would end with status 1 and a sentence on
// standard error. It runs in a directory of its own, which must stay empty.
TEST(RunProgram, PrintsTheUsageOrVersionAloneAndEndsWithZero) {
    const TempDir folder;
    const fs::path dir = folder.Path();
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{"--help"}, std::string(HelpText())},
        {{"-h"}, std::string(HelpText())},
        {{"--version"}, VersionText()},
        {{"NAMED.DAT", "--version"}, VersionText()},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = Argv(c.args);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = RunProgram(static_cast<int>(argv.size()) - 1, argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << Joined(c.args);
        EXPECT_EQ(out, c.output) << Joined(c.args);
        EXPECT_EQ(err, "") << Joined(c.args);
        EXPECT_TRUE(fs::is_empty(dir)) << Joined(c.args);
    }
    fs::current_path(before);
}

}  // namespace
}  // namespace labeldesk
