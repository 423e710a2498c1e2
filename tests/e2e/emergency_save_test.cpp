// Labels typed in are not lost when the program is made to end, or when the save at quit fails:
// the table goes to a file of its own beside the data file, and the data file is left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// Says whether standard error names `expected` as the file the labels were saved in; the name
// may be given relative to the program's working directory, `dir`.
::testing::AssertionResult NamesSaveFile(const std::string& errors, const fs::path& dir,
                                         const fs::path& expected) {
    static const std::regex sentence("labeldesk: the labels were saved in \"([^\"]*)\"");
    std::smatch found;
    if (!std::regex_search(errors, found, sentence))
        return ::testing::AssertionFailure() << "no word of the saved labels on standard error:\n"
                                             << errors;
    fs::path named = found[1].str();
    if (named.is_relative()) named = dir / named;
    std::error_code error;
    if (!fs::equivalent(named, expected, error))
        return ::testing::AssertionFailure()
               << "the labels are said to be in " << found[1].str() << ", not " << expected;
    return ::testing::AssertionSuccess();
}

class EmergencySaveTest : public ProgramTest {
  protected:
    fs::path SaveFile(int number = 0) const {
        return Dir / ("QEVA.DAT.save" + (number == 0 ? "" : "." + std::to_string(number)));
    }

    const std::string A = LabelLines({"A1", "KA", "alpha line", "", "", "", ""});
    const std::string B = LabelLines({"B2", "KB", "bravo line", "", "", "", ""});
    const std::string C = LabelLines({"C3", "KC", "charlie line", "", "", "", ""});
    const std::string EditedA =
        LabelLines({"A1-EDITED", "KAE", "alpha edited", "two", "three", "four", "five"});
    const std::string AddedD = LabelLines({"D4", "KD", "delta added", "", "", "", "d5"});

    // From a file of A, B and C: deletes B, edits A and adds D, so that the table (A edited, C,
    // D) differs from the data file (A, B, C, D) in every way the program keeps apart.
    ::testing::AssertionResult ChangeTable() {
        if (auto shown = WaitForLabel("C3", "charlie line"); !shown) return shown;
        Session.Type("p");
        if (auto shown = WaitForLabel("B2", "bravo line"); !shown) return shown;
        Session.Type("d");
        if (auto shown = WaitForLabel("C3", "charlie line"); !shown) return shown;
        Session.Type("p");
        if (auto shown = WaitForLabel("A1", "alpha line"); !shown) return shown;
        if (auto edited =
                EditLabel({"A1-EDITED", "KAE", "alpha edited", "two", "three", "four", "five"});
            !edited)
            return edited;
        return AddLabel({"D4", "KD", "delta added", "", "", "", "d5"});
    }
};

struct EndingSignal {
    const char* Case;
    int Signal;
    bool Saves;
};

void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.Case; }

class SignalTest : public EmergencySaveTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(SignalTest, SavesTableBesideDataFile) {
    const EndingSignal& ending = GetParam();
    WriteFileBytes(DataFile(), A + B + C);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ChangeTable());

    Session.SendSignal(ending.Signal);
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    // The data file holds what it held at start and the label added since, nothing more.
    EXPECT_EQ(ReadFileBytes(DataFile()), A + B + C + AddedD);
    if (ending.Saves) {
        EXPECT_EQ(ReadFileBytes(SaveFile()), EditedA + C + AddedD);
        EXPECT_TRUE(NamesSaveFile(Session.ErrorOutput(), Dir.Path(), SaveFile()));
        EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"QEVA.DAT", "QEVA.DAT.save"}));
    } else {
        EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
        EXPECT_EQ(Session.ErrorOutput().find("saved in"), std::string::npos)
            << Session.ErrorOutput();
    }
}

const EndingSignal EndingSignals[] = {
    {"HangUp", SIGHUP, true}, {"Terminate", SIGTERM, true}, {"Interrupt", SIGINT, false}};

std::string EndingSignalName(const ::testing::TestParamInfo<EndingSignal>& test) {
    return test.param.Case;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(EndingSignals), EndingSignalName);

