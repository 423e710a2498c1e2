// A data file written over in place (it has other names, or its owner cannot be kept) that fails
// half-way, a close that fails after a write, and a quit that has nothing to change: the file is
// left as it was or said to be damaged, and NAME.save holds every label, past the 300th too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "store/data_file.h"
#include "support/test_folder.h"
#include "system/failure.h"
#include "system/file_calls.h"

namespace labeldesk {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

std::string Labels(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        const std::string id = std::to_string(n);
        text += Lines({"C" + id, "K" + id, "line one of " + id, "two", "", "", "five"});
    }
    return text;
}

// The disk under one file failing as a disk, or a network file system's server, fails, through
// the file-call seam: writes to that file (by write or a copy in the kernel) go through until
// `Budget` more bytes have gone, then fail with `Error`, once or from then on; with `Room`, a full
// disk: nothing goes past that many bytes of the file (ENOSPC), and no room can be taken ahead.
// Its sync and the close of a descriptor that wrote it may fail once too. Other files are left
// alone, the copy of the file set aside among them.
struct FailingDisk {
    static inline dev_t Device = 0;
    static inline ino_t Inode = 0;
    static inline off_t Budget = -1;  // -1: no limit
    static inline off_t Room = -1;    // -1: no limit
    static inline int Error = EIO;
    static inline bool Once = false;
    static inline bool SyncFails = false;
    static inline bool CloseFails = false;

    static void Install(const fs::path& file) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        Device = info.st_dev;
        Inode = info.st_ino;
        Budget = Room = -1;
        Error = EIO;
        Once = SyncFails = CloseFails = false;
        Files().Write = Write;
        Files().CopyRange = CopyRange;
        Files().Sync = Sync;
        Files().Close = Close;
        Files().Allocate = Allocate;
    }
    static bool IsTheFile(int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 && info.st_dev == Device && info.st_ino == Inode;
    }
    // How many of `size` bytes at `at` may go to `fd` now; -1, errno set, for none.
    static ssize_t Takes(int fd, off_t at, size_t size) {
        if (!IsTheFile(fd)) return static_cast<ssize_t>(size);
        off_t most = static_cast<off_t>(size);
        if (Room >= 0) {
            if (at >= Room) return errno = ENOSPC, -1;
            most = std::min(most, Room - at);
        }
        if (Budget >= 0) {
            if (Budget == 0) {
                if (Once) Budget = -1;
                return errno = Error, -1;
            }
            most = std::min(most, Budget);
        }
        return static_cast<ssize_t>(most);
    }
    static void Took(int fd, ssize_t written) {
        if (written > 0 && Budget > 0 && IsTheFile(fd)) Budget -= written;
    }
    static ssize_t Write(int fd, const void* data, size_t size) {
        const ssize_t most = Takes(fd, ::lseek(fd, 0, SEEK_CUR), size);
        if (most < 0) return -1;
        const ssize_t written = ::write(fd, data, static_cast<size_t>(most));
        Took(fd, written);
        return written;
    }
    static ssize_t CopyRange(int in, off_t* inAt, int out, off_t* outAt, size_t size,
                             unsigned flags) {
        const ssize_t most = Takes(out, outAt ? *outAt : ::lseek(out, 0, SEEK_CUR), size);
        if (most < 0) return -1;
        const ssize_t copied =
            ::copy_file_range(in, inAt, out, outAt, static_cast<size_t>(most), flags);
        Took(out, copied);
        return copied;
    }
    static int Sync(int fd) {
        if (SyncFails && IsTheFile(fd)) return SyncFails = false, errno = EIO, -1;
        return ::fsync(fd);
    }
    static int Close(int fd) {
        const bool wrote = (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
        if (CloseFails && wrote && IsTheFile(fd)) {
            CloseFails = false;
            ::close(fd);
            return errno = EIO, -1;
        }
        return ::close(fd);
    }
    static int Allocate(int fd, off_t offset, off_t length) {
        if (Room >= 0 && IsTheFile(fd)) return errno = EOPNOTSUPP, -1;
        return SystemFileCalls().Allocate(fd, offset, length);
    }
};

class SaveFailuresTest : public ::testing::Test {
  protected:
    void TearDown() override { Files() = SystemFileCalls(); }
    void Load(std::string_view bytes) {
        File = DataFile{};
        File.DataFileName = Name;
        WriteBytes(Name, bytes);
        ClearAllSlots(Store);
        LoadDatabase(Store, File, nullptr);
    }
    // The step's failure; the test fails if it does not fail.
    static RuntimeError FailureOf(const std::function<void()>& step) {
        try {
            step();
        } catch (const RuntimeError& failure) {
            return failure;
        }
        ADD_FAILURE() << "the step did not fail";
        return {};
    }
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    const std::string Name = (Dir / "QEVA.DAT").string();
    DataFile File;
    LabelStore Store;
};

