// What the fuzz targets share: a scratch directory for data files, a check that stops the run with
// a message, and a terminal that hands out the fuzzer's bytes as keys.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace labeldesk::fuzz {

// A property the program broke: said on standard error, then abort(), which libFuzzer takes as a
// crash and keeps the input for.
#define FUZZ_CHECK(condition, what)                                                               \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "property broken: %s (%s, %s:%d)\n", what, #condition, __FILE__, \
                         __LINE__);                                                               \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// One directory for this process, made at its first use (in TMPDIR, else in a memory file system,
// since each save syncs the file) and removed when the process ends; every run reuses it.
inline const std::filesystem::path& ScratchDirectory() {
    static const std::filesystem::path directory = [] {
        const char* base = std::getenv("TMPDIR");
        if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/labeldesk-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::filesystem::path made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return made;
    }();
    return directory;
}

// The scratch directory emptied, and the path of a data file in it.
inline std::string FreshDataFile() {
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDirectory()))
        std::filesystem::remove_all(entry.path());
    return (ScratchDirectory() / "QEVA.DAT").string();
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, "the scratch file can be made");
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(wrote > 0, "the scratch file can be written");
        done += static_cast<std::size_t>(wrote);
    }
    close(fd);
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

// The fuzzer's bytes as keys: a 0 byte and the byte after it are a key without a character (as
// the console reads them, 0 and then the extended code); any other byte is the key of its code
// page 437 glyph.
inline std::vector<KeyEvent> KeysOf(std::string_view bytes) {
    std::vector<KeyEvent> keys;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte == 0 && at + 1 < bytes.size())
            keys.push_back(ExtKey(static_cast<std::uint8_t>(bytes[++at])));
        else
            keys.push_back(CharKey(byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte)));
    }
    return keys;
}

// Hands out the keys in turn; once they run out, the keys of `afterwards` over and over. Past
// `limit` keys after the end it throws OutOfKeys, so that a run that cannot be ended is found.
class KeyFeed : public TerminalPort {
  public:
    struct OutOfKeys {};

    KeyFeed(std::vector<KeyEvent> keys, std::vector<KeyEvent> afterwards, long limit)
        : Keys(std::move(keys)), Afterwards(std::move(afterwards)), Limit(limit) {}

    KeyEvent WaitKey(const ScreenModel&) override {
        if (Next < Keys.size()) return Keys[Next++];
        if (Extra >= Limit || Afterwards.empty()) throw OutOfKeys{};
        return Afterwards[static_cast<std::size_t>(Extra++) % Afterwards.size()];
    }
    void Wait(const ScreenModel&, int) override {}

    bool RanOut() const { return Next >= Keys.size(); }
    long ExtraKeys() const { return Extra; }

  private:
    std::vector<KeyEvent> Keys;
    std::vector<KeyEvent> Afterwards;
    long Limit;
    std::size_t Next = 0;
    long Extra = 0;
};

}  // namespace labeldesk::fuzz
