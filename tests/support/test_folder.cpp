/*
 * Gives a test a folder that lives as long as its TempDir object, and moves whole files in and out
 * through plain system calls, repeating short or interrupted ones. A failed read gives nothing,
 * while a failed write throws.
 */
#include "support/test_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace labeldesk {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "labeldesk-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself with the name it made, so `pattern` is the
    // real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
    Dir = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            ::close(fd);
            // Bytes read before an error are dropped, so a partial file is not taken for a whole
            // one; an empty file gives an empty string.
            if (n < 0) return std::nullopt;
            return bytes;
        }
    }
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool whole = fd >= 0;
    while (whole && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        whole = n > 0;
        if (whole) bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (fd >= 0 && ::close(fd) != 0) whole = false;
    if (!whole) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace labeldesk
