#include "system/file_calls.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace labeldesk {

namespace {

// The program's signal handlers do not restart interrupted calls, so that a wait wakes at once;
// a call on the data file is simply made again.
template <typename Call>
auto Restarted(Call call) {
    for (;;) {
        auto result = call();
        if (!(result < 0 && errno == EINTR)) return result;
    }
}

int SystemOpen(const char* path, int flags, mode_t mode) {
    return Restarted([&] { return ::open(path, flags, mode); });
}
int SystemTruncate(int fd, off_t length) {
    return Restarted([&] { return ::ftruncate(fd, length); });
}
int SystemSync(int fd) {
    return Restarted([&] { return ::fsync(fd); });
}
// On Linux the descriptor is gone even when close is interrupted: it must not be closed again.
int SystemClose(int fd) { return ::close(fd) != 0 && errno != EINTR ? -1 : 0; }
int SystemRename(const char* from, const char* to) {
    return Restarted([&] { return std::rename(from, to); });
}

const FileCalls TheSystemCalls{SystemOpen, ::read,      ::write, ::lseek,      SystemTruncate,
                               SystemSync, SystemClose, ::fstat, SystemRename, ::unlink};
FileCalls CallsInUse = TheSystemCalls;

}  // namespace

FileCalls& Files() { return CallsInUse; }
const FileCalls& SystemFileCalls() { return TheSystemCalls; }

}  // namespace labeldesk
