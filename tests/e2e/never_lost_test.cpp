// Nothing lost, through the program: a save written over the file in place that fails half-way,
// an added label whose close fails, a temporary folder on a full disk, a kill in the middle of a
// save, a code page 437 file that begins with the bytes of a byte-order mark, and a quit under
// LABELDESK_ENCODING=utf-8 that changed nothing, as labeldesk-csv's hint asks for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "e2e/program_fixture.h"
#include "support/processes.h"
#include "support/run_program.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

std::string NumberedLines(int from, int to) {
    return NumberedLabels(from, to, [](int n) -> std::array<std::string, 7> {
        return {"C" + std::to_string(n), "K", "line " + std::to_string(n), "", "", "", ""};
    });
}

struct FileState {
    ino_t Inode = 0;
    timespec Modified{};
    std::optional<std::string> Bytes;
    friend bool operator==(const FileState& one, const FileState& other) {
        return one.Inode == other.Inode && one.Modified.tv_sec == other.Modified.tv_sec &&
               one.Modified.tv_nsec == other.Modified.tv_nsec && one.Bytes == other.Bytes;
    }
};

FileState StateOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_ino, info.st_mtim, ReadFileBytes(path)};
}

class NeverLostTest : public ProgramTest {
  protected:
    fs::path SaveFile() const { return Dir / "QEVA.DAT.save"; }

