// The file as it was, kept before a quit drops text of it, is always a file of its own: a link
// under its name is never written through, and a later run's backup never takes an earlier one's
// place.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

class BackupNamesTest : public ProgramTest {
  protected:
    std::string KeptSentence(const std::string& name) const {
        return "labeldesk: the data file as it was is kept in \"" + name + "\"";
    }
    // Runs the program on the data file once and quits with q.
    ::testing::AssertionResult RunOnce(TerminalSession& session) {
        if (auto started = StartCopy(session); !started) return started;
        if (auto shown = WaitForLabelIn(session, "A1"); !shown) return shown;
        return QuitWithQ(session);
    }

    const std::string LongLabel = LabelLines({"A1", "KA", std::string(40, 'L'), "", "", "", ""});
};

TEST_F(BackupNamesTest, ALinkUnderTheBackupsNameIsNotWrittenThrough) {
    WriteFileBytes(Dir / "other.txt", "a file of the user's own\n");
    fs::create_symlink("other.txt", Dir / "QEVA.DAT~");
    WriteFileBytes(DataFile(), LongLabel);
    ASSERT_TRUE(RunOnce(Session));

    EXPECT_EQ(ReadFileBytes(Dir / "other.txt"), "a file of the user's own\n");
    EXPECT_TRUE(fs::is_symlink(Dir / "QEVA.DAT~"));
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT.~1~"), LongLabel);
    EXPECT_NE(Session.ErrorOutput().find(KeptSentence("QEVA.DAT.~1~")), std::string::npos)
        << Session.ErrorOutput();
}

TEST_F(BackupNamesTest, EachRunKeepsItsOwnBackup) {
    const std::string first = LongLabel + "\x1A" + "notes of the first run\r\n";
    const std::string second = LongLabel + "\x1A" + "notes of the second run\r\n";
    WriteFileBytes(DataFile(), first);
    ASSERT_TRUE(RunOnce(Session));
    EXPECT_NE(Session.ErrorOutput().find(KeptSentence("QEVA.DAT~")), std::string::npos)
        << Session.ErrorOutput();

    WriteFileBytes(DataFile(), second);
    TerminalSession later;
    ASSERT_TRUE(RunOnce(later));
    EXPECT_NE(later.ErrorOutput().find(KeptSentence("QEVA.DAT.~1~")), std::string::npos)
        << later.ErrorOutput();
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT~"), first);
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT.~1~"), second);
}

}  // namespace
}  // namespace labeldesk::e2e
