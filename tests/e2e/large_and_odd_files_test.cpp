// A very large data file loads in little memory and keeps every byte past the labels shown; what
// is not a file at all is refused before the terminal is taken, and /dev/null still serves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "e2e/program_fixture.h"
#include "support/sanitized.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"), or nothing once the process is gone,
// and nothing before the program is started: until then the child is a copy of this process,
// with all of its memory.
std::optional<long> StatusKb(pid_t pid, const std::string& field) {
    const fs::path process = "/proc/" + std::to_string(pid);
    std::error_code error;
    if (fs::read_symlink(process / "exe", error) == fs::read_symlink("/proc/self/exe", error))
        return std::nullopt;
    std::ifstream status(process / "status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
    return std::nullopt;
}

struct Watched {
    int Status = StillRunning;
    long LargestKb = 0;  // of the status field watched
};

// Waits for the program to end, reading a status field of it all the while; a program whose
// field goes above `killAboveKb` (when given) is killed, so that it cannot take the machine.
Watched WaitExitWatching(TerminalSession& session, const std::string& field, milliseconds timeout,
                         long killAboveKb = 0) {
    Watched watched;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (std::optional<long> kb = StatusKb(session.ProcessId(), field))
            watched.LargestKb = std::max(watched.LargestKb, *kb);
        if (killAboveKb > 0 && watched.LargestKb > killAboveKb) {
            session.SendSignal(SIGKILL);
            watched.Status = session.WaitExit();
            return watched;
        }
        watched.Status = session.WaitExit(milliseconds{20});
        if (watched.Status != StillRunning || Clock::now() >= deadline) return watched;
    }
}

// Every label of the large file has the same length; its code is its number.
constexpr std::string_view LargeLabel =
    "N#########\r\nKEY-BIG\r\na label of a large file\r\nline two\r\n\r\n\r\n\r\n";
constexpr std::size_t LargeLabelCount = (200u << 20) / LargeLabel.size();
constexpr std::size_t LabelsPerChunk = 1u << 16;

// Labels `first` to `first + count - 1`.
std::string LargeLabels(std::size_t first, std::size_t count) {
    std::string bytes;
    bytes.reserve(count * LargeLabel.size());
    for (std::size_t number = first; number < first + count; ++number) {
        const std::size_t at = bytes.size();
        bytes += LargeLabel;
        std::size_t rest = number;
        for (std::size_t digit = 9; digit >= 1; --digit, rest /= 10)
            bytes[at + digit] = static_cast<char>('0' + rest % 10);
    }
    return bytes;
}

