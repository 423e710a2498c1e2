// The folder the running program is in, where the CUPS module and labeldesk-sheet are looked for.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {
namespace {

class ProgramFolderTest : public ::testing::Test {
  protected:
    void TearDown() override { Files() = SystemFileCalls(); }
};

TEST_F(ProgramFolderTest, IsTheFolderThatHoldsTheRunningProgram) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/') << folder;
    EXPECT_EQ(folder.back(), '/') << folder;
    // The tests run as labeldesk_unit_tests, in the build's tests/ folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "labeldesk_unit_tests")) << folder;
}

TEST_F(ProgramFolderTest, IsTheLinksFolderAndNoneWhereTheLinkCannotBeReadWhole) {
    // /proc not mounted, as in some containers.
    Files().ReadLink = [](const char*, char*, size_t) -> ssize_t { return errno = ENOENT, -1; };
    EXPECT_EQ(ProgramFolder(), "");
    // A link that fills the whole buffer may have been cut: no folder is better than a wrong one.
    Files().ReadLink = [](const char*, char* buffer, size_t size) -> ssize_t {
        std::memset(buffer, 'a', size);
        buffer[0] = '/';
        buffer[size / 2] = '/';
        return static_cast<ssize_t>(size);
    };
    EXPECT_EQ(ProgramFolder(), "");
    Files().ReadLink = [](const char*, char* buffer, size_t size) -> ssize_t {
        const char path[] = "/opt/labeldesk/bin/labeldesk";
        if (size < sizeof path) return errno = ENAMETOOLONG, -1;
        std::memcpy(buffer, path, sizeof path - 1);  // readlink puts no NUL at the end
        buffer[sizeof path - 1] = 'X';
        return static_cast<ssize_t>(sizeof path - 1);
    };
    EXPECT_EQ(ProgramFolder(), "/opt/labeldesk/bin/");
}

}  // namespace
}  // namespace labeldesk
