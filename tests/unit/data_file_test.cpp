#include "store/data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "record_printer.h"
#include "support/test_folder.h"
#include "system/failure.h"
#include "system/file_calls.h"
#include "system/signals.h"
#include "tests/what_stands_at.h"

namespace labeldesk {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace fs = std::filesystem;

std::string LabelText(int n) {
    std::string id = std::to_string(n);
    return Lines({"C" + id, "K" + id, "L1-" + id, "L2-" + id, "L3-" + id, "L4-" + id, "L5-" + id});
}

// The runtime error a step on the data file fails with; the test fails if it does not fail.
RuntimeError FailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RuntimeError& failure) {
        return failure;
    }
    ADD_FAILURE() << "the step did not fail";
    return {};
}

// The failure as the user sees it: the report line, then the sentence on standard error.
std::string Shown(const RuntimeError& failure) {
    return ReportLine(failure.Code, failure.Where) + " " + failure.Explanation;
}

class DataFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        File.DataFileName = (Dir / "QEVA.DAT").string();
        ClearAllSlots(Store);
    }
    void TearDown() override { Files() = SystemFileCalls(); }

    // A fresh run's view of the file: opened, locked and read anew.
    void Reset() {
        const std::string name = File.DataFileName;
        File = DataFile{};
        File.DataFileName = name;
    }
    int Load(std::string_view bytes) {
        Reset();
        WriteBytes(File.DataFileName, bytes);
        Painted.clear();
        LoadDatabase(Store, File, [this](const LabelRecord& r) { Painted.push_back(r.LabelCode); });
        return Store.RecordCount;
    }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    DataFile File;
    LabelStore Store;
    std::vector<std::string> Painted;
};

TEST_F(DataFileTest, LoadsLabelsInOrderPaintingEachAndLeavingTheLastCurrent) {
    EXPECT_EQ(Load(LabelText(1) + LabelText(2)), 2);
    EXPECT_EQ(Store.CurrentIndex, 2);
    EXPECT_EQ(Painted, (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(Store.Slot(2).Lines[4], "L5-2");
    EXPECT_EQ(Store.Slot(3), PlaceholderText());
}

TEST_F(DataFileTest, ReadingRules) {
    struct Case {
        const char* what;
        std::string bytes;
        int count;
        LabelRecord last;
    };
    const std::string long40(40, 'x');
    const std::vector<Case> cases = {
        {"long line cut to its field",
         Lines({"ABCDEFGHIJKLMNOPQRST", "0123456789AB", long40, "", "", "", ""}),
         1,
         {"ABCDEFGHIJKLMNO", "0123456789", {std::string(30, 'x'), "", "", "", ""}}},
        {"file ends inside a label",
         Lines({"A", "B", "1", "2"}),
         1,
         {"A", "B", {"1", "2", "", "", ""}}},
        {"last line without line end",
         Lines({"A", "B", "1", "2", "3", "4"}) + "5",
         1,
         {"A", "B", {"1", "2", "3", "4", "5"}}},
        {"extra empty line is one more label",
         LabelText(1) + "\r\n",
         2,
         {"", "", {"", "", "", "", ""}}},
        {"Ctrl-Z ends the file",
         LabelText(1) + "\x1A" + LabelText(2),
         1,
         {"C1", "K1", {"L1-1", "L2-1", "L3-1", "L4-1", "L5-1"}}},
        {"line feed alone stays in the field",
         Lines({"A\nB", "K", "x\ny", "", "", "", ""}),
         1,
         {"A\nB", "K", {"x\ny", "", "", "", ""}}},
        {"Unix text file",
         Lines({"A", "B", "1", "2", "3", "4", "5", "C"}, "\n"),
         2,
         {"C", "", {"", "", "", "", ""}}},
        {"empty file", "", 0, PlaceholderText()},
        {"Unix text file whose last line ends in CR LF",
         Lines({"A", "K", "1", "2", "3", "4", "5", "B", "K", "1", "2", "3", "4"}, "\n") + "5\r\n",
         2,
         {"B", "K", {"1", "2", "3", "4", "5"}}},
        {"Unix text file whose last byte is a carriage return of its own: no label more",
         Lines({"A", "K", "1", "2", "3", "4", "5"}, "\n") + "\r",
         1,
         {"A", "K", {"1", "2", "3", "4", "5"}}},
        {"CR LF file with one label in LF lines: its lines stay in one field",
         LabelText(1) + Lines({"U", "K", "1", "2", "3", "4", "5"}, "\n") + LabelText(2),
         2,
         {"U\nK\n1\n2\n3\n4\n5\nC", "K2", {"L1-2", "L2-2", "L3-2", "L4-2", "L5-2"}}},
        {"a lone carriage return in a Unix file is a blank in its field",
         Lines({"A\rB", "K", "1", "2", "3", "4", "5"}, "\n"),
         1,
         {"A B", "K", {"1", "2", "3", "4", "5"}}},
    };
    for (const Case& c : cases) {
        ClearAllSlots(Store);
        EXPECT_EQ(Load(c.bytes), c.count) << c.what;
        EXPECT_EQ(Store.CurrentIndex, c.count) << c.what;
        EXPECT_EQ(Store.Slot(c.count ? c.count : 1), c.last) << c.what;
    }
}

TEST_F(DataFileTest, SaveWritesTheTableAsCrLfLines) {
    Load(Lines({"A", "B", "1", "2", "3", "4", "5", "C"}, "\n"));
    Store.Slot(2).Lines[0] = "x\ny";
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName),
              Lines({"A", "B", "1", "2", "3", "4", "5", "C", "", "x\ny", "", "", "", ""}));
}

TEST_F(DataFileTest, SaveOfNoLabelLeavesAnEmptyFile) {
    Load(LabelText(1) + "\x1A" + "junk after the end");
    Store.RecordCount = 0;
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName), "");
}

TEST_F(DataFileTest, LabelsPastThe300thAreKeptAndWrittenBack) {
    std::string text;
    for (int n = 1; n <= 302; ++n) text += LabelText(n);
    EXPECT_EQ(Load(text + "\x1A" + "after the end"), MaxLabels);
    EXPECT_EQ(Store.Slot(300).LabelCode, "C300");
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName), text);
}

TEST_F(DataFileTest, AUnixTailIsWrittenBackWithCrLfLines) {
    std::string text;
    for (int n = 1; n <= 301; ++n) text += LabelText(n);
    std::string unix = text;
    for (std::size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.erase(at, 1);
    Load(unix);
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName), text);
}

TEST_F(DataFileTest, LabelsPastThe300thAreReadByTheTablesRules) {
    std::string head;
    for (int n = 1; n <= MaxLabels; ++n) head += LabelText(n);
    auto unix = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    const LabelRecord label301{"C301", "K301", {"L1-301", "L2-301", "L3-301", "L4-301", "L5-301"}};
    const LabelRecord label302{"C302", "K302", {"L1-302", "L2-302", "L3-302", "L4-302", "L5-302"}};
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<LabelRecord> past;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"none past the table", head, {}, false},
        {"two past the table", head + LabelText(301) + LabelText(302), {label301, label302}, false},
        {"Unix lines", unix(head + LabelText(301) + LabelText(302)), {label301, label302}, false},
        {"nothing after a Ctrl-Z",
         head + LabelText(301) + "\x1A" + LabelText(302),
         {label301},
         false},
        {"a long line cut to its field",
         head + Lines({"C301-LONGER-THAN-15", "K301", "L1-301", "L2-301", "L3-301", "L4-301",
                       "L5-301"}),
         {{"C301-LONGER-THA", "K301", {"L1-301", "L2-301", "L3-301", "L4-301", "L5-301"}}},
         true},
        {"a label cut short at the end of the file",
         head + Lines({"C301", "K301", "L1-301"}),
         {{"C301", "K301", {"L1-301", "", "", "", ""}}},
         false},
    };
    for (const Case& c : cases) {
        Load(c.bytes);
        ASSERT_EQ(Store.RecordCount, MaxLabels) << c.what;
        std::vector<LabelRecord> past;
        const bool cut =
            ReadLabelsPastTable(File, [&](const LabelRecord& record) { past.push_back(record); });
        EXPECT_EQ(past, c.past) << c.what;
        EXPECT_EQ(cut, c.cut) << c.what;
    }
}

