/*
 * Holds two tables of function pointers: a constant one with the system's calls, and a changeable
 * copy that Files() hands out by reference. Most entries point straight at the system's function;
 * a small wrapper stands where arguments are fixed or the call has another shape, as with the
 * variadic open and fcntl.
 */
#include "system/file_calls.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace labeldesk {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// posix_fallocate gives its error as the result; the seam gives it as every other call does.
int SystemAllocate(int fd, off_t offset, off_t length) {
    int error = ::posix_fallocate(fd, offset, length);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

int SystemSetStatusFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }

int SystemRename(const char* from, const char* to) { return std::rename(from, to); }

int SystemRenameNoReplace(const char* from, const char* to) {
    // The kernel tests for the name and renames in one step, so no other program can take the name
    // in between; a taken name gives EEXIST.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int SystemMakeTemporary(char* pattern) { return ::mkostemp(pattern, O_CLOEXEC); }

// Without the capability that linkat's AT_EMPTY_PATH asks for, the file is reached by its link in
// /proc, as linkat(2) shows.
int SystemLinkOpenFile(int fd, const char* to) {
    // The prefix takes 14 characters and an int at most 11, so 26 bytes with the end mark fit.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // Without AT_SYMLINK_FOLLOW the link in /proc itself would be linked, not the open file.
    return ::linkat(AT_FDCWD, path, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

const FileCalls TheSystemCalls{
    .Open = SystemOpen,
    .Read = ::read,
    .ReadAt = ::pread,
    .Write = ::write,
    .CopyRange = ::copy_file_range,
    .Seek = ::lseek,
    .Truncate = ::ftruncate,
    .Allocate = SystemAllocate,
    .Sync = ::fsync,
    .Close = ::close,
    .Stat = ::fstat,
    .StatPath = ::stat,
    .LinkStat = ::lstat,
    .RealPath = ::realpath,
    .ReadLink = ::readlink,
    .ChangeOwner = ::fchown,
    .ChangeMode = ::fchmod,
    .SetStatusFlags = SystemSetStatusFlags,
    .Rename = SystemRename,
    .RenameNoReplace = SystemRenameNoReplace,
    .Link = ::link,
    .LinkOpenFile = SystemLinkOpenFile,
    .MakeTemporary = SystemMakeTemporary,
    .Lock = ::flock,
    .Poll = ::poll,
    .Unlink = ::unlink,
    .MakeDirectory = ::mkdir,
};
// A copy, so that replacing an entry leaves TheSystemCalls to restore it from.
FileCalls CallsInUse = TheSystemCalls;

}  // namespace

FileCalls& Files() { return CallsInUse; }
const FileCalls& SystemFileCalls() { return TheSystemCalls; }

}  // namespace labeldesk