// The file has a second name, so it is written over in place; the first label is edited longer,
// so the new table runs over where the labels past the 300th stood.
TEST_F(SaveFailuresTest, AnInPlaceSaveThatFailsHalfWayPutsTheOldTextBack) {
    struct Case {
        const char* What;
        std::function<void()> Inject;
        const char* Report;
        const char* Words;
    };
    const off_t head = static_cast<off_t>(Labels(1, 300).size());
    const std::vector<Case> cases = {
        {"an I/O error half-way through the table",
         [&] {
             FailingDisk::Budget = head / 2;
             FailingDisk::Once = true;
         },
         "Runtime error 005 at 0002:0110.", "Input/output error"},
        {"an I/O error among the labels past the 300th",
         [&] {
             FailingDisk::Budget = head + 500;
             FailingDisk::Once = true;
         },
         "Runtime error 005 at 0002:0110.", "Input/output error"},
        {"a full disk on a file system that takes no room ahead",
         [&] { FailingDisk::Room = static_cast<off_t>(Labels(1, 400).size()); },
         "Runtime error 101 at 0002:0110.", "No space left on device"},
        {"the sync after the write", [] { FailingDisk::SyncFails = true; },
         "Runtime error 005 at 0002:0120.", "Input/output error"},
        {"the close after the write", [] { FailingDisk::CloseFails = true; },
         "Runtime error 005 at 0002:0130.",
         "closing it after the write failed: Input/output error"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        const std::string before = Labels(1, 400);
        Load(before);
        fs::create_hard_link(Name, Dir / "SECOND.DAT");
        Store.Slot(1).Lines[0] = "line one of 1, edited longer";
        FailingDisk::Install(Name);
        c.Inject();
        const RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
        Files() = SystemFileCalls();

        EXPECT_EQ(ReportLine(failure.Code, failure.Where), c.Report) << c.What;
        EXPECT_THAT(failure.Explanation,
                    EndsWith(std::string(c.Words) +
                             "; it was written over in place, and its old text is put back"))
            << c.What;
        EXPECT_EQ(ReadBytes(Name), before) << c.What << ": the file is as it was, not mixed";
        EXPECT_FALSE(File.Damaged) << c.What;

        // The edit goes beside it, with every label past the 300th.
        const EmergencySaveResult saved = EmergencySave(Store, File);
        EXPECT_EQ(saved.Name, Name + ".save") << c.What;
        EXPECT_FALSE(saved.TailLeftOut) << c.What;
        EXPECT_FALSE(saved.DataFileDamaged) << c.What;
        std::string edited = before;
        edited.replace(edited.find("line one of 1\r\n"), 13, "line one of 1, edited longer");
        EXPECT_EQ(ReadBytes(Name + ".save"), edited) << c.What;
        EXPECT_EQ(FilesInDir(),
                  (std::vector<std::string>{"QEVA.DAT", "QEVA.DAT.save", "SECOND.DAT"}))
            << c.What << ": no temporary file is left";
    }
}

// Where the disk goes on failing, the old text cannot be put back either: the failure says the
// file is damaged, and the labels past the 300th, which it no longer holds, come from the copy
// of it set aside before the write.
TEST_F(SaveFailuresTest, AnInPlaceSaveWhoseOldTextCannotBePutBackSaysTheFileIsDamaged) {
    const std::string before = Labels(1, 420);
    Load(before);
    fs::create_hard_link(Name, Dir / "SECOND.DAT");
    Store.Slot(2).LabelCode = "EDITED-CODE-2";
    FailingDisk::Install(Name);
    FailingDisk::Budget = 3000;
    const RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
    Files() = SystemFileCalls();

    EXPECT_EQ(ReportLine(failure.Code, failure.Where), "Runtime error 005 at 0002:0110.");
    EXPECT_THAT(failure.Explanation, HasSubstr("cannot save data file \"" + Name + "\""));
    EXPECT_THAT(failure.Explanation,
                EndsWith("Input/output error; it was written over in place, and its old text "
                         "could not be put back (Input/output error): the data file is damaged"));
    EXPECT_TRUE(File.Damaged);
    EXPECT_NE(ReadBytes(Name), before);

    const EmergencySaveResult saved = EmergencySave(Store, File);
    EXPECT_TRUE(saved.DataFileDamaged);
    EXPECT_FALSE(saved.TailLeftOut);
    ASSERT_EQ(saved.Name, Name + ".save");
    std::string edited = before;
    edited.replace(edited.find("C2\r\n"), 2, "EDITED-CODE-2");
    EXPECT_EQ(ReadBytes(saved.Name), edited) << "every label, the 120 past the 300th too";
}

// A close that fails after a write (as a network file system tells of a write-back it could not
// make) is a failed write: the label added may be nowhere in the file, so the table goes to
// NAME.save.
TEST_F(SaveFailuresTest, AnAddWhoseCloseFailsGoesToTheEmergencySave) {
    Load(Labels(1, 2));
    ASSERT_TRUE(AddSlot(Store));
    Store.Slot(3) = {"ADDED", "K", {"added line", "", "", "", ""}};
    FailingDisk::Install(Name);
    FailingDisk::CloseFails = true;
    const RuntimeError failure = FailureOf([&] { AppendRecordToFile(Store, File); });
    Files() = SystemFileCalls();
    EXPECT_EQ(ReportLine(failure.Code, failure.Where), "Runtime error 005 at 0002:0230.");
    EXPECT_EQ(failure.Explanation, "cannot append to data file \"" + Name +
                                       "\": closing it after the write failed: Input/output error");

    const EmergencySaveResult saved = EmergencySave(Store, File);
    EXPECT_FALSE(saved.NothingToSave);
    ASSERT_EQ(saved.Name, Name + ".save");
    EXPECT_EQ(ReadBytes(saved.Name),
              Labels(1, 2) + Lines({"ADDED", "K", "added line", "", "", "", ""}));
}

// The copy set aside before a write in place goes to TMPDIR: where that cannot take it, nothing
// is written, and the failure names that folder, not the data file's disk.
TEST_F(SaveFailuresTest, AnInPlaceSaveThatCannotSetTheFileAsideNamesTheTemporaryFolder) {
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    const fs::path full = Dir / "full";
    fs::create_directory(full);
    ::setenv("TMPDIR", full.c_str(), 1);
    Load(Labels(1, 3));
    fs::create_hard_link(Name, Dir / "SECOND.DAT");
    Store.Slot(1).LabelCode = "EDITED";
    // A full disk under TMPDIR: no write into it goes through.
    Files().Write = [](int fd, const void* data, size_t size) -> ssize_t {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        if (fs::read_symlink(path).string().find("/full/") != std::string::npos)
            return errno = ENOSPC, -1;
        return ::write(fd, data, size);
    };
    Files().CopyRange = [](int, off_t*, int, off_t*, size_t, unsigned) -> ssize_t {
        return errno = EXDEV, -1;
    };
    const RuntimeError failure = FailureOf([&] { SaveDatabase(Store, File); });
    Files() = SystemFileCalls();
    if (saved)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(ReportLine(failure.Code, failure.Where), "Runtime error 101 at 0002:0170.");
    EXPECT_EQ(failure.Explanation, "cannot save data file \"" + Name +
                                       "\": cannot set the data file as it was aside in the "
                                       "temporary folder \"" +
                                       full.string() + "\": No space left on device");
    EXPECT_EQ(ReadBytes(Name), Labels(1, 3));
    EXPECT_TRUE(fs::is_empty(full));
}

// A file system that makes no file without a name (O_TMPFILE): the new file of a save, the copy
// set aside before a write in place and an emergency save each go through a file of a name of its
// own, which is gone once the save is done.
TEST_F(SaveFailuresTest, WhereNoFileCanBeMadeWithoutANameANamedOneServes) {
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    const fs::path temporary = Dir / "temporary";
    fs::create_directory(temporary);
    ::setenv("TMPDIR", temporary.c_str(), 1);
    static int unnamed;
    unnamed = 0;
    Files().Open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) return ++unnamed, errno = EOPNOTSUPP, -1;
        return ::open(path, flags, mode);
    };
    auto codedFirst = [](const std::string& code) { return code + Labels(1, 305).substr(2); };
    Load(Labels(1, 305));
    Store.Slot(1).LabelCode = "RENAMED";
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(Name), codedFirst("RENAMED"));

    fs::create_hard_link(Name, Dir / "SECOND.DAT");
    Store.Slot(1).LabelCode = "IN-PLACE";
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(Dir / "SECOND.DAT"), codedFirst("IN-PLACE"));

    Store.Slot(1).LabelCode = "SAVED";
    EXPECT_EQ(EmergencySave(Store, File).Name, Name + ".save");
    Files() = SystemFileCalls();
    if (saved)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(unnamed, 3) << "each was tried without a name first";
    EXPECT_EQ(FilesInDir(),
              (std::vector<std::string>{"QEVA.DAT", "QEVA.DAT.save", "SECOND.DAT", "temporary"}));
    EXPECT_TRUE(fs::is_empty(temporary));
}

}  // namespace
}  // namespace labeldesk
