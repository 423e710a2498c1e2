/*
 * Wraps the calls reached through Files() into whole operations on files: open, read, write, copy,
 * lock, name. Most functions return 0 or an errno value and hand their result back through a
 * reference. Interrupted calls are mostly repeated by Retried, which first looks for a requested
 * break, and a FileDescriptor owns each file opened here, so that it is closed however the caller
 * leaves. Partial reads and writes are carried on in loops.
 */
#include "system/files.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "system/file_calls.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// The program's signal handlers do not restart interrupted calls, so that a wait wakes at once;
// a file call is made again, here, unless the signal was one that ends the program.
template <typename Call>
auto Retried(Call call) {
    for (;;) {
        auto result = call();
        // Nothing runs between the failed call and this return, so callers can still read its
        // errno.
        if (!(result < 0 && errno == EINTR)) return result;
        EndIfBreakRequested();
    }
}

int ErrorOf(int result) { return result < 0 ? errno : 0; }

}  // namespace

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Moving a descriptor onto itself must not close it. The result of closing the old file is
    // dropped here, so a caller who needs it calls Close first.
    if (this != &other) {
        Close();
        Fd = other.Fd;
        other.Fd = -1;
    }
    return *this;
}

int FileDescriptor::Close() {
    if (Fd < 0) return 0;
    int fd = Fd;
    // Cleared before the call, so that a second Close or the destructor does nothing. Linux frees
    // the number even when close is interrupted, and closing it again could hit another file that
    // has since got it; EINTR therefore counts as closed.
    Fd = -1;
    return Files().Close(fd) != 0 && errno != EINTR ? errno : 0;
}

int OpenFile(const std::string& path, int flags, mode_t mode, FileDescriptor& file) {
    int fd = Retried([&] { return Files().Open(path.c_str(), flags, mode); });
    if (fd < 0) return errno;
    // Closes the file that was held before; a failed open leaves that one as it was.
    file = FileDescriptor(fd);
    return 0;
}