TEST_F(DataFileTest, MissingFileIsCreatedEmpty) {
    LoadDatabase(Store, File, nullptr);
    EXPECT_EQ(Store.RecordCount, 0);
    EXPECT_EQ(Store.CurrentIndex, 0);
    EXPECT_TRUE(fs::exists(File.DataFileName));
    EXPECT_EQ(fs::file_size(File.DataFileName), 0u);
}

TEST_F(DataFileTest, UnreadableFilesEndWithTheSystemsErrorCode) {
    File.DataFileName = Dir.string();
    EXPECT_THAT(Shown(FailureOf([&] { LoadDatabase(Store, File, nullptr); })),
                MatchesRegex("Runtime error 021 at 0002:0030\\. "
                             "cannot read data file \".*\": Is a directory"));

    File.DataFileName = (Dir / "no-such-dir" / "QEVA.DAT").string();
    EXPECT_THAT(Shown(FailureOf([&] { LoadDatabase(Store, File, nullptr); })),
                MatchesRegex("Runtime error 002 at 0002:0010\\. "
                             "cannot create data file .*No such file or directory"));
}

TEST_F(DataFileTest, SaveKeepsPermissionBitsAndSavesThroughASymbolicLink) {
    fs::path target = Dir / "real.dat";
    WriteBytes(target, LabelText(1));
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("real.dat", File.DataFileName);
    LoadDatabase(Store, File, nullptr);
    Store.Slot(1).LabelCode = "NEW";
    SaveDatabase(Store, File);
    EXPECT_TRUE(fs::is_symlink(File.DataFileName));
    EXPECT_EQ(ReadBytes(target).substr(0, 5), "NEW\r\n");
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2)
        << "no file is left beside the data file";
}

// Makes one kind of call fail with an error once it has been let through `allowed` times.
struct FailingCall {
    static inline int Allowed = 0;
    static inline int Error = 0;
    static bool Fails() { return Allowed-- <= 0 && (errno = Error, true); }
    static ssize_t Write(int fd, const void* data, size_t size) {
        // A write cut short: half goes out before the disk fills.
        if (Fails()) return size > 1 ? ::write(fd, data, size / 2) : -1;
        return ::write(fd, data, size);
    }
    static int Sync(int fd) { return Fails() ? -1 : ::fsync(fd); }
    static int Rename(const char* from, const char* to) {
        return Fails() ? -1 : std::rename(from, to);
    }
};

TEST_F(DataFileTest, AFailedSaveLeavesThePreviousFileWhole) {
    const std::string before = LabelText(1) + LabelText(2);
    struct Step {
        const char* what;
        void (*inject)();
        int code;
        const char* report;
    };
    const std::vector<Step> steps = {
        {"disk full while writing", [] { Files().Write = FailingCall::Write; }, 101,
         "Runtime error 101 at 0002:0110."},
        {"sync fails", [] { Files().Sync = FailingCall::Sync; }, 5,
         "Runtime error 005 at 0002:0120."},
        {"rename fails", [] { Files().Rename = FailingCall::Rename; }, 13,
         "Runtime error 013 at 0002:0140."},
    };
    for (const Step& step : steps) {
        Load(before);
        Store.Slot(1).LabelCode = "CHANGED";
        FailingCall::Allowed = 0;
        FailingCall::Error = step.code == 101 ? ENOSPC : step.code;
        step.inject();
        RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
        Files() = SystemFileCalls();
        EXPECT_EQ(ReportLine(failure.Code, failure.Where), step.report) << step.what;
        EXPECT_THAT(failure.Explanation, HasSubstr("cannot save data file")) << step.what;
        EXPECT_EQ(ReadBytes(File.DataFileName), before) << step.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1)
            << step.what << ": the half-written new file is removed";
    }
}

