// Another program changes the data file while the form runs (a shell, an editor, a sync tool:
// none of them takes the lock). Nothing is written over what it made: the labels go to
// NAME.save, the file is left as it was made, and the program says what it found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e/program_fixture.h"
#include "tests/what_stands_at.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

void AppendBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

const std::string A = LabelLines({"A1", "KA", "alpha line", "", "", "", ""});
const std::string B = LabelLines({"B2", "KB", "bravo line", "", "", "", ""});
const std::string C = LabelLines({"C3", "KC", "charlie line", "", "", "", ""});
const std::string Other = LabelLines({"X9", "KX", "the other program's", "", "", "", ""});

struct OtherChange {
    const char* Case;
    const char* Words;  // what the sentence says was found
    std::function<void(const fs::path& data)> Change;
};

void PrintTo(const OtherChange& change, std::ostream* out) { *out << change.Case; }

const OtherChange Changes[] = {
    {"Cut", "was cut shorter", [](const fs::path& data) { fs::resize_file(data, 20); }},
    {"Grown", "grew", [](const fs::path& data) { AppendBytes(data, Other); }},
    {"RewrittenInPlace", "was rewritten",
     [](const fs::path& data) {
         // As `cat more > x.dat` does: the same file, other bytes.
         std::ofstream(data, std::ios::binary | std::ios::trunc) << Other + Other + Other + Other;
     }},
    {"RenamedAwayAndMadeAnew", "was replaced by another file",
     [](const fs::path& data) {
         fs::rename(data, data.string() + ".old");
         std::ofstream(data, std::ios::binary) << Other;
     }},
    {"Pipe", "was replaced by something that is not a regular file",
     [](const fs::path& data) {
         fs::remove(data);
         ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
     }},
    {"LinkToTheNullDevice", "was replaced by something that is not a regular file",
     [](const fs::path& data) {
         fs::remove(data);
         fs::create_symlink("/dev/null", data);
     }},
    {"Directory", "was replaced by something that is not a regular file",
     [](const fs::path& data) {
         fs::remove(data);
         fs::create_directory(data);
     }},
};

enum class Ending { Quit, Terminate };

class FileChangedElsewhereTest
    : public ProgramTest,
      public ::testing::WithParamInterface<std::tuple<OtherChange, Ending>> {};

TEST_P(FileChangedElsewhereTest, TheLabelsGoBesideAndTheFileIsLeftAsMade) {
    const auto& [change, ending] = GetParam();
    WriteFileBytes(DataFile(), A + B + C);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3", "charlie line"));
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("B2", "bravo line"));
    Session.Type("d");
    ASSERT_TRUE(WaitForLabel("C3", "charlie line"));

    change.Change(DataFile());
    const std::string made = WhatStandsAt(DataFile());
    if (ending == Ending::Quit) {
        Session.Type("q");
        EXPECT_EQ(Session.WaitExit(), 200) << Session.Dump();
        EXPECT_NE(FoldedLineEnds(Session.Output()).find("Runtime error 200 at 0002:0160.\r\n"),
                  std::string::npos)
            << Session.Dump();
        EXPECT_NE(Session.ErrorOutput().find(std::string("data file \"QEVA.DAT\" ") + change.Words +
                                             " while labeldesk had it open"),
                  std::string::npos)
            << Session.ErrorOutput();
    } else {
        Session.SendSignal(SIGTERM);
        EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    }
    EXPECT_TRUE(Session.TerminalGivenBack());
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT.save"), A + C);
    EXPECT_NE(Session.ErrorOutput().find("the labels were saved in \"QEVA.DAT.save\""),
              std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(WhatStandsAt(DataFile()), made) << "written over";
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, FileChangedElsewhereTest,
                         ::testing::Combine(::testing::ValuesIn(Changes),
                                            ::testing::Values(Ending::Quit, Ending::Terminate)),
                         [](const ::testing::TestParamInfo<std::tuple<OtherChange, Ending>>& test) {
                             return std::string(std::get<0>(test.param).Case) +
                                    (std::get<1>(test.param) == Ending::Quit ? "ThenQuit"
                                                                             : "ThenTerminate");
                         });