    // The form with the data file's disk failing as `how` says (e2e/failing_file/).
    ::testing::AssertionResult StartFailing(const std::string& how) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return Start(
            {}, {{"LD_PRELOAD", LABELDESK_FAILING_FILE_MODULE},
                 {"LABELDESK_FAILING_FILE", DataFile().string()},
                 {"LABELDESK_FAILING", how},
                 // The module is loaded before the sanitizers' runtime.
                 {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    }

    bool SaidOnStandardError(const std::string& sentence) const {
        return Session.ErrorOutput().find("labeldesk: " + sentence) != std::string::npos;
    }
};

// 400 labels in a file with a second name, written over in place at the quit: a write that
// fails once is undone, one that goes on failing leaves the file damaged, and says so, and either
// way QEVA.DAT.save holds every label, the 100 past the 300th too.
struct InPlaceFailure {
    const char* Case;
    const char* How;  // how the writes fail (e2e/failing_file/), before the byte they fail at
    bool Damaged;
};

void PrintTo(const InPlaceFailure& failure, std::ostream* out) { *out << failure.Case; }

class InPlaceSaveTest : public NeverLostTest,
                        public ::testing::WithParamInterface<InPlaceFailure> {};

TEST_P(InPlaceSaveTest, LeavesTheFileAsItWasOrSaysItIsDamaged) {
    const InPlaceFailure& failure = GetParam();
    const std::string before = NumberedLines(1, 400);
    const std::string label300 = LabelLines({"C300", "K", "line 300", "", "", "", ""});
    const std::string edited300 = LabelLines({"C300", "K", "edited", "", "", "", "e5"});
    std::string edited = before;
    edited.replace(edited.find(label300), label300.size(), edited300);
    WriteFileBytes(DataFile(), before);
    fs::create_hard_link(DataFile(), Dir / "SECOND.DAT");
    // The write fails inside the edited label, so that what went before it is the new text's.
    const std::size_t at = NumberedLines(1, 299).size() + 12;
    ASSERT_TRUE(StartFailing(failure.How + std::to_string(at)));
    ASSERT_TRUE(WaitForLabel("C300"));
    ASSERT_TRUE(EditLabel({"C300", "K", "edited", "", "", "", "e5"}));
    Session.Type("q");
    EXPECT_EQ(Session.WaitExit(), 5) << Session.Dump();

    EXPECT_EQ(ReadFileBytes(SaveFile()), edited);
    if (failure.Damaged) {
        EXPECT_TRUE(SaidOnStandardError(
            "cannot save data file \"QEVA.DAT\": Input/output error; it was written over in "
            "place, and its old text could not be put back (Input/output error): the data file is "
            "damaged"))
            << Session.ErrorOutput();
        EXPECT_TRUE(SaidOnStandardError(
            "data file \"QEVA.DAT\" is damaged: it holds part of the new text; every label is in "
            "\"QEVA.DAT.save\""))
            << Session.ErrorOutput();
    } else {
        EXPECT_EQ(ReadFileBytes(DataFile()), before);
        EXPECT_EQ(ReadFileBytes(Dir / "SECOND.DAT"), before);
        EXPECT_TRUE(SaidOnStandardError(
            "cannot save data file \"QEVA.DAT\": Input/output error; it was written over in "
            "place, and its old text is put back"))
            << Session.ErrorOutput();
        EXPECT_TRUE(SaidOnStandardError("the labels were saved in \"QEVA.DAT.save\""))
            << Session.ErrorOutput();
    }
    EXPECT_EQ(FileNames(Dir.Path()),
              (std::set<std::string>{"QEVA.DAT", "QEVA.DAT.save", "SECOND.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(Failures, InPlaceSaveTest,
                         ::testing::Values(InPlaceFailure{"OneWriteFails", "write-once-at:", false},
                                           InPlaceFailure{"EveryWriteFailsFromThenOn",
                                                          "write-after:", true}),
                         [](const ::testing::TestParamInfo<InPlaceFailure>& test) {
                             return std::string(test.param.Case);
                         });

// The close after an added label's write fails, as NFS tells of a write-back it could not make:
// the label may be nowhere in the file, so it goes to QEVA.DAT.save with the table.
TEST_F(NeverLostTest, AnAddWhoseCloseFailsSavesTheLabelsElsewhere) {
    const std::string first = LabelLines({"A1", "KA", "alpha", "", "", "", ""});
    WriteFileBytes(DataFile(), first);
    ASSERT_TRUE(StartFailing("close"));
    ASSERT_TRUE(WaitForLabel("A1"));
    Session.Type("a");
    ASSERT_TRUE(TypeFields({"B2", "KB", "bravo", "", "", "", "b5"}));
    EXPECT_EQ(Session.WaitExit(), 5) << Session.Dump();
    EXPECT_TRUE(
        SaidOnStandardError("cannot append to data file \"QEVA.DAT\": closing it after "
                            "the write failed: Input/output error"))
        << Session.ErrorOutput();
    EXPECT_TRUE(SaidOnStandardError("the labels were saved in \"QEVA.DAT.save\""))
        << Session.ErrorOutput();
    EXPECT_EQ(Session.ErrorOutput().find("no label was changed"), std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(ReadFileBytes(SaveFile()),
              first + LabelLines({"B2", "KB", "bravo", "", "", "", "b5"}));
}

// A tmpfs of its own, mounted for the test and taken away when it goes.
class SmallDisk {
  public:
    SmallDisk(const fs::path& at, const char* size) : At(at) {
        fs::create_directories(at);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0)
            Mounted = true;
        else
            Refusal = std::strerror(errno);
    }
    ~SmallDisk() {
        if (Mounted) ::umount2(At.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a file into it until it takes no more.
    void Fill() const {
        std::ofstream filler(At / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }

    bool Mounted = false;
    std::string Refusal;

  private:
    fs::path At;
};

// A file written over in place is first copied whole to the temporary folder: with TMPDIR on a
// full disk, that copy is what fails, and the sentence names the folder, not the data file's disk
// (which has room); nothing is written over the file.
TEST_F(NeverLostTest, AFullTemporaryFolderIsNamedAsWhatIsFull) {
    const SmallDisk disk(Dir / "tmpfs", "64k");
    if (!disk.Mounted) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.Refusal;
    disk.Fill();
    const std::string before = NumberedLines(1, 400);
    WriteFileBytes(DataFile(), before);
    fs::create_hard_link(DataFile(), Dir / "SECOND.DAT");
    ASSERT_TRUE(Start({}, {{"TMPDIR", (Dir / "tmpfs").string()}}));
    ASSERT_TRUE(WaitForLabel("C300"));
    ASSERT_TRUE(EditLabel({"C300", "K", "edited", "", "", "", "e5"}));
    Session.Type("q");
    EXPECT_EQ(Session.WaitExit(), 101) << Session.Dump();
    EXPECT_TRUE(SaidOnStandardError(
        "cannot save data file \"QEVA.DAT\": cannot set the labels past the 300th aside in the "
        "temporary folder \"" +
        (Dir / "tmpfs").string() + "\": No space left on device"))
        << Session.ErrorOutput();
    EXPECT_EQ(ReadFileBytes(DataFile()), before);
    const std::optional<std::string> saved = ReadFileBytes(SaveFile());
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find(LabelLines({"C300", "K", "edited", "", "", "", "e5"}) +
                          LabelLines({"C301", "K", "line 301", "", "", "", ""})),
              std::string::npos);
}

// What the program has open under `dir` that has no name there: a file made with O_TMPFILE.
bool HoldsAFileWithoutAName(pid_t pid, const fs::path& dir) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.starts_with(dir.string() + "/") && target.ends_with(" (deleted)")) return true;
    }
    return false;
}

// The save at the quit writes its new file without a name, so a kill in the middle of it leaves
// nothing beside the data file, which stays as it was.
TEST_F(NeverLostTest, AKillInTheMiddleOfASaveLeavesNoTemporaryFile) {
    // A label past the 300th of 128 MB, so that the save takes long enough to be caught at it.
    const std::string before =
        NumberedLines(1, 301) +
        LabelLines({"BIG", "K", std::string(128 << 20, 'x'), "", "", "", ""});
    WriteFileBytes(DataFile(), before);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C300"));
    ASSERT_TRUE(EditLabel({"C300", "K", "edited", "", "", "", "e5"}));
    const std::set<std::string> names = FileNames(Dir.Path());
    Session.Type("q");
    const pid_t pid = Session.ProcessId();
    const auto deadline = Clock::now() + DefaultTimeout;
    bool caught = false;
    auto running = [pid] {
        const std::optional<ProcessStat> stat = StatOfProcess(pid);
        return stat && stat->State != 'Z';
    };
    // Caught at it: writing a file without a name, or one of a name of its own beside the data
    // file.
    while (!caught && Clock::now() < deadline && running()) {
        caught = HoldsAFileWithoutAName(pid, Dir.Path()) || FileNames(Dir.Path()) != names;
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(caught) << "the save was not caught at its writing\n" << Session.Dump();
    Session.SendSignal(SIGKILL);
    EXPECT_EQ(Session.WaitExit(), -SIGKILL);
    EXPECT_EQ(FileNames(Dir.Path()), names) << "nothing is left beside the data file";
    EXPECT_EQ(ReadFileBytes(DataFile()), before);
}

// The glyphs ∩╗┐ typed at the start of a code page 437 file are the bytes of a UTF-8 byte-order
// mark; with code page 437 letters after them the file is no UTF-8, and is read byte for byte.
TEST_F(NeverLostTest, ACodePage437FileBegunWithTheBytesOfAMarkIsReadByteForByte) {
    const std::string old = "\xEF\xBB\xBF" + LabelLines({"ABC", "K", "caf\x82", "", "", "", ""});
    WriteFileBytes(DataFile(), old);
    const FileState before = StateOf(DataFile());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 7) == "∩╗┐ABC." && Session.TextAt(30, 11, 5) == "café." &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the code and the line shown as their code page 437 glyphs"));
    ASSERT_TRUE(Quit());
    EXPECT_TRUE(StateOf(DataFile()) == before) << "a quit that changed nothing leaves it alone";
    EXPECT_EQ(FileNames(Dir.Path()).count("QEVA.DAT~"), 0u);
    EXPECT_EQ(Session.ErrorOutput(), "");
}

// Written in code page 437, a file may begin with the bytes of a mark: where the rest of it is
// UTF-8 too, the next start reads it as UTF-8 with a mark, and the exit says just that; where the
// rest is not, the next start reads it as written, and nothing is said.
struct MarkTyped {
    const char* Case;
    const char* Line;       // as typed
    const char* LineBytes;  // as the file holds it
    bool ReadsWithMark;
};

void PrintTo(const MarkTyped& typed, std::ostream* out) { *out << typed.Case; }

class MarkTypedTest : public NeverLostTest, public ::testing::WithParamInterface<MarkTyped> {};

TEST_P(MarkTypedTest, TheExitSaysExactlyHowTheNextStartReadsTheFile) {
    const MarkTyped& typed = GetParam();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    Session.Type("a");
    ASSERT_TRUE(TypeFields({"∩╗┐X1", "K", typed.Line, "", "", "", ""}));
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 5) == "∩╗┐X1" && Session.Cursor() == std::pair{40, 21};
        },
        "the label added"));
    ASSERT_TRUE(Quit());
    const std::string written =
        "\xEF\xBB\xBF" + LabelLines({"X1", "K", typed.LineBytes, "", "", "", ""});
    EXPECT_EQ(ReadFileBytes(DataFile()), written);
    EXPECT_EQ(SaidOnStandardError(
                  "data file \"QEVA.DAT\" was written in code page 437, but it begins with the "
                  "bytes of a UTF-8 byte-order mark and the rest of its bytes form UTF-8 too, so "
                  "the next start reads it as UTF-8 and takes those three bytes for the mark; "
                  "LABELDESK_ENCODING=cp437 reads it as code page 437"),
              typed.ReadsWithMark)
        << Session.ErrorOutput();
    EXPECT_FALSE(SaidOnStandardError(
        "data file \"QEVA.DAT\" was written in code page 437, but its bytes also form UTF-8"))
        << Session.ErrorOutput();