// The labels past the 300th go from the old file to the new within the kernel where it can, and
// through the program where it cannot, from wherever the kernel stopped.
TEST_F(DataFileTest, LabelsPastThe300thAreCopiedWhereverTheFileSystemAllows) {
    struct Case {
        const char* what;
        ssize_t (*copy)(int, off_t*, int, off_t*, size_t, unsigned);
        const char* report;  // empty where the save succeeds
    };
    static int calls;
    const Case cases[] = {
        {"no copy between these file systems",
         [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t { return errno = EXDEV, -1; },
         ""},
        {"a kernel without the call",
         [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t { return errno = ENOSYS, -1; },
         ""},
        {"the kernel stops after a few bytes",
         [](int in, off_t* at, int out, off_t* to, size_t size, unsigned flags) -> ssize_t {
             if (calls++ > 0) return errno = EXDEV, -1;
             return ::copy_file_range(in, at, out, to, std::min<size_t>(size, 13), flags);
         },
         ""},
        {"the disk fills in the kernel's copy",
         [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t { return errno = ENOSPC, -1; },
         "Runtime error 101 at 0002:0110."},
    };
    std::string text;
    for (int n = 1; n <= 303; ++n) text += LabelText(n);
    const std::string saved = LabelText(0) + text.substr(LabelText(1).size());
    for (const Case& c : cases) {
        Load(text);
        Store.Slot(1) = LabelRecord{"C0", "K0", {"L1-0", "L2-0", "L3-0", "L4-0", "L5-0"}};
        calls = 0;
        Files().CopyRange = c.copy;
        if (*c.report) {
            RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
            EXPECT_EQ(ReportLine(failure.Code, failure.Where), c.report) << c.what;
            EXPECT_EQ(ReadBytes(File.DataFileName), text) << c.what;
        } else {
            SaveDatabase(Store, File);
            EXPECT_EQ(ReadBytes(File.DataFileName), saved) << c.what;
        }
        Files() = SystemFileCalls();
    }
}

TEST_F(DataFileTest, AppendAddsTheCurrentLabelsSevenLines) {
    Load(LabelText(1));
    AddSlot(Store);
    Store.Slot(2) = LabelRecord{"NEW", "", {"a", "", "", "", "e"}};
    AppendRecordToFile(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName),
              LabelText(1) + Lines({"NEW", "", "a", "", "", "", "e"}));
}

TEST_F(DataFileTest, AFailedAppendLeavesNoHalfLabel) {
    const std::string before = LabelText(1);
    Load(before);
    AddSlot(Store);
    Store.Slot(2) = LabelRecord{"NEW", "K", {"1", "2", "3", "4", "5"}};
    FailingCall::Allowed = 0;
    FailingCall::Error = ENOSPC;
    Files().Write = FailingCall::Write;
    RuntimeError failure = FailureOf([&] { AppendRecordToFile(Store, File); });
    Files() = SystemFileCalls();
    EXPECT_THAT(Shown(failure),
                MatchesRegex("Runtime error 101 at 0002:0220\\. "
                             "cannot append to data file .*No space left on device"));
    EXPECT_EQ(ReadBytes(File.DataFileName), before);
}

// The new label is read back whole whatever the end of the file looked like.
TEST_F(DataFileTest, AppendFitsTheNewLabelToTheEndOfTheFile) {
    struct Case {
        const char* what;
        std::string file;
        std::string after;
    };
    const std::string added = "N\r\nK\r\n1\r\n2\r\n3\r\n4\r\n5\r\n";
    const std::string addedUnix = "N\nK\n1\n2\n3\n4\n5\n";
    const std::vector<Case> cases = {
        {"Unix text file", "A\nB\n1\n2\n3\n4\n5\n", "A\nB\n1\n2\n3\n4\n5\n" + addedUnix},
        {"Unix file without a last line end", "A\nB\n1\n2\n3\n4\n5",
         "A\nB\n1\n2\n3\n4\n5\n" + addedUnix},
        {"CR LF file whose last line ends in a lone line feed",
         Lines({"A", "B", "1", "2", "3", "4"}) + "5\n",
         Lines({"A", "B", "1", "2", "3", "4"}) + "5\n\r\n" + added},
        {"last line ended by a lone carriage return", Lines({"A", "B", "1", "2", "3", "4"}) + "5\r",
         Lines({"A", "B", "1", "2", "3", "4"}) + "5\r" + added},
        {"empty file", "", added},
        {"Ctrl-Z in the last 128 bytes", LabelText(1) + "\x1A" + "old junk", LabelText(1) + added},
        {"Ctrl-Z further back: the label takes its place", "\x1A" + std::string(200, 'x') + "\r\n",
         added},
        {"Ctrl-Z at the very end", LabelText(1) + "\x1A\x1A", LabelText(1) + added},
        {"last line has no line end", Lines({"A", "B", "1", "2", "3", "4"}) + "5",
         Lines({"A", "B", "1", "2", "3", "4", "5"}) + added},
        {"last label cut short", Lines({"A", "B", "1", "2"}),
         Lines({"A", "B", "1", "2", "", "", ""}) + added},
        {"last label cut short, without a last line end", "A\r\nB",
         "A\r\nB\r\n" + Lines({"", "", "", "", ""}) + added},
        {"Unix label cut short", "A\nB\n1\n", "A\nB\n1\n\n\n\n\n" + addedUnix},
        {"Unix file whose last byte is a carriage return of its own", "A\nB\n1\n2\n3\n4\n5\n\r",
         "A\nB\n1\n2\n3\n4\n5\n" + addedUnix},
    };
    const LabelRecord added1{"N", "K", {"1", "2", "3", "4", "5"}};
    for (const Case& c : cases) {
        Load(c.file);
        ASSERT_TRUE(AddSlot(Store)) << c.what;
        Store.Slot(Store.CurrentIndex) = added1;
        AppendRecordToFile(Store, File);
        EXPECT_EQ(ReadBytes(File.DataFileName), c.after) << c.what;
        // Text after a Ctrl-Z goes from the file (and a carriage return no line holds), so it is
        // kept as the file was.
        const bool dropsText =
            (c.file.find_first_not_of('\x1A', c.file.find('\x1A')) != std::string::npos &&
             c.file.find('\x1A') != std::string::npos) ||
            c.file.ends_with("\n\r");
        EXPECT_EQ(File.BackupName.empty(), !dropsText) << c.what;
        if (dropsText) {
            EXPECT_EQ(ReadBytes(File.DataFileName + "~"), c.file) << c.what;
        }
        fs::remove(File.DataFileName + "~");
        File.Opened.Close();
        // The next start shows the new label as the last one.
        LabelStore again;
        DataFile reread;
        reread.DataFileName = File.DataFileName;
        LoadDatabase(again, reread, nullptr);
        ASSERT_GT(again.RecordCount, 0) << c.what;
        EXPECT_EQ(again.Slot(again.RecordCount), added1) << c.what;
    }
}

TEST_F(DataFileTest, AFailedAppendPutsBackWhatTheCtrlZCutAway) {
    for (const std::string& before :
         {LabelText(1) + "\x1A" + "kept after the end", LabelText(1) + "\x1A\x1A\x1A"}) {
        Load(before);
        AddSlot(Store);
        Files().Write = [](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
        EXPECT_EQ(FailureOf([&] { AppendRecordToFile(Store, File); }).Code, 101);
        Files() = SystemFileCalls();
        EXPECT_EQ(ReadBytes(File.DataFileName), before);
    }
}

TEST_F(DataFileTest, AFileThatCannotBeWrittenIsNotReplacedAtSave) {
    // Changed or not: a quit on a file the user may not write says so.
    for (const char* code : {"CHANGED", "C1"}) {
        Load(LabelText(1));
        Store.Slot(1).LabelCode = code;
        // As a user without the right to write the file would find it, though the directory
        // would take a new file.
        Files().Open = [](const char* path, int flags, mode_t mode) {
            if ((flags & O_ACCMODE) == O_WRONLY && !(flags & O_CREAT)) return errno = EACCES, -1;
            return ::open(path, flags, mode);
        };
        EXPECT_THAT(Shown(FailureOf([&] { SaveDatabase(Store, File); })),
                    MatchesRegex("Runtime error 013 at 0002:0100\\. "
                                 "cannot save data file .*Permission denied"))
            << code;
        // The file holds every label of a table that did not change: nothing goes beside it.
        EXPECT_EQ(EmergencySave(Store, File).NothingToSave, code == std::string("C1")) << code;
        Files() = SystemFileCalls();
        EXPECT_EQ(ReadBytes(File.DataFileName), LabelText(1)) << code;
    }
}

TEST_F(DataFileTest, SavesInPlaceWhereANewFileWouldNotBeTheSameFile) {
    // A directory that takes no new file.
    Load(LabelText(1));
    Store.Slot(1).LabelCode = "DIR";
    Files().Open = [](const char* path, int flags, mode_t mode) {
        if (flags & O_EXCL) return errno = EACCES, -1;
        return ::open(path, flags, mode);
    };
    SaveDatabase(Store, File);
    Files() = SystemFileCalls();
    EXPECT_EQ(ReadBytes(File.DataFileName).substr(0, 5), "DIR\r\n");

    // A file with a second name: both names still see the one file.
    fs::path second = Dir / "SECOND.DAT";
    fs::create_hard_link(File.DataFileName, second);
    Store.Slot(1).LabelCode = "LINKED";
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(second).substr(0, 8), "LINKED\r\n");
    EXPECT_EQ(fs::hard_link_count(second), 2u);

    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2)
        << "no file is left beside the data files";
}

// The new file of a save has a short name of its own, so a file whose name is as long as the
// system allows saves too; a new file left by a killed save does not stand in its way.
TEST_F(DataFileTest, ANameAsLongAsTheSystemAllowsStillSaves) {
    File.DataFileName = (Dir / std::string(255, 'n')).string();
    Load(LabelText(1));
    WriteBytes(Dir / ".labeldesk-AAAAAA", "half a save");
    Store.Slot(1).LabelCode = "SAVED";
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(File.DataFileName).substr(0, 7), "SAVED\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

TEST_F(DataFileTest, AFileSizeLimitIsAFailedWriteNotAKill) {
    std::string text;
    for (int n = 1; n <= 300; ++n) text += LabelText(n);
    Load(text);
    Store.Slot(1).LabelCode = "CHANGED";
    auto saveUnderALimit = [&] {
        CatchBreakSignals();  // as the program does at start-up
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
        std::fprintf(stderr, "%s\n", failure.Explanation.c_str());
        std::_Exit(failure.Code);
    };
    // In a process of its own, so the limit stays there.
    EXPECT_EXIT(saveUnderALimit(), ::testing::ExitedWithCode(EFBIG), "File too large");
    EXPECT_EQ(ReadBytes(File.DataFileName), text);
}

// Which files are kept as NAME~ before they are first written: those of which loading cut or
// skipped something the file held.
TEST_F(DataFileTest, AFileIsKeptAsItWasBeforeTextItHeldIsDropped) {
    struct Case {
        const char* what;
        std::string bytes;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"CR LF labels", LabelText(1) + LabelText(2), false},
        {"Unix labels, a stray CR LF among them",
         Lines({"A", "K", "1", "2", "3", "4"}, "\n") + "5\r\n", false},
        {"label cut short", Lines({"A", "K", "1"}), false},
        {"Ctrl-Z at the end", LabelText(1) + "\x1A", false},
        {"labels past the 300th",
         [] {
             std::string text;
             for (int n = 1; n <= 301; ++n) text += LabelText(n);
             return text;
         }(),
         false},
        {"line longer than its field", Lines({"A", "K", std::string(31, 'x'), "", "", "", ""}),
         true},
        {"text after a Ctrl-Z", LabelText(1) + "\x1A" + "more", true},
        {"LF lines among CR LF lines", LabelText(1) + "A\nB\n" + LabelText(2), true},
        {"a lone CR in a Unix file", Lines({"A\rB", "K", "1", "2", "3", "4", "5"}, "\n"), true},
    };
    for (const Case& c : cases) {
        fs::remove(File.DataFileName + "~");
        Load(c.bytes);
        SaveDatabase(Store, File);
        EXPECT_EQ(fs::exists(File.DataFileName + "~"), c.kept) << c.what;
        EXPECT_EQ(File.BackupName.empty(), !c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(ReadBytes(File.DataFileName + "~"), c.bytes) << c.what;
        }
        // Only once a run: a second save does not put the first one's text in the backup.
        SaveDatabase(Store, File);
        if (c.kept) {
            EXPECT_EQ(ReadBytes(File.DataFileName + "~"), c.bytes) << c.what;
        }
    }
}

struct FileState {
    ino_t Inode = 0;
    timespec Modified{};
    std::string Bytes;
};

FileState StateOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mtim, ReadBytes(path)};
}

