// The system calls the data file goes through. Tests put failing calls in for a while to see that
// a failure at any step leaves the file whole.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace labeldesk {

struct FileCalls {
    int (*Open)(const char* path, int flags, mode_t mode);
    ssize_t (*Read)(int fd, void* buffer, size_t size);
    ssize_t (*Write)(int fd, const void* buffer, size_t size);
    off_t (*Seek)(int fd, off_t offset, int whence);
    int (*Truncate)(int fd, off_t length);
    int (*Sync)(int fd);
    int (*Close)(int fd);
    int (*Stat)(int fd, struct stat* info);
    int (*Rename)(const char* from, const char* to);
    int (*Unlink)(const char* path);
};

// The calls in use: the system's own unless a test has replaced some.
FileCalls& Files();
const FileCalls& SystemFileCalls();

}  // namespace labeldesk