int ReadAll(int fd, std::string& bytes) {
    char buffer[8192];
    for (;;) {
        ssize_t got = Retried([&] { return Files().Read(fd, buffer, sizeof buffer); });
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

int ReadWholeInput(int fd, std::string& bytes, std::size_t most) {
    char buffer[64 * 1024];
    for (;;) {
        // Looked at before every read, as an input that keeps delivering never gives the EINTR on
        // which Retried looks.
        EndIfBreakRequested();
        const ssize_t got = Files().Read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        // Tested before appending, so the text never grows past the limit here. What the string
        // held at the call counts too.
        if (bytes.size() + static_cast<std::size_t>(got) > most) return EFBIG;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

int ReadUpTo(int fd, std::string& bytes, std::size_t most) {
    char buffer[64 * 1024];
    // Counts only the bytes read by this call. With a limit of 100000 it asks for at most 65536
    // bytes and then for no more than what is left. EFBIG means the limit was reached before an
    // end was seen, so a file of exactly that length gives it too; the bytes read are kept.
    for (std::size_t read = 0; read < most;) {
        const std::size_t step = std::min(sizeof buffer, most - read);
        ssize_t got = Retried([&] { return Files().Read(fd, buffer, step); });
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
        read += static_cast<std::size_t>(got);
    }
    return EFBIG;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = Retried([&] { return Files().Write(fd, bytes.data(), bytes.size()); });
        if (written < 0) return errno;
        // A write that takes nothing and reports no error would keep this loop going forever.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int WriteAllPatiently(int fd, std::string_view bytes, int stallMilliseconds,
                      const std::function<bool()>& cancelled) {
    using Clock = std::chrono::steady_clock;
    // How often the break flag and the user's cancel are looked at while the printer waits.
    constexpr int LookMilliseconds = 100;
    // Restarted whenever bytes are taken, so the limit is on a stall and not on the whole output.
    Clock::time_point progress = Clock::now();
    while (!bytes.empty()) {
        ssize_t written = Retried([&] { return Files().Write(fd, bytes.data(), bytes.size()); });
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            progress = Clock::now();
            continue;
        }
        if (written == 0) return EIO;
        // Only a non-blocking descriptor gets past here to the cancel and the time limit; on a
        // blocking one the write itself waits.
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        EndIfBreakRequested();
        if (cancelled && cancelled()) return ECANCELED;
        if (Clock::now() - progress >= std::chrono::milliseconds(stallMilliseconds))
            return ETIMEDOUT;
        pollfd ready{fd, POLLOUT, 0};
        // The result is not needed: the next write shows whether there is room. With a limit of
        // 250 ms the stall is noticed at about 300, the first look past it.
        Files().Poll(&ready, 1, LookMilliseconds);
    }
    return 0;
}

int ReadChunkAt(int fd, off_t offset, std::size_t size, std::string& chunk) {
    chunk.resize(size);
    ssize_t got = Retried([&] { return Files().ReadAt(fd, chunk.data(), size, offset); });
    // An empty chunk with result 0 means the file ends at or before the offset. The read does not
    // move the descriptor's own position.
    chunk.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got < 0 ? errno : 0;
}

int CopyFileBytes(int source, off_t offset, off_t size, int target) {
    // The kernel is asked for a part at a time, so that no one call holds the program long.
    constexpr off_t KernelStep = off_t{16} << 20;
    constexpr std::size_t BufferStep = 64 * 1024;
    const off_t end = offset + size;
    bool inKernel = true;
    std::string chunk;
    while (offset < end) {
        if (inKernel) {
            // The kernel advances this copy, while offset moves only by what was copied. The
            // target is written at its own position, as WriteAll does, so the buffer can take over
            // midway.
            off_t from = offset;
            const auto step = static_cast<std::size_t>(std::min(end - offset, KernelStep));
            ssize_t copied =
                Retried([&] { return Files().CopyRange(source, &from, target, nullptr, step, 0); });
            if (copied > 0) {
                offset += copied;
                continue;
            }
            // The source ended before the asked size was copied.
            if (copied == 0) return EIO;
            // Files the kernel cannot copy between (other file systems, or one without the
            // call) are copied through a buffer, from where the kernel stopped.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                return errno;
            inKernel = false;
        }
        if (int error = ReadChunkAt(
                source, offset, static_cast<std::size_t>(std::min<off_t>(end - offset, BufferStep)),
                chunk))
            return error;
        if (chunk.empty()) return EIO;
        if (int error = WriteAll(target, chunk)) return error;
        offset += static_cast<off_t>(chunk.size());
    }
    return 0;
}

int SeekTo(int fd, off_t offset) { return Files().Seek(fd, offset, SEEK_SET) < 0 ? errno : 0; }

int TruncateFile(int fd, off_t length) {
    return ErrorOf(Retried([&] { return Files().Truncate(fd, length); }));
}

int SyncFile(int fd) {
    return ErrorOf(Retried([&] { return Files().Sync(fd); }));
}

int RenameFile(const std::string& from, const std::string& to) {
    return ErrorOf(Retried([&] { return Files().Rename(from.c_str(), to.c_str()); }));
}

int RemoveFile(const std::string& path) { return ErrorOf(Files().Unlink(path.c_str())); }

bool FileExists(const std::string& path) {
    struct stat info;
    return Files().StatPath(path.c_str(), &info) == 0;
}

int MakeTemporaryFile(const std::string& directory, FileDescriptor& file, std::string& path,
                      const std::string& start) {
    std::string pattern = directory + start + "XXXXXX";
    int fd = Retried([&] { return Files().MakeTemporary(pattern.data()); });
    if (fd < 0) return errno;
    file = FileDescriptor(fd);
    // The call has put the chosen name in place of the X's.
    path = pattern;
    return 0;
}

int MakeUnnamedFile(const std::string& directory, FileDescriptor& file) {
    // Such a file vanishes when closed unless NameOpenFile has given it a name.
    return OpenFile(directory.empty() ? "." : directory, O_RDWR | O_TMPFILE | O_CLOEXEC, 0600,
                    file);
}

int NameOpenFile(int fd, const std::string& name) {
    return ErrorOf(Retried([&] { return Files().LinkOpenFile(fd, name.c_str()); }));
}

std::string TemporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    return variable && *variable ? variable : "/tmp";
}

int MakeFolders(const std::string& root, const std::string& below, mode_t mode) {
    struct stat info;
    // The root must already be a directory; only the folders below it are made. For "a/b" that is
    // first "a/", then "a/b/", and one that already exists is passed over.
    if (Files().StatPath(root.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    std::string path = root.empty() || root.back() == '/' ? root : root + "/";
    for (std::size_t at = 0; at < below.size();) {
        std::size_t slash = below.find('/', at);
        if (slash == std::string::npos) slash = below.size();
        path += below.substr(at, slash - at) + "/";
        at = slash + 1;
        if (Files().MakeDirectory(path.c_str(), mode) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

int NamesInDirectory(const std::string& directory, std::vector<std::string>& names) {
    DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!folder) return errno;
    while (const dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
    ::closedir(folder);
    // The names are added to those already in the list, "." and ".." among them.
    return 0;
}

std::size_t NameLimitOf(const std::string& directory) {
    const long limit = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    // No limit and a failed call both give -1, and NAME_MAX stands in.
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

void RaiseFileSizeLimit() {
    rlimit limit{};
    // The soft limit may be raised as far as the hard one without privilege.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
}

mode_t NewFileMode() {
    // The umask can only be read by setting it; it is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

int LockFile(int fd) {
    // LOCK_NB returns at once with EWOULDBLOCK when the lock is held elsewhere.
    return ErrorOf(Retried([&] { return Files().Lock(fd, LOCK_EX | LOCK_NB); }));
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // The slash is kept so that a name can be put straight behind: "a/b.dat" gives "a/", and
    // "b.dat" gives "".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = Files().ReadLink("/proc/self/exe", path, sizeof path);
    // A path as long as the buffer may have been cut.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "";
    // readlink writes no end mark, so the length is passed on.
    return DirectoryOf(std::string(path, static_cast<std::size_t>(length)));
}

}  // namespace labeldesk