bool Untouched(const FileState& before, const FileState& after) {
    return before.Inode == after.Inode && before.Modified.tv_sec == after.Modified.tv_sec &&
           before.Modified.tv_nsec == after.Modified.tv_nsec && before.Bytes == after.Bytes;
}

std::string Labels(int first, int last, const char* end = "\r\n") {
    std::string text;
    for (int n = first; n <= last; ++n)
        text += Lines({"C" + std::to_string(n), "K", "1", "2", "3", "4", "5"}, end);
    return text;
}

// A quit that changed nothing leaves a file that already holds just what the save would write as
// it is: the same file, bytes and time. Any other file is written anew as ever.
TEST_F(DataFileTest, ASaveWithNothingChangedLeavesAFileInSavedFormAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        bool untouched;
    };
    const std::vector<Case> cases = {
        {"CR LF labels", Labels(1, 3), true},
        {"empty file", "", true},
        {"labels past the 300th", Labels(1, 302), true},
        {"labels past the 300th, the last cut short, copied as they are",
         Labels(1, 301) + Lines({"C302", "K"}), true},
        {"Unix lines", Labels(1, 3, "\n"), false},
        {"Unix lines past the 300th", Labels(1, 303, "\n"), false},
        {"a line longer than its field", Lines({"A", "K", std::string(31, 'x'), "", "", "", ""}),
         false},
        {"a Ctrl-Z at the end", Labels(1, 2) + "\x1A", false},
        {"text after a Ctrl-Z", Labels(1, 2) + "\x1A" + "more", false},
        {"the last line without its line end", Labels(1, 1) + "C2\r\nK\r\n1\r\n2\r\n3\r\n4\r\n5",
         false},
        {"a label cut short", Labels(1, 1) + Lines({"C2", "K", "1"}), false},
        {"an empty line after the last label", Labels(1, 1) + "\r\n", false},
        {"a line ended by a carriage return alone", "A\rK\r\n1\r\n2\r\n3\r\n4\r\n5\r\nX\r\n",
         false},
        {"a line feed alone in a field", Lines({"A\nB", "K", "1", "2", "3", "4", "5"}), false},
    };
    for (const Case& c : cases) {
        fs::remove(File.DataFileName + "~");
        Load(c.bytes);
        const FileState before = StateOf(File.DataFileName);
        std::string expected;
        for (int slot = 1; slot <= Store.RecordCount; ++slot)
            expected += RecordLines(Store.Slot(slot));
        SaveDatabase(Store, File);
        const FileState after = StateOf(File.DataFileName);
        EXPECT_EQ(Untouched(before, after), c.untouched) << c.what;
        if (!c.untouched) {
            EXPECT_NE(after.Inode, before.Inode) << c.what << ": a new file took its place";
        }
        // Past the 300th the labels stay as they were, line ends aside.
        if (c.untouched) {
            EXPECT_EQ(after.Bytes, c.bytes) << c.what;
        } else if (Store.RecordCount < MaxLabels) {
            EXPECT_EQ(after.Bytes, expected) << c.what;
        } else {
            EXPECT_EQ(after.Bytes.substr(0, expected.size()), expected) << c.what;
            EXPECT_EQ(after.Bytes.substr(expected.size()), Labels(301, 303)) << c.what;
        }
        File.Opened.Close();
    }
}

// Whatever changed the table since the load, the file is written anew, and holds the table's
// lines then.
TEST_F(DataFileTest, AnyChangeOfTheTableIsSaved) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a field edited", [this] { Store.Slot(2).Lines[4] = "edited"; }},
        {"a field edited to as many characters", [this] { Store.Slot(2).Lines[4] = "L5-X"; }},
        {"a label deleted",
         [this] {
             Store.CurrentIndex = 1;
             RemoveCurrent(Store);
         }},
        {"a label added, and appended at once",
         [this] {
             AddSlot(Store);
             Store.Slot(Store.CurrentIndex) = LabelRecord{"NEW", "K", {"1", "2", "3", "4", "5"}};
             AppendRecordToFile(Store, File);
         }},
        {"the last label deleted and added again, the file holding it twice",
         [this] {
             const LabelRecord last = Store.Slot(3);
             RemoveCurrent(Store);
             AddSlot(Store);
             Store.Slot(Store.CurrentIndex) = last;
             AppendRecordToFile(Store, File);
         }},
    };
    for (const Case& c : cases) {
        Load(LabelText(1) + LabelText(2) + LabelText(3));
        ASSERT_TRUE(File.LoadedAsSaved) << c.what;
        const FileState before = StateOf(File.DataFileName);
        c.change();
        std::string expected;
        for (int slot = 1; slot <= Store.RecordCount; ++slot)
            expected += RecordLines(Store.Slot(slot));
        SaveDatabase(Store, File);
        const FileState after = StateOf(File.DataFileName);
        EXPECT_EQ(after.Bytes, expected) << c.what;
        EXPECT_NE(after.Inode, before.Inode) << c.what << ": written anew";
        File.Opened.Close();
    }
}

// Another program's change to the data file while the form runs, and what it leaves.
struct OtherProgramsChange {
    const char* What;
    const char* Words;  // as the sentence puts it
    std::function<void(const fs::path& data)> Change;
};

std::vector<OtherProgramsChange> OtherProgramsChanges() {
    auto overwrite = [](const fs::path& data, std::streamoff at, std::string_view bytes) {
        std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(at);
        file.write(bytes.data(), std::streamsize(bytes.size()));
    };
    return {
        {"a label added at its end", "grew",
         [](const fs::path& data) {
             std::ofstream(data, std::ios::binary | std::ios::app) << LabelText(9);
         }},
        {"cut shorter", "was cut shorter", [](const fs::path& data) { fs::resize_file(data, 20); }},
        {"written over in place, as long as it was", "was rewritten",
         [overwrite](const fs::path& data) { overwrite(data, 0, "X"); }},
        {"a label past its first written over", "was rewritten",
         [overwrite](const fs::path& data) {
             overwrite(data, static_cast<std::streamoff>(LabelText(1).size()), "X");
         }},
        {"another file renamed into its place", "was replaced by another file",
         [](const fs::path& data) {
             WriteBytes(data.string() + ".new", LabelText(7));
             fs::rename(data.string() + ".new", data);
         }},
        {"removed", "was removed", [](const fs::path& data) { fs::remove(data); }},
        {"a pipe in its place", "is not a regular file",
         [](const fs::path& data) {
             fs::remove(data);
             ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
         }},
        {"a link to /dev/null in its place", "is not a regular file",
         [](const fs::path& data) {
             fs::remove(data);
             fs::create_symlink("/dev/null", data);
         }},
        {"a directory in its place", "is not a regular file",
         [](const fs::path& data) {
             fs::remove(data);
             fs::create_directory(data);
         }},
    };
}

// Nothing is written over a file another program changed: a quit that changed nothing writes
// nothing at all, any other is refused with a sentence that says what was found, and the table
// then goes to the emergency save whole. Nothing here may wait on a pipe.
TEST_F(DataFileTest, AFileAnotherProgramChangedIsNeverWrittenOver) {
    for (const OtherProgramsChange& c : OtherProgramsChanges()) {
        for (const auto& [tableChanged, lineEnd] :
             {std::pair{false, "\r\n"}, std::pair{true, "\r\n"}, std::pair{true, "\n"}}) {
            const std::string what = std::string(c.What) +
                                     (tableChanged ? ", a label edited" : "") +
                                     (lineEnd == std::string("\n") ? ", Unix lines" : "");
            Load(Lines({"C1", "K1", "L1-1", "L2-1", "L3-1", "L4-1", "L5-1"}, lineEnd) +
                 Lines({"C2", "K2", "L1-2", "L2-2", "L3-2", "L4-2", "L5-2"}, lineEnd));
            if (tableChanged) Store.Slot(1).LabelCode = "EDITED";
            c.Change(File.DataFileName);
            const std::string left = WhatStandsAt(File.DataFileName);
            if (tableChanged) {
                const RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
                EXPECT_EQ(failure.Code, ChangedElsewhereCode) << what;
                EXPECT_THAT(failure.Explanation, HasSubstr(c.Words)) << what;
                EXPECT_THAT(failure.Explanation, HasSubstr("left as the other program made it"));
                const EmergencySaveResult saved = EmergencySave(Store, File);
                ASSERT_FALSE(saved.Name.empty()) << what;
                EXPECT_EQ(ReadBytes(saved.Name), RecordLines(Store.Slot(1)) + LabelText(2)) << what;
                fs::remove(saved.Name);
            } else {
                SaveDatabase(Store, File);
                EXPECT_THAT(File.ChangedElsewhere, HasSubstr(c.Words)) << what;
            }
            EXPECT_EQ(WhatStandsAt(File.DataFileName), left) << what << ": written over";
            File.Opened.Close();
            std::error_code ignored;
            fs::remove_all(File.DataFileName, ignored);
        }
    }
}