// A terminal that has stopped reading (a frozen remote login, a hung emulator) with the pty's
// buffer full of frames: one signal still ends the program at once, the labels saved.
class UnreadTerminalTest : public EmergencySaveTest,
                           public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(UnreadTerminalTest, OneSignalEndsTheProgram) {
    const EndingSignal& ending = GetParam();
    WriteFileBytes(DataFile(), A + B + C);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3", "charlie line"));
    ASSERT_TRUE(EditLabel({"C3", "KC", "charlie edited", "", "", "", "c5"}));

    Session.StopReading();
    // Each new size is the whole screen drawn again: sixty of them are many times what the pty
    // holds. The pause only lets each be seen apart from the next.
    for (int resize = 0; resize < 60; ++resize) {
        Session.Resize(25 + resize % 2, 80 + resize % 2);
        std::this_thread::sleep_for(milliseconds{10});
    }
    ASSERT_GE(Session.Unread(), 4095u) << "the pty's buffer did not fill";

    Session.SendSignal(ending.Signal);
    EXPECT_EQ(Session.WaitExit(milliseconds{3000}), 255) << Session.Dump();
    if (ending.Saves) {
        EXPECT_EQ(ReadFileBytes(SaveFile()),
                  A + B + LabelLines({"C3", "KC", "charlie edited", "", "", "", "c5"}));
        EXPECT_TRUE(NamesSaveFile(Session.ErrorOutput(), Dir.Path(), SaveFile()));
    } else {
        EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
    }
    EXPECT_EQ(ReadFileBytes(DataFile()), A + B + C);

    // Once the terminal reads again, what it finds ends with the terminal given back.
    Session.ResumeReading();
    EXPECT_NE(Session.WaitExit(), StillRunning);
    EXPECT_TRUE(Session.TerminalGivenBack()) << Session.Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, UnreadTerminalTest, ::testing::ValuesIn(EndingSignals),
                         EndingSignalName);

// At a shutdown the kill comes soon after the terminate signal, and giving a slow terminal back
// takes its time: the labels are saved before the terminal is given back, not after.
TEST_F(EmergencySaveTest, LabelsAreSavedBeforeTheTerminalIsGivenBack) {
    WriteFileBytes(DataFile(), A + B + C);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3", "charlie line"));
    ASSERT_TRUE(EditLabel({"C3", "KC", "charlie edited", "", "", "", "c5"}));

    Session.SendSignal(SIGTERM);
    ASSERT_TRUE(Session.WaitForModesGivenBack());
    Session.SendSignal(SIGKILL);
    Session.WaitExit();
    EXPECT_EQ(ReadFileBytes(SaveFile()),
              A + B + LabelLines({"C3", "KC", "charlie edited", "", "", "", "c5"}));
}

class EarlierSavesTest : public EmergencySaveTest, public ::testing::WithParamInterface<int> {};

TEST_P(EarlierSavesTest, AreKeptAndNextNumberIsUsed) {
    const int earlier = GetParam();
    for (int number = 0; number < earlier; ++number)
        WriteFileBytes(SaveFile(number), "an earlier save " + std::to_string(number) + "\r\n");
    WriteFileBytes(DataFile(), A + B + C);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3", "charlie line"));
    ASSERT_TRUE(EditLabel({"C3", "KC", "charlie edited", "", "", "", "c5"}));

    Session.SendSignal(SIGTERM);
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    for (int number = 0; number < earlier; ++number)
        EXPECT_EQ(ReadFileBytes(SaveFile(number)),
                  "an earlier save " + std::to_string(number) + "\r\n")
            << SaveFile(number);
    EXPECT_EQ(ReadFileBytes(SaveFile(earlier)),
              A + B + LabelLines({"C3", "KC", "charlie edited", "", "", "", "c5"}));
    EXPECT_TRUE(NamesSaveFile(Session.ErrorOutput(), Dir.Path(), SaveFile(earlier)));
    EXPECT_FALSE(fs::exists(SaveFile(earlier + 1)));
    EXPECT_EQ(ReadFileBytes(DataFile()), A + B + C);
}

// A hundred earlier saves (.save to .save.99) do not stop the next.
INSTANTIATE_TEST_SUITE_P(Counts, EarlierSavesTest, ::testing::Values(1, 2, 100),
                         [](const ::testing::TestParamInfo<int>& test) {
                             return std::to_string(test.param) + "Earlier";
                         });

enum class SaveBreaker { FileSizeLimit };