// The large file's labels, and then `after`.
void WriteLargeFile(const fs::path& path, std::string_view after = "") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t first = 1; first <= LargeLabelCount; first += LabelsPerChunk) {
        const std::string chunk =
            LargeLabels(first, std::min(LabelsPerChunk, LargeLabelCount + 1 - first));
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out.write(after.data(), static_cast<std::streamsize>(after.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Whether the file still holds the large file's labels, byte for byte.
::testing::AssertionResult HoldsLargeFile(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size != LargeLabelCount * LargeLabel.size())
        return ::testing::AssertionFailure()
               << path << " holds " << (error ? 0 : size) << " bytes, not "
               << LargeLabelCount * LargeLabel.size();
    std::ifstream in(path, std::ios::binary);
    std::string got;
    for (std::size_t first = 1; first <= LargeLabelCount; first += LabelsPerChunk) {
        const std::string want =
            LargeLabels(first, std::min(LabelsPerChunk, LargeLabelCount + 1 - first));
        got.resize(want.size());
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        if (!in || got != want) {
            const auto [wrong, right] = std::mismatch(got.begin(), got.end(), want.begin());
            const std::size_t offset = static_cast<std::size_t>(wrong - got.begin());
            return ::testing::AssertionFailure()
                   << "label " << first + offset / LargeLabel.size() << " differs: \""
                   << got.substr(offset / LargeLabel.size() * LargeLabel.size(), LargeLabel.size())
                   << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

struct LargeFile {
    const char* Case;
    const char* After;  // the bytes after the labels
    bool Untouched;     // the quit leaves the file as it is, the same file
};

void PrintTo(const LargeFile& file, std::ostream* out) { *out << file.Case; }

class LargeFileTest : public ProgramTest, public ::testing::WithParamInterface<LargeFile> {};

// Quit leaves a file already in the form it writes alone; one that ends in a Ctrl-Z is written
// anew, all of it, without the Ctrl-Z.
TEST_P(LargeFileTest, LoadsInBoundedMemoryAndKeepsEveryByte) {
    const LargeFile& large = GetParam();
    constexpr milliseconds Patience{60000};
    constexpr long MiB = 1024;  // in kB
    long boundKb = 40 * MiB;
    std::map<std::string, std::string> env;
    if (Sanitized) {
        // The sanitizer's own memory is counted too: the bound is then above what the program
        // takes for the 300 labels it shows, with freed memory handed back at once.
        const char* options = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(options ? options : "") + ":quarantine_size_mb=0";
        WriteFileBytes(Dir / "SHOWN.DAT", LargeLabels(1, 300));
        TerminalSession shown;
        ASSERT_TRUE(StartCopy(shown, {"SHOWN.DAT"}, env));
        ASSERT_TRUE(WaitForLabelIn(shown, "N000000300", "a label of a large file", Patience));
        const std::optional<long> baseline = StatusKb(shown.ProcessId(), "VmHWM");
        ASSERT_TRUE(baseline.has_value());
        ASSERT_TRUE(QuitWithQ(shown));
        boundKb += *baseline;
    }

    WriteLargeFile(DataFile(), large.After);
    struct stat before {};
    ASSERT_EQ(::stat(DataFile().c_str(), &before), 0);
    ASSERT_TRUE(Start({}, env));
    ASSERT_TRUE(WaitForLabelIn(Session, "N000000300", "a label of a large file", Patience));
    const long loadedKb = StatusKb(Session.ProcessId(), "VmHWM").value_or(0);
    ASSERT_GT(loadedKb, 0);

    Session.Type("q");
    const Watched quit = WaitExitWatching(Session, "VmHWM", Patience);
    EXPECT_EQ(quit.Status, 0) << Session.Dump();
    EXPECT_LT(loadedKb, boundKb) << "peak resident memory after the load, in kB";
    EXPECT_LT(quit.LargestKb, boundKb) << "peak resident memory while quitting, in kB";
    EXPECT_TRUE(HoldsLargeFile(DataFile()));
    struct stat after {};
    ASSERT_EQ(::stat(DataFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, large.Untouched);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeFileTest,
                         ::testing::Values(LargeFile{"AsSaved", "", true},
                                           LargeFile{"EndingInCtrlZ", "\x1A", false}),
                         [](const ::testing::TestParamInfo<LargeFile>& test) {
                             return std::string(test.param.Case);
                         });

struct NotAFile {
    const char* Case;
    const char* Name;
    bool MakeFifo;  // in the test's directory
};

void PrintTo(const NotAFile& file, std::ostream* out) { *out << file.Case; }

class NotAFileTest : public ProgramTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotAFileTest, IsRefusedBeforeTerminalIsTaken) {
    const NotAFile& file = GetParam();
    if (file.MakeFifo) {
        ASSERT_EQ(::mkfifo((Dir / file.Name).c_str(), 0666), 0) << "mkfifo " << file.Name;
    }
    const std::set<std::string> before = FileNames(Dir.Path());

    ASSERT_TRUE(Start({file.Name}));
    // Neither a wait for a writer nor an endless read may hold it.
    const Watched ended = WaitExitWatching(Session, "VmRSS", milliseconds{5000}, 512 * 1024);
    EXPECT_EQ(ended.Status, 22) << "resident memory reached " << ended.LargestKb << " kB\n"
                                << Session.Dump();
    EXPECT_EQ(FoldedLineEnds(Session.Output()), "Runtime error 022 at 0002:0008.\r\n");
    const std::string said = std::string("labeldesk: cannot use data file \"") + file.Name +
                             "\": it is not a regular file";
    EXPECT_NE(Session.ErrorOutput().find(said), std::string::npos) << Session.ErrorOutput();
    EXPECT_EQ(FileNames(Dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Files, NotAFileTest,
                         ::testing::Values(NotAFile{"Fifo", "PIPE.DAT", true},
                                           NotAFile{"DevZero", "/dev/zero", false}),
                         [](const ::testing::TestParamInfo<NotAFile>& test) {
                             return std::string(test.param.Case);
                         });

class DevNullTest : public ProgramTest {};

TEST_F(DevNullTest, ServesAsEmptyFile) {
    ASSERT_TRUE(Start({"/dev/null"}));
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_EQ(Session.TextAt(30, 10, 15), std::string(15, '.')) << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 11, 30), std::string(30, '.')) << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{});
}

}  // namespace
}  // namespace labeldesk::e2e