// An added label may go at the end of a file that only grew, never into one that changed
// otherwise; there the label, already in the table, goes with it to the emergency save.
TEST_F(DataFileTest, AnAddAppendsOnlyToAFileThatGrew) {
    const LabelRecord added{"NEW", "K", {"1", "2", "3", "4", "5"}};
    for (const OtherProgramsChange& c : OtherProgramsChanges()) {
        Load(LabelText(1) + LabelText(2));
        c.Change(File.DataFileName);
        const std::string left = WhatStandsAt(File.DataFileName);
        AddSlot(Store);
        Store.Slot(Store.CurrentIndex) = added;
        if (c.Words == std::string("grew")) {
            AppendRecordToFile(Store, File);
            EXPECT_EQ(ReadBytes(File.DataFileName), left + RecordLines(added));
            // The other program's label is not in the table: the quit does not write over it.
            SaveDatabase(Store, File);
            EXPECT_EQ(ReadBytes(File.DataFileName), left + RecordLines(added));
            Store.Slot(1).LabelCode = "EDITED";
            EXPECT_EQ(FailureOf([&] { SaveDatabase(Store, File); }).Code, ChangedElsewhereCode);
        } else {
            const RuntimeError failure = FailureOf([&] { AppendRecordToFile(Store, File); });
            EXPECT_EQ(failure.Code, ChangedElsewhereCode) << c.What;
            EXPECT_THAT(failure.Explanation, HasSubstr(c.Words)) << c.What;
            EXPECT_EQ(WhatStandsAt(File.DataFileName), left) << c.What << ": written to";
            const EmergencySaveResult saved = EmergencySave(Store, File);
            ASSERT_FALSE(saved.Name.empty()) << c.What;
            EXPECT_EQ(ReadBytes(saved.Name), LabelText(1) + LabelText(2) + RecordLines(added));
            fs::remove(saved.Name);
        }
        File.Opened.Close();
        std::error_code ignored;
        fs::remove_all(File.DataFileName, ignored);
    }
}

// The labels past the 300th go to the emergency save as they stood when read, where the open
// file still holds them so; where it does not, the table alone, and the result says so.
TEST_F(DataFileTest, TheEmergencySaveKeepsTheLabelsPastTheTableWhereTheyReadWhole) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool tailKept;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const fs::path&) {}, true},
        {"grew",
         [](const fs::path& data) {
             std::ofstream(data, std::ios::binary | std::ios::app) << LabelText(9);
         },
         true},
        {"replaced by a new file: the one read is still whole",
         [](const fs::path& data) {
             WriteBytes(data.string() + ".new", LabelText(7));
             fs::rename(data.string() + ".new", data);
         },
         true},
        {"cut shorter", [](const fs::path& data) { fs::resize_file(data, 1000); }, false},
        {"rewritten in place, as long as it was",
         [](const fs::path& data) {
             std::string bytes = ReadBytes(data);
             bytes[bytes.size() - 3] = 'X';
             WriteBytes(data, bytes);
         },
         false},
    };
    for (const Case& c : cases) {
        Load(Labels(1, 400));
        Store.CurrentIndex = 1;
        RemoveCurrent(Store);
        c.change(File.DataFileName);
        const EmergencySaveResult saved = EmergencySave(Store, File);
        ASSERT_FALSE(saved.Name.empty()) << c.what;
        EXPECT_EQ(saved.TailLeftOut, !c.tailKept) << c.what;
        EXPECT_EQ(ReadBytes(saved.Name), Labels(2, 300) + (c.tailKept ? Labels(301, 400) : ""))
            << c.what;
        fs::remove(saved.Name);
        File.Opened.Close();
    }
}

// A quit that changed nothing, or a signal then, leaves no emergency save: the data file holds
// every label, read-only or not.
TEST_F(DataFileTest, NothingChangedIsNothingToSave) {
    Load(LabelText(1) + LabelText(2));
    EXPECT_TRUE(EmergencySave(Store, File).NothingToSave);
    AddSlot(Store);
    Store.Slot(Store.CurrentIndex) = LabelRecord{"NEW", "K", {"1", "2", "3", "4", "5"}};
    AppendRecordToFile(Store, File);
    EXPECT_TRUE(EmergencySave(Store, File).NothingToSave) << "an added label is in the file";
    Store.Slot(1).Lines[0] = "edited";
    EXPECT_FALSE(EmergencySave(Store, File).NothingToSave);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2);
}

// A failed save names the thing that failed: here the temporary folder where a file written in
// place sets its labels past the 300th aside.
TEST_F(DataFileTest, AFailedSaveNamesTheTemporaryFolderWhenThatFailed) {
    Load(Labels(1, 400));
    fs::create_hard_link(File.DataFileName, Dir / "SECOND.DAT");
    Store.Slot(1).LabelCode = "EDITED";
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    setenv("TMPDIR", (Dir / "missing").c_str(), 1);
    const RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
    if (saved)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_THAT(failure.Explanation,
                MatchesRegex("cannot save data file \".*QEVA.DAT\": .*temporary folder "
                             "\".*missing\": No such file or directory"));
    EXPECT_EQ(ReadBytes(File.DataFileName), Labels(1, 400));
}

// The file is read a part at a time: a line end split between two parts, or a Ctrl-Z in a later
// part, reads as it would in one. The labels past the 300th may hold lines of any length, so a
// CR LF can be put across every 4 KB boundary up to 256 KB, whatever the size of a part.
TEST_F(DataFileTest, ALineEndOrCtrlZPastTheFirstReadCountsAsAnywhereElse) {
    constexpr std::size_t Block = 4096;
    constexpr int Blocks = 64;
    // After the 300 labels, lines of `end`, each of whose last byte but one falls on the last
    // byte of a block, and each of whose last byte then falls on the first of the next.
    auto across = [](const std::string& head, const std::string& end) {
        std::string text = head;
        const std::size_t pad = (Block + 1 - text.size() % Block) % Block;
        text += std::string(pad < 2 ? pad + Block - 2 : pad - 2, 'p') + "\r\n";
        for (int n = 0; n < Blocks; ++n) text += std::string(Block - end.size(), 'x') + end;
        return text;
    };
    // 300 labels that take a whole number of blocks, so that the labels past them, which are
    // also read apart for the size they take written back, start on a boundary too.
    auto whole = [](const char* end) {
        std::string text;
        std::size_t missing = (Block - Labels(1, MaxLabels, end).size() % Block) % Block;
        for (int n = 1; n <= MaxLabels; ++n) {
            const std::size_t more = std::min<std::size_t>(missing, LineWidth - 1);
            missing -= more;
            text += Lines(
                {"C" + std::to_string(n), "K", "1" + std::string(more, 'w'), "2", "3", "4", "5"},
                end);
        }
        return text;
    };
    const std::string crLf = whole("\r\n"), unix = whole("\n");
    std::string emptyLines;
    std::string lfLines;
    for (int n = 0; n < 20000; ++n) emptyLines += "\r\n";
    for (int n = 0; n < 15000; ++n) lfLines += "y\n";
    const std::string marks(3 * Block, '\x1A');
    struct Case {
        const char* what;
        std::string bytes;
        bool unix;
        bool kept;
        bool untouched;
    };
    const std::vector<Case> cases = {
        {"CR LF lines, each CR LF across a boundary", across(crLf, "\r\n"), false, false, true},
        {"Unix lines, stray CR LFs across the boundaries", across(unix, "\r\n"), true, false,
         false},
        {"a line feed alone after each boundary", across(crLf, "y\n"), false, true, false},
        {"Unix lines, a carriage return alone in each", across(unix, "\rz\n"), true, true, false},
        {"thousands of empty lines in a row", crLf + emptyLines, false, false, true},
        {"more CR LF lines than LF lines, each counted", crLf + emptyLines + lfLines, false, true,
         false},
        {"a Ctrl-Z far in, only Ctrl-Zs after it", across(crLf, "\r\n") + marks, false, false,
         false},
        {"a Ctrl-Z far in, text a part later", across(crLf, "\r\n") + marks + "text", false, true,
         false},
    };
    for (const Case& c : cases) {
        fs::remove(File.DataFileName + "~");
        Load(c.bytes);
        EXPECT_EQ(File.UnixLines, c.unix) << c.what;
        const FileState before = StateOf(File.DataFileName);
        SaveDatabase(Store, File);
        EXPECT_EQ(fs::exists(File.DataFileName + "~"), c.kept) << c.what;
        EXPECT_EQ(Untouched(before, StateOf(File.DataFileName)), c.untouched) << c.what;
        // The labels past the 300th end where the file now ends: their size written was right.
        EXPECT_EQ(File.TailEnd, static_cast<off_t>(fs::file_size(File.DataFileName))) << c.what;
        File.Opened.Close();
    }
}

