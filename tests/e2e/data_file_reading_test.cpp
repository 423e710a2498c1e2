// What a load makes of a data file edited by hand: mixed line ends, lines too long for their
// field, text after the Ctrl-Z. Whatever the load could not keep is kept in the file as it was,
// NAME~, before the file is first written over.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

std::string KeptSentence(const std::string& name) {
    return "labeldesk: the data file as it was is kept in \"" + name + "~\"";
}

class DataFileReadingTest : public ProgramTest {
  protected:
    const std::string Alpha = LabelLines({"A1", "KA", "alpha", "", "", "", ""});
    const std::string Bravo = LabelLines({"B2", "KB", "bravo", "", "", "", ""});
    fs::path Backup() const { return Dir / "QEVA.DAT~"; }
};

TEST_F(DataFileReadingTest, UnixFileWithOneCrLfIsReadByLineFeeds) {
    // A Unix text file whose last line an editor ended the DOS way.
    const std::string bytes =
        "U1\nKEY-ONE\nthe first unix label\n\n\n\n\n"
        "U2\nKEY-TWO\nthe second unix label\n\n\n\nlast\r\n";
    WriteFileBytes(DataFile(), bytes);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("U2", "the second unix label"));
    EXPECT_EQ(Session.TextAt(30, 15, 5), "last.") << Session.Dump();
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("U1", "the first unix label"));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()),
              LabelLines({"U1", "KEY-ONE", "the first unix label", "", "", "", ""}) +
                  LabelLines({"U2", "KEY-TWO", "the second unix label", "", "", "", "last"}));
}

TEST_F(DataFileReadingTest, CrLfFileWithOneUnixLabelIsKeptAsItWas) {
    // One label typed in with Unix line ends among DOS ones: read by CRs, its lines run into one
    // field, too long for it.
    const std::string bytes = Alpha + Bravo + LabelLines({"C3", "KC", "charlie", "", "", "", ""}) +
                              "U4\nKEY-UNIX\na label typed on unix\n\n\n\n\n" +
                              LabelLines({"E5", "KE", "echo", "", "", "", ""});
    WriteFileBytes(DataFile(), bytes);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(Backup()), bytes);
    EXPECT_NE(Session.ErrorOutput().find(KeptSentence("QEVA.DAT")), std::string::npos)
        << Session.ErrorOutput();
    // The labels before it are saved as they were.
    const std::string saved = ReadFileBytes(DataFile()).value_or("");
    EXPECT_EQ(saved.substr(0, bytes.find("U4")), bytes.substr(0, bytes.find("U4")));
}

struct HandEditedFile {
    const char* Case;
    const char* Name;  // as given to the program; empty for the default
    std::string Bytes;
    std::string FirstLineShown;  // of the first label
    std::string Saved;           // the file after q
    bool Kept;                   // whether NAME~ keeps the file as it was
};

void PrintTo(const HandEditedFile& file, std::ostream* out) { *out << file.Case; }

class BackupTest : public DataFileReadingTest,
                   public ::testing::WithParamInterface<HandEditedFile> {};

TEST_P(BackupTest, KeepsFileAsItWasWhenLoadLostSomething) {
    const HandEditedFile& file = GetParam();
    const std::string name = *file.Name ? file.Name : "QEVA.DAT";
    WriteFileBytes(Dir / name, file.Bytes);
    ASSERT_TRUE(*file.Name ? Start({name}) : Start());
    ASSERT_TRUE(WaitForLabel("B2", "bravo"));
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("A1", file.FirstLineShown));
    ASSERT_TRUE(Quit());

    EXPECT_EQ(ReadFileBytes(Dir / name), file.Saved);
    const fs::path backup = Dir / (name + "~");
    if (file.Kept) {
        EXPECT_EQ(ReadFileBytes(backup), file.Bytes);
        EXPECT_NE(Session.ErrorOutput().find(KeptSentence(name)), std::string::npos)
            << Session.ErrorOutput();
    } else {
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(Session.ErrorOutput().find("kept in"), std::string::npos)
            << Session.ErrorOutput();
    }
}

const std::string LongLabel = LabelLines({"A1", "KA", std::string(40, 'L'), "", "", "", ""});
const std::string CutLabel = LabelLines({"A1", "KA", std::string(30, 'L'), "", "", "", ""});
const std::string PlainAlpha = LabelLines({"A1", "KA", "alpha", "", "", "", ""});
const std::string PlainBravo = LabelLines({"B2", "KB", "bravo", "", "", "", ""});

INSTANTIATE_TEST_SUITE_P(
    Files, BackupTest,
    ::testing::Values(HandEditedFile{"LineLongerThanItsField", "LONG.DAT", LongLabel + PlainBravo,
                                     std::string(30, 'L'), CutLabel + PlainBravo, true},
                      HandEditedFile{"TextAfterCtrlZ", "",
                                     PlainAlpha + PlainBravo +
                                         "\x1A"
                                         "notes after the end\r\n",
                                     "alpha", PlainAlpha + PlainBravo, true},
                      HandEditedFile{"LongLineAndTextAfterCtrlZ", "",
                                     LongLabel + PlainBravo +
                                         "\x1A"
                                         "old notes\r\n",
                                     std::string(30, 'L'), CutLabel + PlainBravo, true},
                      HandEditedFile{"PlainLabels", "", PlainAlpha + PlainBravo, "alpha",
                                     PlainAlpha + PlainBravo, false}),
    [](const ::testing::TestParamInfo<HandEditedFile>& test) {
        return std::string(test.param.Case);
    });

class AppendAfterCtrlZTest : public DataFileReadingTest,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(AppendAfterCtrlZTest, AddedLabelIsShownAtNextStart) {
    const bool quit = GetParam();
    // Far more than the few last bytes searched for a Ctrl-Z follow it.
    std::string notes;
    for (int line = 1; line <= 5; ++line)
        notes += "note " + std::to_string(line) + " kept after the end of the labels\r\n";
    ASSERT_GT(notes.size(), 128u);
    const std::string bytes = Alpha + Bravo + "\x1A" + notes;
    WriteFileBytes(DataFile(), bytes);

    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("B2", "bravo"));
    ASSERT_TRUE(AddLabel({"N3", "KN", "new label", "", "", "", "n5"}));
    if (quit) {
        ASSERT_TRUE(Quit());
        EXPECT_NE(Session.ErrorOutput().find(KeptSentence("QEVA.DAT")), std::string::npos)
            << Session.ErrorOutput();
    } else {
        // What the Add wrote is on disk at once.
        Session.SendSignal(SIGKILL);
        ASSERT_EQ(Session.WaitExit(), -SIGKILL) << Session.Dump();
    }
    EXPECT_EQ(ReadFileBytes(Backup()), bytes);

    TerminalSession next;
    ASSERT_TRUE(StartCopy(next));
    ASSERT_TRUE(WaitForLabelIn(next, "N3", "new label"));
    next.Type("p");
    ASSERT_TRUE(WaitForLabelIn(next, "B2", "bravo"));
    ASSERT_TRUE(QuitWithQ(next));
    EXPECT_EQ(ReadFileBytes(DataFile()),
              Alpha + Bravo + LabelLines({"N3", "KN", "new label", "", "", "", "n5"}));
}

INSTANTIATE_TEST_SUITE_P(Ends, AppendAfterCtrlZTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& test) {
                             return std::string(test.param ? "Quit" : "Killed");
                         });

}  // namespace
}  // namespace labeldesk::e2e
