// Replacing a file's text: which way it is replaced, and that a failure at any step of the seam
// leaves the old text whole and nothing beside it.
#include "system/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "file_bytes.h"
#include "support/test_folder.h"
#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

ino_t InodeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

class ReplaceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Path = Dir / "LABELS.DAT";
        std::ofstream(Path, std::ios::binary) << Old;
        ::chmod(Path.c_str(), 0640);
    }
    void TearDown() override { Files() = SystemFileCalls(); }
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
    }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    fs::path Path;
    const std::string Old = "old text\r\n";
    const std::string New = "the new, longer text\r\n";
};

TEST_F(ReplaceFileTest, ANewFileTakesThePlaceOfTheOldWithItsPermissions) {
    const ino_t before = InodeOf(Path);
    EXPECT_FALSE(ReplaceFile(Path, TextOf(New)));
    EXPECT_EQ(ReadBytes(Path), New);
    EXPECT_NE(InodeOf(Path), before) << "replaced by a new file, not written over";
    EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesInDir(), 1u);
}

// Where the new file could not be made to belong to the old file's owner, or to have its
// permissions, the old file is written over in place: same file, new text, nothing beside it.
TEST_F(ReplaceFileTest, WritesInPlaceWhereTheNewFileCannotKeepOwnerOrPermissions) {
    struct Case {
        const char* What;
        void (*Inject)();
    };
    const Case cases[] = {
        {"owner",
         [] { Files().ChangeOwner = [](int, uid_t, gid_t) { return errno = EPERM, -1; }; }},
        {"permissions", [] { Files().ChangeMode = [](int, mode_t) { return errno = EPERM, -1; }; }},
    };
    for (const Case& c : cases) {
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << Old;
        const ino_t before = InodeOf(Path);
        c.Inject();
        EXPECT_FALSE(ReplaceFile(Path, TextOf(New))) << c.What;
        Files() = SystemFileCalls();
        EXPECT_EQ(ReadBytes(Path), New) << c.What;
        EXPECT_EQ(InodeOf(Path), before) << c.What << ": written in place";
        EXPECT_EQ(FilesInDir(), 1u) << c.What << ": the new file is removed";
    }
}

TEST_F(ReplaceFileTest, AFailedStepLeavesTheOldTextWholeAndNothingBesideIt) {
    struct Case {
        const char* What;
        void (*Inject)();
        ReplaceStep Step;
        int Error;
    };
    const Case cases[] = {
        {"new file refused",
         [] { Files().Open = [](const char*, int, mode_t) { return errno = EROFS, -1; }; },
         ReplaceStep::Create, EROFS},
        {"disk full",
         [] {
             Files().Write = [](int, const void*, size_t) -> ssize_t { return errno = ENOSPC, -1; };
         },
         ReplaceStep::Write, ENOSPC},
        {"sync", [] { Files().Sync = [](int) { return errno = EIO, -1; }; }, ReplaceStep::Sync,
         EIO},
        {"close", [] { Files().Close = [](int fd) { return ::close(fd), errno = EIO, -1; }; },
         ReplaceStep::Close, EIO},
        {"rename",
         [] { Files().Rename = [](const char*, const char*) { return errno = EXDEV, -1; }; },
         ReplaceStep::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        c.Inject();
        std::optional<ReplaceFailure> failure = ReplaceFile(Path, TextOf(New));
        Files() = SystemFileCalls();
        ASSERT_TRUE(failure) << c.What;
        EXPECT_EQ(failure->Step, c.Step) << c.What;
        EXPECT_EQ(failure->Error, c.Error) << c.What;
        EXPECT_EQ(ReadBytes(Path), Old) << c.What;
        EXPECT_EQ(FilesInDir(), 1u) << c.What;
    }
}

// Written in place (here: a file with a second name), a full disk is found when the room is
// taken, before a byte of the old text is written over.
TEST_F(ReplaceFileTest, InPlaceTheRoomIsTakenBeforeTheOldTextIsTouched) {
    fs::create_hard_link(Path, Dir / "SECOND.DAT");
    Files().Allocate = [](int, off_t, off_t) { return errno = ENOSPC, -1; };
    std::optional<ReplaceFailure> failure = ReplaceFile(Path, TextOf(New));
    Files() = SystemFileCalls();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Step, ReplaceStep::Write);
    EXPECT_EQ(ReadBytes(Path), Old);

    // A file system that cannot take room ahead is written all the same.
    Files().Allocate = [](int, off_t, off_t) { return errno = EOPNOTSUPP, -1; };
    EXPECT_FALSE(ReplaceFile(Path, TextOf(New)));
    Files() = SystemFileCalls();
    EXPECT_EQ(ReadBytes(Dir / "SECOND.DAT"), New);
}

// A signal that interrupts a call on the file does not fail the save: the call is made again.
TEST_F(ReplaceFileTest, InterruptedCallsAreMadeAgain) {
    static int interruptions;
    interruptions = 0;
    Files().Write = [](int fd, const void* data, size_t size) -> ssize_t {
        if (interruptions++ < 2) return errno = EINTR, -1;
        return ::write(fd, data, size < 5 ? size : 5);  // and a few bytes at a time
    };
    Files().Sync = [](int fd) { return interruptions++ < 4 ? (errno = EINTR, -1) : ::fsync(fd); };
    EXPECT_FALSE(ReplaceFile(Path, TextOf(New)));
    Files() = SystemFileCalls();
    EXPECT_EQ(ReadBytes(Path), New);
}

}  // namespace
}  // namespace labeldesk