TEST(LineEndChoice, MostlyLineFeedsIsAUnixTextFile) {
    struct Case {
        LineEndCounts counts;
        bool unix;
    };
    for (Case c : {Case{{0, 0, 0}, false}, Case{{0, 5, 0}, true}, Case{{5, 0, 0}, false},
                   Case{{1, 13, 0}, true}, Case{{7, 7, 0}, false}, Case{{14, 7, 0}, false},
                   Case{{0, 0, 9}, false}, Case{{2, 3, 5}, true}})
        EXPECT_EQ(ReadsAsUnixText(c.counts), c.unix)
            << c.counts.CrLf << " CR LF, " << c.counts.LoneLf << " LF, " << c.counts.LoneCr
            << " CR";
}

// The lock: one run at a time on a file, whatever name the file is reached by, and for the
// whole run, saves included.
TEST_F(DataFileTest, ASecondOpeningOfALockedFileIsRefused) {
    WriteBytes(File.DataFileName, LabelText(1));
    OpenDatabase(File);
    fs::create_symlink(File.DataFileName, Dir / "LINK.DAT");
    fs::create_hard_link(File.DataFileName, Dir / "SECOND.DAT");
    auto secondCopy = [&](const fs::path& name) {
        DataFile other;
        other.DataFileName = name.string();
        return Shown(FailureOf([&] { OpenDatabase(other); }));
    };
    for (const fs::path& name : {fs::path(File.DataFileName), Dir / "LINK.DAT", Dir / "SECOND.DAT"})
        EXPECT_THAT(secondCopy(name),
                    MatchesRegex("Runtime error 011 at 0002:0050\\. data file \".*\" is in use "
                                 "by another copy of labeldesk"))
            << name;
    fs::remove(Dir / "SECOND.DAT");

    // A save puts a new file in the old one's place: it is locked before it gets there.
    LoadDatabase(Store, File, nullptr);
    SaveDatabase(Store, File);
    EXPECT_THAT(secondCopy(File.DataFileName), HasSubstr("in use"));

    // Given back when the run ends.
    File.Opened.Close();
    DataFile next;
    next.DataFileName = File.DataFileName;
    EXPECT_NO_THROW(OpenDatabase(next));
}

TEST_F(DataFileTest, WhatIsNoFileIsRefusedAndNothingWaitsOnIt) {
    const fs::path pipe = Dir / "PIPE.DAT";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const char* name : {pipe.c_str(), "/dev/zero"}) {
        File.DataFileName = name;
        EXPECT_EQ(Shown(FailureOf([&] { OpenDatabase(File); })),
                  std::string("Runtime error 022 at 0002:0008. cannot use data file \"") + name +
                      "\": it is not a regular file");
    }
    File.DataFileName = "/dev/null";
    EXPECT_NO_THROW(LoadDatabase(Store, File, nullptr));
    EXPECT_EQ(Store.RecordCount, 0);
}

// Saved beside the data file under a name of its own: the table and the labels past the 300th,
// never over the data file or an earlier emergency save.
TEST_F(DataFileTest, AnEmergencySaveGoesBesideTheDataFile) {
    std::string text;
    for (int n = 1; n <= 301; ++n) text += LabelText(n);
    Load(text);
    Store.Slot(1).LabelCode = "EDITED";
    WriteBytes(File.DataFileName + ".save", "an earlier one");

    EmergencySaveResult saved = EmergencySave(Store, File);
    EXPECT_EQ(saved.Name, File.DataFileName + ".save.1");
    EXPECT_EQ(ReadBytes(File.DataFileName + ".save"), "an earlier one");
    std::string expected = text;
    expected.replace(0, 2, "EDITED");
    EXPECT_EQ(ReadBytes(saved.Name), expected);
    EXPECT_EQ(ReadBytes(File.DataFileName), text);
    EXPECT_EQ(EmergencySave(Store, File).Name, File.DataFileName + ".save.2");
}

