// One copy of the program at a time on a data file: a second copy, by whatever name it reaches
// the file, is turned away before it shows anything, and the first copy's work stays whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// A copy that is turned away ends at once; one that waits for the file must not hold the test.
constexpr milliseconds RefusalTimeout{5000};

class OneCopyTest : public ProgramTest {
  protected:
    const std::string First = LabelLines({"C1", "K1", "first label", "", "", "", ""});
    const std::string Second = LabelLines({"C2", "K2", "second label", "", "", "", ""});

    // Starts another copy on `name` and checks that it is turned away, leaving the data file
    // holding `fileHolds` and the directory as it was.
    ::testing::AssertionResult TurnedAway(const std::string& name, const std::string& fileHolds) {
        const std::set<std::string> before = FileNames(Dir.Path());
        TerminalSession copy;
        if (auto started = StartCopy(copy, {name}); !started) return started;
        const int status = copy.WaitExit(RefusalTimeout);
        const std::string said =
            "labeldesk: data file \"" + name + "\" is in use by another copy of labeldesk";
        auto failure = [&] {
            return ::testing::AssertionFailure() << "the copy on \"" << name << "\": ";
        };
        if (status != 11) return failure() << "status " << status << "\n" << copy.Dump();
        // Nothing else on the terminal: it was never taken, so no notice either.
        if (FoldedLineEnds(copy.Output()) != "Runtime error 011 at 0002:0050.\r\n")
            return failure() << "standard output was \"" << copy.Output() << "\"";
        if (copy.ErrorOutput().find(said) == std::string::npos)
            return failure() << "standard error lacks '" << said << "':\n" << copy.ErrorOutput();
        if (ReadFileBytes(DataFile()) != fileHolds)
            return failure() << "the data file changed to \""
                             << ReadFileBytes(DataFile()).value_or("(unreadable)") << "\"";
        if (FileNames(Dir.Path()) != before)
            return failure() << "the directory's files changed to "
                             << ::testing::PrintToString(FileNames(Dir.Path()));
        return ::testing::AssertionSuccess();
    }
};

struct OtherName {
    const char* Case;
    const char* Name;                   // how the second copy names the data file
    void (*Make)(const fs::path& dir);  // makes that name; none for the file's own name
};

void PrintTo(const OtherName& other, std::ostream* out) { *out << other.Case; }

class SecondCopyTest : public OneCopyTest, public ::testing::WithParamInterface<OtherName> {};

TEST_P(SecondCopyTest, IsTurnedAwayAndFirstCopysWorkStaysWhole) {
    const OtherName& other = GetParam();
    WriteFileBytes(DataFile(), First + Second);
    if (other.Make) other.Make(Dir.Path());

    ASSERT_TRUE(Start());
    // The file is taken before the terminal is, so it is taken while the notice shows.
    ASSERT_TRUE(Session.WaitForText(1, 1, "Opening DataFile ---> QEVA.DAT"));
    EXPECT_TRUE(TurnedAway(other.Name, First + Second));

    ASSERT_TRUE(WaitForLabel("C2", "second label"));
    ASSERT_TRUE(AddLabel({"C3", "K3", "third label", "", "", "", "line five"}));
    const std::string third = LabelLines({"C3", "K3", "third label", "", "", "", "line five"});
    // Still taken after the load and after the Add's own writing to the file.
    EXPECT_TRUE(TurnedAway(other.Name, First + Second + third));

    ASSERT_TRUE(EditLabel({"C3-EDITED", "K3E", "third label edited", "", "", "", "5"}));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(
        ReadFileBytes(DataFile()),
        First + Second + LabelLines({"C3-EDITED", "K3E", "third label edited", "", "", "", "5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SecondCopyTest,
    ::testing::Values(OtherName{"SameName", "QEVA.DAT", nullptr},
                      OtherName{"SymbolicLink", "LINK.DAT",
                                [](const fs::path& dir) {
                                    fs::create_symlink("QEVA.DAT", dir / "LINK.DAT");
                                }},
                      OtherName{"HardLink", "HARD.DAT",
                                [](const fs::path& dir) {
                                    fs::create_hard_link(dir / "QEVA.DAT", dir / "HARD.DAT");
                                }}),
    [](const ::testing::TestParamInfo<OtherName>& test) { return test.param.Case; });

TEST_F(OneCopyTest, KilledCopyLeavesFileFree) {
    WriteFileBytes(DataFile(), First + Second);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C2", "second label"));
    Session.SendSignal(SIGKILL);
    ASSERT_EQ(Session.WaitExit(), -SIGKILL) << Session.Dump();

    TerminalSession next;
    ASSERT_TRUE(StartCopy(next));
    ASSERT_TRUE(WaitForLabelIn(next, "C2", "second label"));
    next.Type("p");
    ASSERT_TRUE(WaitForLabelIn(next, "C1", "first label"));
    ASSERT_TRUE(QuitWithQ(next));
    EXPECT_EQ(ReadFileBytes(DataFile()), First + Second);
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
}

}  // namespace
}  // namespace labeldesk::e2e
