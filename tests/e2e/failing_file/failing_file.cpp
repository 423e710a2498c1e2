// Preloaded into the form by the end-to-end tests (LD_PRELOAD): one file's disk failing as a disk
// or a network file system's server fails, where no test can make a real one fail. The file is
// LABELDESK_FAILING_FILE, known by its device and inode as it was when the program started, and
// LABELDESK_FAILING says how it fails:
//   close            a close of a descriptor that may write it fails with EIO (the descriptor
//                    is closed all the same), as NFS tells of a write-back it could not make;
//   write-after:N    writes to it (write, copy_file_range) fail with EIO once N bytes have gone,
//                    and go on failing;
//   write-once-at:N  the write that would take it past N bytes fails with EIO, once.
// Every other file, and every other call, is the system's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Failing { Nothing, Close, WritesAfter, OneWriteAt };

struct FailingFile {
    bool Read = false;
    Failing How = Failing::Nothing;
    dev_t Device = 0;
    ino_t Inode = 0;
    long long Allowed = 0;  // bytes that may still go before a write fails
};

FailingFile& TheFile() {
    static FailingFile file;
    if (file.Read) return file;
    file.Read = true;
    const char* path = std::getenv("LABELDESK_FAILING_FILE");
    const char* how = std::getenv("LABELDESK_FAILING");
    struct stat info {};
    if (!path || !how || ::stat(path, &info) != 0) return file;
    file.Device = info.st_dev;
    file.Inode = info.st_ino;
    if (std::strcmp(how, "close") == 0) {
        file.How = Failing::Close;
    } else if (std::strncmp(how, "write-after:", 12) == 0) {
        file.How = Failing::WritesAfter;
        file.Allowed = std::atoll(how + 12);
    } else if (std::strncmp(how, "write-once-at:", 14) == 0) {
        file.How = Failing::OneWriteAt;
        file.Allowed = std::atoll(how + 14);
    }
    return file;
}

bool IsTheFile(int fd) {
    const FailingFile& file = TheFile();
    struct stat info {};
    return file.How != Failing::Nothing && ::fstat(fd, &info) == 0 && info.st_dev == file.Device &&
           info.st_ino == file.Inode;
}

// How many of `size` bytes may go to `fd`: all of them for another file, -1 for a write that
// fails.
long long Takes(int fd, size_t size) {
    FailingFile& file = TheFile();
    if ((file.How != Failing::WritesAfter && file.How != Failing::OneWriteAt) || !IsTheFile(fd))
        return static_cast<long long>(size);
    if (file.Allowed <= 0) {
        if (file.How == Failing::OneWriteAt) file.How = Failing::Nothing;
        errno = EIO;
        return -1;
    }
    return static_cast<long long>(size) < file.Allowed ? static_cast<long long>(size)
                                                       : file.Allowed;
}

void Took(int fd, long long bytes) {
    FailingFile& file = TheFile();
    if (bytes > 0 && file.Allowed > 0 && IsTheFile(fd)) file.Allowed -= bytes;
}

template <typename Call>
Call Next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    const long long most = Takes(fd, size);
    if (most < 0) return -1;
    const ssize_t written = next(fd, data, static_cast<size_t>(most));
    Took(fd, written);
    return written;
}

ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t size, unsigned flags) {
    static auto next =
        Next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
    const long long most = Takes(out, size);
    if (most < 0) return -1;
    const ssize_t copied = next(in, inAt, out, outAt, static_cast<size_t>(most), flags);
    Took(out, copied);
    return copied;
}

int close(int fd) {
    static auto next = Next<int (*)(int)>("close");
    const bool fails = TheFile().How == Failing::Close &&
                       (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY && IsTheFile(fd);
    const int result = next(fd);
    if (!fails) return result;
    errno = EIO;
    return -1;
}

}  // extern "C"