// An environment variable set or unset for a test, and put back as it was when it goes.
class EnvironmentVariable {
  public:
    explicit EnvironmentVariable(const char* name) : Name(name) {
        if (const char* value = std::getenv(name)) Before = value;
    }
    ~EnvironmentVariable() {
        if (Before)
            ::setenv(Name, Before->c_str(), 1);
        else
            ::unsetenv(Name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(Name, value->c_str(), 1);
        else
            ::unsetenv(Name);
    }

  private:
    const char* Name;
    std::optional<std::string> Before;
};

// Folders that take no new file and no new folder, and folders where every name is taken, as the
// system would have them: through the file-call seam, so that a test run as root meets them too.
struct RefusingFolders {
    static inline std::vector<std::string> Refused;  // EACCES
    static inline std::vector<std::string> Full;     // every name taken: EEXIST
    static bool Under(const std::vector<std::string>& folders, const char* path) {
        return std::any_of(folders.begin(), folders.end(), [path](const std::string& folder) {
            return std::string_view(path).starts_with(folder);
        });
    }
    static int MakeTemporary(char* pattern) {
        if (Under(Refused, pattern)) return errno = EACCES, -1;
        return ::mkostemp(pattern, O_CLOEXEC);
    }
    static int MakeDirectory(const char* path, mode_t mode) {
        if (Under(Refused, path)) return errno = EACCES, -1;
        return ::mkdir(path, mode);
    }
    static int RenameNoReplace(const char* from, const char* to) {
        if (Under(Full, to)) return errno = EEXIST, -1;
        return SystemFileCalls().RenameNoReplace(from, to);
    }
    // A new file is made without a name (O_TMPFILE) where the system can, and named once whole.
    static int Open(const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE && Under(Refused, path)) return errno = EACCES, -1;
        return SystemFileCalls().Open(path, flags, mode);
    }
    static int LinkOpenFile(int fd, const char* to) {
        if (Under(Full, to)) return errno = EEXIST, -1;
        return SystemFileCalls().LinkOpenFile(fd, to);
    }
    static void Install(std::vector<std::string> refused, std::vector<std::string> full = {}) {
        Refused = std::move(refused);
        Full = std::move(full);
        Files().MakeTemporary = MakeTemporary;
        Files().MakeDirectory = MakeDirectory;
        Files().RenameNoReplace = RenameNoReplace;
        Files().Open = Open;
        Files().LinkOpenFile = LinkOpenFile;
    }
};

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Every file under `dir`, with its path from `dir`.
std::set<std::string> FilesUnder(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (!entry.is_directory()) names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

// The data file in a folder of its own, beside a state folder and a home folder, with HOME and
// XDG_STATE_HOME as each test sets them and put back after.
class SavePlacesTest : public DataFileTest {
  protected:
    void SetUp() override {
        DataFileTest::SetUp();
        for (const char* folder : {"data", "state", "home"}) fs::create_directory(Dir / folder);
        File.DataFileName = (Dir / "data" / "QEVA.DAT").string();
        Home.Set(Here("home"));
        StateHome.Set(std::nullopt);
    }
    void TearDown() override {
        for (const std::string& name : InSharedFolder) fs::remove(name);
        DataFileTest::TearDown();
    }
    std::string Here(const std::string& path) const { return (Dir / path).string(); }
    // The folders, named by spaces, as the paths under the test's directory they stand for.
    std::vector<std::string> InTest(const std::string& folders) const {
        std::vector<std::string> paths;
        std::istringstream names(folders);
        for (std::string folder; names >> folder;) paths.push_back((Dir / folder).string() + "/");
        return paths;
    }
    // Loads one label and edits it, so that the table holds what the file lacks; gives its lines.
    std::string LoadAndEdit() {
        Load(LabelText(1));
        Store.Slot(1).LabelCode = "EDITED";
        return RecordLines(Store.Slot(1));
    }
    // Saves the table, and takes note of a file in /tmp to take it away after.
    EmergencySaveResult Save() {
        EmergencySaveResult saved = EmergencySave(Store, File);
        if (saved.Name.starts_with("/tmp/") && !saved.Name.starts_with(Dir.string()))
            InSharedFolder.push_back(saved.Name);
        return saved;
    }

    EnvironmentVariable Home{"HOME"};
    EnvironmentVariable StateHome{"XDG_STATE_HOME"};
    std::vector<std::string> InSharedFolder;
};

// The labels go to the first place that takes them: beside the file, the state folder, the home
// folder, a private file in /tmp. A place that fails for whatever reason gives way to the next.
TEST_F(SavePlacesTest, TheLabelsGoToTheFirstPlaceThatTakesThem) {
    struct Case {
        const char* what;
        std::string refused;  // folders under the test's directory, by spaces
        std::string full;
        std::optional<std::string> stateHome;  // "@" stands for the test's directory
        std::optional<std::string> home;
        std::string expected;  // under the test's directory; "" for a private file in /tmp
    };
    const std::string atTmp;
    const std::vector<Case> cases = {
        {"beside the data file", "", "", "@state", "@home", "data/QEVA.DAT.save"},
        {"beside refused: the state folder XDG_STATE_HOME names", "data", "", "@state", "@home",
         "state/labeldesk/QEVA.DAT.save"},
        {"every name beside taken: the state folder", "", "data", "@state", "@home",
         "state/labeldesk/QEVA.DAT.save"},
        {"XDG_STATE_HOME unset: the state folder under HOME", "data", "", std::nullopt, "@home",
         "home/.local/state/labeldesk/QEVA.DAT.save"},
        {"XDG_STATE_HOME relative counts as unset", "data", "", "state", "@home",
         "home/.local/state/labeldesk/QEVA.DAT.save"},
        {"XDG_STATE_HOME empty counts as unset", "data", "", "", "@home",
         "home/.local/state/labeldesk/QEVA.DAT.save"},
        {"the state folder refused: the home folder", "data state", "", "@state", "@home",
         "home/QEVA.DAT.save"},
        {"the state folder missing: the home folder", "data", "", "@no-such-folder", "@home",
         "home/QEVA.DAT.save"},
        {"the home folder read-only: /tmp", "data home", "", std::nullopt, "@home", atTmp},
        {"HOME unset: /tmp", "data", "", std::nullopt, std::nullopt, atTmp},
        {"HOME empty: /tmp", "data", "", std::nullopt, "", atTmp},
        {"HOME relative: /tmp", "data", "", std::nullopt, "home", atTmp},
        {"HOME a file, not a folder: /tmp", "data", "", std::nullopt, "@a-file", atTmp},
        {"every name taken everywhere but /tmp", "", "data state home", "@state", "@home", atTmp},
    };
    auto place = [&](const std::optional<std::string>& value) -> std::optional<std::string> {
        if (value && value->starts_with("@")) return Here(value->substr(1));
        return value;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"data", "state", "home"}) {
            fs::remove_all(Dir / folder);
            fs::create_directory(Dir / folder);
        }
        WriteBytes(Dir / "a-file", "");
        const std::string expectedText = LoadAndEdit();
        RefusingFolders::Install(InTest(c.refused), InTest(c.full));
        StateHome.Set(place(c.stateHome));
        Home.Set(place(c.home));

        const EmergencySaveResult saved = Save();
        Files() = SystemFileCalls();
        EXPECT_EQ(saved.Error, 0);
        if (c.expected.empty()) {
            EXPECT_THAT(saved.Name, MatchesRegex("/tmp/QEVA\\.DAT\\.save-[A-Za-z0-9]{6}"));
            EXPECT_EQ(ModeOf(saved.Name), 0600u) << "no one else may read the labels";
        } else {
            EXPECT_EQ(saved.Name, Here(c.expected));
        }
        EXPECT_EQ(ReadBytes(saved.Name), expectedText);
        if (saved.Name.find("/labeldesk/") != std::string::npos) {
            EXPECT_EQ(ModeOf(fs::path(saved.Name).parent_path()), 0700u);
        }
        // Nothing else is left anywhere: no new file half made, and the data file as it was.
        std::set<std::string> expectedFiles{"a-file", "data/QEVA.DAT"};
        if (!c.expected.empty()) expectedFiles.insert(c.expected);
        EXPECT_EQ(FilesUnder(Dir), expectedFiles);
        EXPECT_EQ(ReadBytes(File.DataFileName), LabelText(1));
    }
}

TEST_F(SavePlacesTest, WhereNoPlaceTakesThemTheLastFailureIsSaid) {
    LoadAndEdit();
    RefusingFolders::Install({"/"});
    const EmergencySaveResult saved = Save();
    Files() = SystemFileCalls();
    EXPECT_EQ(saved.Name, "");
    EXPECT_EQ(saved.Error, EACCES);
}

TEST_F(SavePlacesTest, ManyEarlierSavesDoNotStopTheNext) {
    const std::string edited = LoadAndEdit();
    WriteBytes(File.DataFileName + ".save", "save 0");
    for (int n = 1; n < 150; ++n) WriteBytes(File.DataFileName + ".save." + std::to_string(n), "");
    EXPECT_EQ(Save().Name, File.DataFileName + ".save.150");
    EXPECT_EQ(ReadBytes(File.DataFileName + ".save"), "save 0");
    EXPECT_EQ(ReadBytes(File.DataFileName + ".save.150"), edited);
}

// Nothing goes beside /dev/null (the device's folder would take it as root): the next place does.
TEST_F(SavePlacesTest, NothingGoesBesideTheNullDevice) {
    DataFile null;
    null.DataFileName = "/dev/null";
    LoadDatabase(Store, null, nullptr);
    Store.RecordCount = 1;
    EXPECT_EQ(EmergencySave(Store, null).Name, Here("home/.local/state/labeldesk/null.save"));
}

// A data file's name as long as the system allows: the save's name keeps its start and a hash of
// the whole, so one file always gets the same names, and another file that starts alike others.
TEST_F(SavePlacesTest, ANameTooLongIsShortenedTheSameWayEachTime) {
    const std::string longName(255, 'n');
    const std::string otherName = std::string(254, 'n') + "o";
    auto saveOf = [&](const std::string& name, const char* folder) {
        File.DataFileName = Here(std::string(folder) + "/" + name);
        const std::string edited = LoadAndEdit();
        const EmergencySaveResult saved = Save();
        EXPECT_EQ(saved.Error, 0) << std::strerror(saved.Error);
        EXPECT_EQ(ReadBytes(saved.Name), edited);
        return saved.Name;
    };
    const std::string first = fs::path(saveOf(longName, "data")).filename();
    const std::string second = fs::path(saveOf(longName, "data")).filename();
    EXPECT_THAT(first, MatchesRegex("n+-[0-9a-f]{8}\\.save"));
    EXPECT_EQ(first.size(), 255u);
    // The start is cut two bytes shorter for ".1"; the hash stays.
    const std::string hash = first.substr(255 - 14, 9);
    EXPECT_EQ(second, first.substr(0, 255 - 14 - 2) + hash + ".save.1");
    EXPECT_EQ(second.size(), 255u);

    fs::remove_all(Dir / "data");
    fs::create_directory(Dir / "data");
    EXPECT_EQ(fs::path(saveOf(longName, "data")).filename(), first) << "the same name again";
    const std::string other = fs::path(saveOf(otherName, "data")).filename();
    EXPECT_NE(other, first);
    EXPECT_EQ(other.size(), 255u);

    // Elsewhere too: the state folder, under the same name.
    RefusingFolders::Install(InTest("data"));
    fs::remove_all(Dir / "data");
    fs::create_directory(Dir / "data");
    EXPECT_EQ(saveOf(longName, "data"), Here("home/.local/state/labeldesk/" + first));
    Files() = SystemFileCalls();
}

