/*
 * Holds the system's file functions in a constant table and in a changeable copy, which Files()
 * hands out by reference.
 */
#include "platform/file_calls.h"

#include <unistd.h>

#include <cstdio>

namespace labeldesk {

namespace {
// open is variadic, so a function of three fixed arguments takes its place in the table.
int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int SystemRename(const char* from, const char* to) { return std::rename(from, to); }

const FileCalls TheSystemCalls{SystemOpen, ::read,  ::write, ::lseek,  ::ftruncate,
                               ::fsync,    ::close, ::fstat, SystemRename, ::unlink};
FileCalls CallsInUse = TheSystemCalls;
}  // namespace

FileCalls& Files() { return CallsInUse; }
const FileCalls& SystemFileCalls() { return TheSystemCalls; }

}  // namespace labeldesk
