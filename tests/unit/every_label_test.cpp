// Every label of a data file, read without its lock by the programs beside the form.
#include "store/every_label.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_folder.h"
#include "system/files.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

// One label as the file stores it: seven lines ended by CR LF, namely the code, the key and five
// text lines, of which the second to fourth are empty. Neither argument is checked, which lets the
// tests build labels with a field that is too long.
std::string LabelText(const std::string& code, const std::string& key = "K") {
    return code + "\r\n" + key + "\r\nline 1\r\n\r\n\r\n\r\nline 5\r\n";
}

class EveryLabelTest : public ::testing::Test {
  protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // test reads the file. Writing the same name again replaces the old contents, which the
    // table-driven tests rely on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = Dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // The codes visited, in turn.
    EveryLabelRead Read(const EveryLabelSource& source, std::vector<std::string>& codes) {
        // The code is copied into the vector, so it does not depend on the record after the
        // callback returns.
        return ReadEveryLabel(
            source, [&](const LabelRecord& record) { codes.push_back(record.LabelCode); });
    }

    const TempDir Folder;
    const fs::path Dir = Folder.Path();
};

TEST_F(EveryLabelTest, VisitsTheTableThenTheLabelsPastThe300thInFileOrder) {
    std::string bytes;
    std::vector<std::string> expected;
    // 302 labels put two past the 300th. Each code carries its position, so a label skipped,
    // repeated or visited out of turn shows in the comparison.
    for (int n = 1; n <= 302; ++n) {
        bytes += LabelText("C" + std::to_string(n));
        expected.push_back("C" + std::to_string(n));
    }
    const std::string name = Write("QEVA.DAT", bytes);
    std::vector<std::string> codes;
    const EveryLabelRead read = Read({name}, codes);
    EXPECT_EQ(read.Failure, "");
    EXPECT_FALSE(read.LeftOut);
    EXPECT_EQ(codes, expected);
    // Nothing is written: no backup, no file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

// A labeldesk running on the file holds its lock: the reader neither waits for it nor takes it.
TEST_F(EveryLabelTest, ReadsAFileAnotherHoldsTheLockOf) {
    const std::string name = Write("QEVA.DAT", LabelText("C1") + LabelText("C2"));
    // Stays in scope to the end of the test, so the lock is held during the read and still held
    // when it is tried again below.
    FileDescriptor held;
    ASSERT_EQ(OpenFile(name, O_RDONLY, 0, held), 0);
    ASSERT_EQ(LockFile(held.Get()), 0);
    std::vector<std::string> codes;
    EXPECT_EQ(Read({name}, codes).Failure, "");
    EXPECT_EQ(codes, (std::vector<std::string>{"C1", "C2"}));
    // And the lock is still the holder's alone.
    FileDescriptor other;
    // The lock is tried through a separate open of the same file. A refusal shows that the read,
    // which opened and closed the file itself, did not release the holder's lock.
    ASSERT_EQ(OpenFile(name, O_RDONLY, 0, other), 0);
    EXPECT_EQ(LockFile(other.Get()), EWOULDBLOCK);
}

TEST_F(EveryLabelTest, SaysWhereTheFileHoldsTextTheFormDoesNotRead) {
    std::string head;
    // Exactly 300 whole labels, so the bad one added in the last case is the 301st and is met in
    // the part of the file past the table.
    for (int n = 1; n <= 300; ++n) head += LabelText("C" + std::to_string(n));
    const struct {
        const char* What;
        std::string Bytes;
        bool LeftOut;
    } cases[] = {
        {"whole labels", LabelText("C1"), false},
        {"a field too long", LabelText("C1", "A KEY TOO LONG"), true},
        {"text after a Ctrl-Z", LabelText("C1") + "\x1A" + LabelText("C2"), true},
        {"a field too long past the 300th", head + LabelText("C301", "A KEY TOO LONG"), true},
    };
    // Text left out is reported beside the labels and is not a failure: Failure stays empty and at
    // least one code is still visited in each case.
    for (const auto& c : cases) {
        std::vector<std::string> codes;
        const EveryLabelRead read = Read({Write("QEVA.DAT", c.Bytes)}, codes);
        EXPECT_EQ(read.Failure, "") << c.What;
        EXPECT_EQ(read.LeftOut, c.LeftOut) << c.What;
        EXPECT_FALSE(codes.empty()) << c.What;
    }
}

TEST_F(EveryLabelTest, ARefusedFileIsNamedWithWhatFailedAndNothingIsVisited) {
    const std::string folder = (Dir / "folder").string();
    fs::create_directory(folder);
    const std::string pipe = (Dir / "pipe").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (Dir / "NONE.DAT").string();
    const struct {
        // The second member, false when omitted, says that "-" may mean standard input. The two
        // pipe cases differ only in it, and it adds the hint at the end of the message.
        EveryLabelSource Source;
        std::string Failure;
    } cases[] = {
        {{missing}, "cannot open data file \"" + missing + "\": No such file or directory"},
        {{folder}, "cannot use data file \"" + folder + "\": it is not a regular file"},
        // A pipe is not waited on: its writer may never come.
        {{pipe}, "cannot use data file \"" + pipe + "\": it is not a regular file"},
        {{pipe, true},
         "cannot use data file \"" + pipe +
             "\": it is not a regular file (- reads standard input)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> codes;
        // The pipe has no writer, so a plain blocking open for reading would hang the test here.
        const EveryLabelRead read = Read(c.Source, codes);
        EXPECT_EQ(read.Failure, c.Failure);
        EXPECT_TRUE(codes.empty()) << c.Failure;
    }
}

// "-" is standard input only where the program says so; elsewhere it names a file.
TEST_F(EveryLabelTest, ADashIsStandardInputOnlyWhereAsked) {
    // This file is really named "-". It is found by that relative name only because the current
    // folder is changed to Dir below.
    Write("-", LabelText("FROM-FILE"));
    const std::string input = Write("input", LabelText("FROM-INPUT"));
    const fs::path before = fs::current_path();
    fs::current_path(Dir);
    // The current folder and standard input belong to the whole process, so both are saved here
    // and put back before the results are checked.
    const int saved = dup(STDIN_FILENO);
    const int fd = open(input.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Descriptor 0 now refers to the input file by itself, so closing fd leaves it open.
    dup2(fd, STDIN_FILENO);
    close(fd);
    std::vector<std::string> asFile, asInput;
    const EveryLabelRead fromFile = Read({"-"}, asFile);
    const EveryLabelRead fromInput = Read({"-", true}, asInput);
    dup2(saved, STDIN_FILENO);
    close(saved);
    fs::current_path(before);
    EXPECT_EQ(fromFile.Failure, "");
    EXPECT_EQ(asFile, std::vector<std::string>{"FROM-FILE"});
    EXPECT_EQ(fromInput.Failure, "");
    EXPECT_EQ(asInput, std::vector<std::string>{"FROM-INPUT"});
}

// The labels come in the file's encoding, told as the form tells it, LABELDESK_ENCODING too;
// a setting that names no encoding is the failure.
TEST_F(EveryLabelTest, TheLabelsComeInTheFilesEncoding) {
    // Byte 82 cannot begin a UTF-8 character, so "CAF\x82" is code page 437 even when utf-8 is
    // asked for. C3 89 is a valid pair and reads as UTF-8 unless cp437 is set. Plain "CAFE" fits
    // both, so there the setting decides.
    const struct {
        const char* Setting;  // nullptr: unset
        std::string Code;
        TextEncoding Encoding;
        const char* Failure;
    } cases[] = {
        {nullptr, "CAF\x82", TextEncoding::Cp437, ""},
        {nullptr, "CAF\xC3\x89", TextEncoding::Utf8, ""},
        {"cp437", "CAF\xC3\x89", TextEncoding::Cp437, ""},
        {"utf-8", "CAFE", TextEncoding::Utf8, ""},
        {"utf-8", "CAF\x82", TextEncoding::Cp437, ""},
        {"latin1", "CAFE", TextEncoding::Cp437,
         "LABELDESK_ENCODING \"latin1\" is no encoding labeldesk knows: use utf-8 or cp437"},
    };
    for (const auto& c : cases) {
        const std::string name = Write("QEVA.DAT", LabelText(c.Code));
        // Set or cleared before every read, so a value from the environment the tests run in
        // cannot change the unset cases.
        if (c.Setting)
            ::setenv("LABELDESK_ENCODING", c.Setting, 1);
        else
            ::unsetenv("LABELDESK_ENCODING");
        std::vector<std::string> codes;
        const EveryLabelRead read = Read({name}, codes);
        ::unsetenv("LABELDESK_ENCODING");
        EXPECT_EQ(read.Failure, c.Failure) << c.Code;
        // A non-empty Failure ends the case here: the encoding and the codes mean nothing after a
        // refusal, so the Encoding given in the latin1 row is not compared.
        if (*c.Failure) continue;
        EXPECT_EQ(read.Encoding, c.Encoding) << c.Code;
        EXPECT_EQ(codes, std::vector<std::string>{c.Code});
    }
}

}  // namespace
}  // namespace labeldesk
