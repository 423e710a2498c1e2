// The seam between the program and the system's file calls. Every call on the data file and the
// printer device goes through it, so a test can put a failing call in for a while and see that a
// failure at any step leaves the file whole. The calls are the system's own, one for one: -1 and
// errno on failure, no retrying (that is done once, in system/files.h).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace labeldesk {

struct FileCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    ssize_t (*Read)(int fd, void* buffer, size_t size);
    ssize_t (*ReadAt)(int fd, void* buffer, size_t size, off_t offset);
    ssize_t (*Write)(int fd, const void* buffer, size_t size);
    // Copies bytes from one file to another within the kernel (copy_file_range).
    ssize_t (*CopyRange)(int from, off_t* fromOffset, int to, off_t* toOffset, size_t size,
                         unsigned flags);
    off_t (*Seek)(int fd, off_t offset, int whence);
    int (*Truncate)(int fd, off_t length);
    // Takes room on the disk for the file's first `length` bytes (posix_fallocate).
    int (*Allocate)(int fd, off_t offset, off_t length);
    int (*Sync)(int fd);
    int (*Close)(int fd);
    int (*Stat)(int fd, struct stat* info);
    int (*StatPath)(const char* path, struct stat* info);
    int (*LinkStat)(const char* path, struct stat* info);
    char* (*RealPath)(const char* path, char* resolved);
    ssize_t (*ReadLink)(const char* path, char* buffer, size_t size);
    int (*ChangeOwner)(int fd, uid_t owner, gid_t group);
    int (*ChangeMode)(int fd, mode_t mode);
    int (*SetStatusFlags)(int fd, int flags);
    int (*Rename)(const char* from, const char* to);
    // Renames only where `to` does not exist yet (renameat2 with RENAME_NOREPLACE).
    int (*RenameNoReplace)(const char* from, const char* to);
    int (*Link)(const char* from, const char* to);
    // Gives an open file, one made without a name (O_TMPFILE) too, the name `to`, which must not
    // be taken (linkat through /proc/self/fd).
    int (*LinkOpenFile)(int fd, const char* to);
    // Makes and opens a new file from a pattern ending in XXXXXX (mkostemp, close-on-exec).
    int (*MakeTemporary)(char* pattern);
    // flock: an advisory lock on the open file, released when its last descriptor closes.
    int (*Lock)(int fd, int operation);
    int (*Poll)(struct pollfd* fds, nfds_t count, int milliseconds);
    int (*Unlink)(const char* path);
    int (*MakeDirectory)(const char* path, mode_t mode);
};

// The calls in use: the system's own unless a test has replaced some.
FileCalls& Files();
const FileCalls& SystemFileCalls();

}  // namespace labeldesk
