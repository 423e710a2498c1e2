// The data file's encoding through the program: a code page 437 file made UTF-8 where
// LABELDESK_ENCODING asks, its old bytes kept, a UTF-8 file written back with its mark, and a
// setting that names no encoding refused before the terminal is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

class EncodingProgramTest : public ProgramTest {};

TEST_F(EncodingProgramTest, Utf8AskedForMakesACodePage437FileUtf8AndKeepsItAsItWas) {
    // é and ½ in code page 437.
    const std::string old = LabelLines({"A1", "KA", "Caf\x82 \xAB kg", "", "", "", ""});
    WriteFileBytes(DataFile(), old);
    ASSERT_TRUE(Start({}, {{"LABELDESK_ENCODING", "utf-8"}}));
    ASSERT_TRUE(WaitForLabel("A1")) << Session.Dump();
    ASSERT_TRUE(AddLabel({"B2", "KB", "new line", "", "", "", ""})) << Session.Dump();
    ASSERT_TRUE(Quit());

    EXPECT_EQ(ReadFileBytes(DataFile()),
              LabelLines({"A1", "KA", "Caf\xC3\xA9 \xC2\xBD kg", "", "", "", ""}) +
                  LabelLines({"B2", "KB", "new line", "", "", "", ""}));
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT~"), old);
    const std::string said = Session.ErrorOutput();
    EXPECT_NE(said.find("labeldesk: data file \"QEVA.DAT\" was made UTF-8, as LABELDESK_ENCODING "
                        "asks"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("labeldesk: the data file as it was is kept in \"QEVA.DAT~\""),
              std::string::npos)
        << said;

    // The next run needs no setting: the file reads as UTF-8 and is written back so.
    const auto converted = ReadFileBytes(DataFile());
    TerminalSession later;
    ASSERT_TRUE(StartCopy(later));
    ASSERT_TRUE(WaitForLabelIn(later, "B2")) << later.Dump();
    ASSERT_TRUE(QuitWithQ(later));
    EXPECT_EQ(ReadFileBytes(DataFile()), converted);
    EXPECT_EQ(later.ErrorOutput().find("UTF-8"), std::string::npos) << later.ErrorOutput();
}

TEST_F(EncodingProgramTest, AUtf8FileTakesAnAddedLabelAfterItsMark) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string old = mark + LabelLines({"A1", "KA",
                                               "\xC5\x81\xC3\xB3"
                                               "d\xC5\xBA",
                                               "", "", "", ""});
    WriteFileBytes(DataFile(), old);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1")) << Session.Dump();
    ASSERT_TRUE(AddLabel({"B2", "KB", "new line", "", "", "", ""})) << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()),
              old + LabelLines({"B2", "KB", "new line", "", "", "", ""}));
    EXPECT_FALSE(fs::exists(Dir / "QEVA.DAT~"));
}

TEST_F(EncodingProgramTest, RefusesAnEncodingItDoesNotKnowBeforeTakingTheTerminal) {
    for (const char* value : {"latin1", "utf-16", "437"}) {
        SCOPED_TRACE(value);
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, {{"LABELDESK_ENCODING", value}}));
        EXPECT_EQ(session.WaitExit(), 122) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(std::string("LABELDESK_ENCODING \"") + value +
                                             "\" is no encoding labeldesk knows: use utf-8 or "
                                             "cp437"),
                  std::string::npos)
            << session.ErrorOutput();
        EXPECT_EQ(session.Output(), "");
        EXPECT_FALSE(fs::exists(DataFile()));
    }
}

}  // namespace
}  // namespace labeldesk::e2e