class OtherProgramTest : public ProgramTest {};

// A quit that changed nothing writes nothing: the text another program added stays.
TEST_F(OtherProgramTest, AQuitThatChangedNothingKeepsWhatAnotherProgramAdded) {
    WriteFileBytes(DataFile(), A + B);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("B2", "bravo line"));
    AppendBytes(DataFile(), Other);
    EXPECT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), A + B + Other);
    EXPECT_NE(Session.ErrorOutput().find("grew while labeldesk had it open; nothing was left to "
                                         "write, so it is left as the other program made it"),
              std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
}

// An added label goes after what another program added at the end; the quit then writes nothing
// over the file, which holds every label of both.
TEST_F(OtherProgramTest, AnAddGoesAfterWhatAnotherProgramAdded) {
    WriteFileBytes(DataFile(), A);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1", "alpha line"));
    AppendBytes(DataFile(), Other);
    ASSERT_TRUE(AddLabel({"D4", "KD", "delta added", "", "", "", ""}));
    EXPECT_EQ(ReadFileBytes(DataFile()),
              A + Other + LabelLines({"D4", "KD", "delta added", "", "", "", ""}));
    EXPECT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()),
              A + Other + LabelLines({"D4", "KD", "delta added", "", "", "", ""}));
}

// The labels past the 300th are copied from the file when the table is saved; a file cut short
// meanwhile no longer holds them, and the table is saved all the same, with a word of what is
// missing.
TEST_F(OtherProgramTest, AFileCutShortStillGivesTheTableItsSave) {
    std::string labels;
    for (int n = 1; n <= 400; ++n)
        labels += LabelLines({"C" + std::to_string(n), "K", "line", "", "", "", ""});
    WriteFileBytes(DataFile(), labels);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C300", "line"));
    Session.Type("d");
    ASSERT_TRUE(Session.WaitFor([&] { return Session.TextAt(30, 10, 2) == " ."; },
                                "the blanked slot shown"));
    fs::resize_file(DataFile(), 1000);
    const std::string cut = *ReadFileBytes(DataFile());
    Session.Type("q");
    EXPECT_EQ(Session.WaitExit(), 200) << Session.Dump();
    std::string table;
    for (int n = 1; n <= 299; ++n)
        table += LabelLines({"C" + std::to_string(n), "K", "line", "", "", "", ""});
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT.save"), table);
    EXPECT_EQ(ReadFileBytes(DataFile()), cut);
    EXPECT_NE(Session.ErrorOutput().find("the labels past the 300th could no longer be read whole"),
              std::string::npos)
        << Session.ErrorOutput();
}

// A label being added when the window closes is saved as typed so far, the field being typed
// too, never as the form's dots.
TEST_F(OtherProgramTest, AHangUpDuringAnAddSavesWhatWasTyped) {
    WriteFileBytes(DataFile(), A);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1", "alpha line"));
    Session.Type("a");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{30, 10};
        },
        "the cursor in the code field"));
    TypeLine("NEW5");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{64, 10};
        },
        "the cursor in the sort key field"));
    Session.Type("HALF");
    ASSERT_TRUE(Session.WaitForText(64, 10, "HALF"));
    Session.SendSignal(SIGHUP);
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT.save"),
              A + LabelLines({"NEW5", "HALF", "", "", "", "", ""}));
    EXPECT_EQ(ReadFileBytes(DataFile()), A);
}

// A read-only file whose labels did not change: the failed save says so, and no file is made
// beside it, however often the program is run on it.
TEST_F(OtherProgramTest, AReadOnlyFileWithNothingChangedMakesNoSave) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    WriteFileBytes(DataFile(), A);
    fs::permissions(DataFile(), fs::perms::owner_read);
    for (int run = 0; run < 2; ++run) {
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session));
        ASSERT_TRUE(WaitForCommandKeyIn(session));
        session.Type("q");
        EXPECT_EQ(session.WaitExit(), 13) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find("no label was changed"), std::string::npos)
            << session.ErrorOutput();
    }
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
}

}  // namespace
}  // namespace labeldesk::e2e