    // The next start does as it was told, and its quit leaves the file as it is.
    TerminalSession next;
    ASSERT_TRUE(StartCopy(next));
    const std::string code =
        typed.ReadsWithMark ? "X1" + std::string(13, '.') : "∩╗┐X1" + std::string(10, '.');
    ASSERT_TRUE(next.WaitFor([&] { return next.TextAt(30, 10, 15) == code; },
                             "the code as the rule reads it"));
    ASSERT_TRUE(QuitWithQ(next));
    EXPECT_EQ(ReadFileBytes(DataFile()), written);
}

INSTANTIATE_TEST_SUITE_P(
    Rests, MarkTypedTest,
    ::testing::Values(MarkTyped{"RestAscii", "plain", "plain", true},
                      MarkTyped{"CodePage437LetterAfterIt", "café", "caf\x82", false}),
    [](const ::testing::TestParamInfo<MarkTyped>& test) { return std::string(test.param.Case); });

// labeldesk-csv refuses a letter a code page 437 file lacks and says to run the form with
// LABELDESK_ENCODING=utf-8 and quit with Q: that quit, with nothing else changed, makes the file
// UTF-8, and the import goes through.
TEST_F(NeverLostTest, TheQuitLabeldeskCsvAsksForMakesTheFileUtf8) {
    const std::string old = LabelLines({"C1", "", "Caf\x82", "", "", "", ""});
    WriteFileBytes(DataFile(), old);
    const std::string row =
        "C2,,\xC5\x81\xC3\xB3"
        "d\xC5\xBA,,,,\n";
    const ProgramRun refused =
        RunProgram(LABELDESK_CSV_BINARY, {"import", "--append", "-", "QEVA.DAT"}, Dir.Path(), row);
    ASSERT_EQ(refused.Status, 1) << Shown(refused);
    ASSERT_NE(refused.Err.find("run LABELDESK_ENCODING=utf-8 labeldesk QEVA.DAT and quit with Q, "
                               "then import again"),
              std::string::npos)
        << refused.Err;

    ASSERT_TRUE(Start({}, {{"LABELDESK_ENCODING", "utf-8"}}));
    ASSERT_TRUE(WaitForLabel("C1"));
    Session.Type("Q");
    EXPECT_EQ(Session.WaitExit(), 0) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()), LabelLines({"C1", "", "Caf\xC3\xA9", "", "", "", ""}));
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT~"), old);
    EXPECT_TRUE(
        SaidOnStandardError("data file \"QEVA.DAT\" was made UTF-8, as LABELDESK_ENCODING asks"))
        << Session.ErrorOutput();

    const ProgramRun again =
        RunProgram(LABELDESK_CSV_BINARY, {"import", "--append", "-", "QEVA.DAT"}, Dir.Path(), row);
    EXPECT_EQ(again.Status, 0) << Shown(again);
    EXPECT_EQ(ReadFileBytes(DataFile()),
              LabelLines({"C1", "", "Caf\xC3\xA9", "", "", "", ""}) + LabelLines({"C2", "",
                                                                                  "\xC5\x81\xC3\xB3"
                                                                                  "d\xC5\xBA",
                                                                                  "", "", "", ""}));
}

}  // namespace
}  // namespace labeldesk::e2e