struct FailedSave {
    const char* Case;
    SaveBreaker Breaker;
    int Status;
};

void PrintTo(const FailedSave& failed, std::ostream* out) { *out << failed.Case; }

class FailedSaveTest : public EmergencySaveTest,
                       public ::testing::WithParamInterface<FailedSave> {};

TEST_P(FailedSaveTest, ReportsThenKeepsTableBeside) {
    const FailedSave& failed = GetParam();
    WriteFileBytes(DataFile(), A + B);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("B2", "bravo line"));
    ASSERT_TRUE(EditLabel({"B2", "KB", "bravo edited", "", "", "", "b5"}));

    switch (failed.Breaker) {
        case SaveBreaker::FileSizeLimit: {
            // Only the soft limit is lowered: the program may lift it again for the labels' sake.
            rlimit limit{};
            if (::prlimit(Session.ProcessId(), RLIMIT_FSIZE, nullptr, &limit) != 0)
                GTEST_SKIP() << "the program's file-size limit cannot be read";
            limit.rlim_cur = 16;  // far below the table's size
            if (::prlimit(Session.ProcessId(), RLIMIT_FSIZE, &limit, nullptr) != 0)
                GTEST_SKIP() << "the program's file-size limit cannot be set";
            break;
        }
    }

    Session.Type("q");
    EXPECT_EQ(Session.WaitExit(), failed.Status) << Session.Dump();
    char code[4];
    std::snprintf(code, sizeof code, "%03d", failed.Status);
    EXPECT_TRUE(std::regex_search(
        FoldedLineEnds(Session.Output()),
        std::regex(std::string("Runtime error ") + code + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
        << Session.Dump();

    // The failure is told first, then where the labels went.
    const std::string& errors = Session.ErrorOutput();
    const std::size_t failure = errors.find("labeldesk: cannot save data file \"QEVA.DAT\"");
    const std::size_t saved = errors.find("labeldesk: the labels were saved in ");
    EXPECT_NE(failure, std::string::npos) << errors;
    EXPECT_TRUE(saved != std::string::npos && saved > failure) << errors;
    EXPECT_TRUE(NamesSaveFile(errors, Dir.Path(), SaveFile()));

    EXPECT_EQ(ReadFileBytes(SaveFile()),
              A + LabelLines({"B2", "KB", "bravo edited", "", "", "", "b5"}));
    EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"QEVA.DAT", "QEVA.DAT.save"}));
    EXPECT_EQ(ReadFileBytes(DataFile()), A + B);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedSaveTest,
    ::testing::Values(FailedSave{"FileSizeLimit", SaveBreaker::FileSizeLimit, 27}),
    [](const ::testing::TestParamInfo<FailedSave>& test) { return std::string(test.param.Case); });

// A file with a second name is written over in place, its labels past the 300th set aside in the
// temporary folder first; where that folder is missing, the sentence names it, not the data file.
TEST_F(EmergencySaveTest, AFailedSaveNamesTheTemporaryFolder) {
    std::string labels;
    for (int n = 1; n <= 400; ++n)
        labels += LabelLines({"C" + std::to_string(n), "K", "line", "", "", "", ""});
    WriteFileBytes(DataFile(), labels);
    fs::create_hard_link(DataFile(), Dir / "SECOND.DAT");
    ASSERT_TRUE(Start({}, {{"TMPDIR", (Dir / "missing").string()}}));
    ASSERT_TRUE(WaitForLabel("C300", "line"));
    ASSERT_TRUE(EditLabel({"C300", "K", "edited", "", "", "", "e5"}));
    Session.Type("q");
    EXPECT_EQ(Session.WaitExit(), 2) << Session.Dump();
    EXPECT_NE(
        Session.ErrorOutput().find("cannot save data file \"QEVA.DAT\": cannot set the "
                                   "labels past the 300th aside in the temporary folder \"" +
                                   (Dir / "missing").string() + "\": No such file or directory"),
        std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(ReadFileBytes(DataFile()), labels);
    const std::optional<std::string> saved = ReadFileBytes(SaveFile());
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find(LabelLines({"C300", "K", "edited", "", "", "", "e5"}) +
                          LabelLines({"C301", "K", "line", "", "", "", ""})),
              std::string::npos);
}

}  // namespace
}  // namespace labeldesk::e2e
