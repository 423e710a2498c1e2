// The data file as the program last read or wrote it, and how it differs now: another program
// (a shell, an editor, a sync tool) takes no lock, so the file is looked at again before anything
// is written over it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace labeldesk {

// Which file it was, how long, when it was last modified, and a hash of all its bytes.
struct FileAsRead {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    std::uint64_t Hash = 0;
    // False for a file the program wrote whole and did not read back: its bytes are known to be
    // the program's own only while its size and time are as written.
    bool Hashed = true;
};

// How the file under a name differs from the file as read.
enum class FileChange {
    None,       // it is the file as read, byte for byte
    Grew,       // text was added at its end; what was read is still there
    Shrank,     // it is shorter than it was
    Rewritten,  // its bytes are not those read
    Replaced,   // the name names another file now
    Gone,       // the name names nothing
    NotAFile,   // the name names a pipe, a device or a directory
};

// A change in words, after the file's name: "was cut shorter".
const char* ChangeInWords(FileChange change);

// Whether a look at a file finds the size and modification time it had as read.
bool SameSizeAndTime(const struct stat& now, const FileAsRead& asRead);
// Whether the open file `fd` still starts with the bytes it held as read.
bool StartsWithBytesRead(int fd, const FileAsRead& asRead);
// What the file `name` names is now, `opened` being the file as read, open: its name, its size and
// time, and only where these changed, its bytes. `named` is what a look at the name found.
FileChange LookAtFile(const std::string& name, const FileAsRead& asRead, int opened,
                      struct stat& named);
// The open file as it is now, for after the program's own write. Where it cannot be read, a file
// that every later look finds changed, so that nothing is written over it.
FileAsRead FileAsItIs(int fd);
// The same without reading it: for a file just written whole, whose bytes need no second look
// unless another program changes it.
FileAsRead FileAsWritten(int fd);

}  // namespace labeldesk