ino_t InodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// NAME~ is always a new file: never written through a link, never over an earlier backup. The
// file as it was goes to NAME~ while there is none, else to NAME.~N~ after the highest N there is;
// a backup there that holds just its bytes already is the backup.
TEST_F(DataFileTest, ABackupNeverReplacesAFileThatIsThere) {
    const std::string dropping = Lines({"A", "K", std::string(31, 'x'), "", "", "", ""});
    const std::string name = File.DataFileName;
    struct Case {
        const char* what;
        std::function<void()> before;
        std::string backup;  // what follows the data file's name
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        {"none there", [] {}, "~", {"QEVA.DAT", "QEVA.DAT~", "other.txt"}},
        {"NAME~ a link to another file",
         [&] { fs::create_symlink("other.txt", name + "~"); },
         ".~1~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~1~", "other.txt"}},
        {"NAME~ a link to no file",
         [&] { fs::create_symlink("missing.txt", name + "~"); },
         ".~1~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~1~", "other.txt"}},
        {"NAME~ with other bytes",
         [&] { WriteBytes(name + "~", "an older backup"); },
         ".~1~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~1~", "other.txt"}},
        {"NAME~ and numbered ones",
         [&] {
             WriteBytes(name + "~", "an older backup");
             WriteBytes(name + ".~7~", "the seventh");
             WriteBytes(name + ".~3~", "the third");
             WriteBytes(name + ".~x~", "not numbered");
         },
         ".~8~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~3~", "QEVA.DAT.~7~", "QEVA.DAT.~8~", "QEVA.DAT.~x~",
          "other.txt"}},
        {"NAME~ with the same bytes",
         [&] { WriteBytes(name + "~", dropping); },
         "~",
         {"QEVA.DAT", "QEVA.DAT~", "other.txt"}},
        {"NAME~ a link to a file of the same bytes",
         [&] {
             WriteBytes(Dir / "other.txt", dropping);
             fs::create_symlink("other.txt", name + "~");
         },
         ".~1~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~1~", "other.txt"}},
        {"NAME~ a second name of another file of the same bytes",
         [&] {
             WriteBytes(Dir / "other.txt", dropping);
             fs::create_hard_link(Dir / "other.txt", name + "~");
         },
         ".~1~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~1~", "other.txt"}},
        {"the newest numbered one with the same bytes",
         [&] {
             WriteBytes(name + "~", "an older backup");
             WriteBytes(name + ".~2~", dropping);
         },
         ".~2~",
         {"QEVA.DAT", "QEVA.DAT~", "QEVA.DAT.~2~", "other.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(Dir)) fs::remove(entry.path());
        WriteBytes(Dir / "other.txt", "another file");
        c.before();
        std::map<std::string, std::string> there;
        for (const auto& entry : fs::directory_iterator(Dir))
            if (fs::is_regular_file(fs::symlink_status(entry.path())))
                there[entry.path().string()] = ReadBytes(entry.path());
        const ino_t reused = there.contains(name + c.backup) ? InodeOf(name + c.backup) : 0;

        Load(dropping);
        SaveDatabase(Store, File);
        EXPECT_EQ(File.BackupName, name + c.backup);
        EXPECT_EQ(ReadBytes(File.BackupName), dropping);
        EXPECT_EQ(NamesIn(Dir), c.files);
        // Every file that was there holds what it held, a link's target too.
        for (const auto& [path, bytes] : there) EXPECT_EQ(ReadBytes(path), bytes) << path;
        if (reused) {
            EXPECT_EQ(InodeOf(File.BackupName), reused) << "the backup there is kept";
        }
        EXPECT_FALSE(fs::exists(Dir / "missing.txt")) << "a link is not followed to make a file";
    }
}

// Each run keeps its own backup: what a first run kept is there after the second's.
TEST_F(DataFileTest, ALaterRunKeepsItsBackupBesideTheEarlierOnes) {
    std::vector<std::string> runs;
    for (int run = 1; run <= 3; ++run) {
        runs.push_back(LabelText(run) + "\x1A" + "notes of run " + std::to_string(run));
        Load(runs.back());
        AppendRecordToFile(Store, File);
    }
    EXPECT_EQ(File.BackupName, File.DataFileName + ".~2~");
    EXPECT_EQ(ReadBytes(File.DataFileName + "~"), runs[0]);
    EXPECT_EQ(ReadBytes(File.DataFileName + ".~1~"), runs[1]);
    EXPECT_EQ(ReadBytes(File.DataFileName + ".~2~"), runs[2]);
}

// The backup is as private as the data file was.
TEST_F(DataFileTest, ABackupHasTheDataFilesPermissions) {
    for (mode_t mode : {0600u, 0640u, 0644u}) {
        fs::remove(File.DataFileName + "~");
        Reset();
        WriteBytes(File.DataFileName, LabelText(1) + "\x1A" + "notes");
        ::chmod(File.DataFileName.c_str(), mode);
        LoadDatabase(Store, File, nullptr);
        SaveDatabase(Store, File);
        EXPECT_EQ(ModeOf(File.BackupName), mode) << std::oct << mode;
    }
}

// The labels saved are no more open to others than the data file: a private file's save is
// private too, wherever it goes.
TEST_F(DataFileTest, AnEmergencySaveIsNoMoreOpenThanTheDataFile) {
    const mode_t mask = ::umask(022);
    for (mode_t mode : {0600u, 0640u, 0644u}) {
        Load(LabelText(1));
        ::chmod(File.DataFileName.c_str(), mode);
        Store.Slot(1).LabelCode = "EDITED";
        const EmergencySaveResult saved = EmergencySave(Store, File);
        ASSERT_FALSE(saved.Name.empty());
        EXPECT_EQ(ModeOf(saved.Name), mode) << std::oct << mode;
        fs::remove(saved.Name);
    }
    ::umask(mask);
}

// The write must not drop text without its backup: where no backup can be made beside the file,
// the write fails and the file is as it was.
TEST_F(DataFileTest, WhereNoBackupCanBeMadeTheFileIsNotWritten) {
    const std::string bytes = LabelText(1) + "\x1A" + "notes";
    Load(bytes);
    RefusingFolders::Install({Dir.string() + "/"});
    EXPECT_THAT(Shown(FailureOf([&] { SaveDatabase(Store, File); })),
                MatchesRegex("Runtime error 013 at 0002:0150\\. "
                             "cannot keep a copy of data file .*Permission denied"));
    Files() = SystemFileCalls();
    EXPECT_EQ(ReadBytes(File.DataFileName), bytes);
    EXPECT_EQ(NamesIn(Dir), std::set<std::string>{"QEVA.DAT"});
}

// A data file whose name is as long as the system allows is kept under a shortened name.
TEST_F(DataFileTest, ABackupOfANameTooLongIsShortened) {
    File.DataFileName = (Dir / std::string(255, 'n')).string();
    const std::string bytes = LabelText(1) + "\x1A" + "notes";
    Load(bytes);
    SaveDatabase(Store, File);
    const std::string backup = fs::path(File.BackupName).filename();
    EXPECT_THAT(backup, MatchesRegex("n+-[0-9a-f]{8}~"));
    EXPECT_EQ(backup.size(), 255u);
    EXPECT_EQ(ReadBytes(File.BackupName), bytes);

    Load(bytes + " of a later run");
    SaveDatabase(Store, File);
    const std::string hash = backup.substr(255 - 10, 9);
    EXPECT_EQ(fs::path(File.BackupName).filename(), backup.substr(0, 255 - 10 - 3) + hash + ".~1~");
    EXPECT_EQ(ReadBytes(File.BackupName), bytes + " of a later run");
}

}  // namespace
}  // namespace labeldesk
