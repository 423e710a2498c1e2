// Replacing a file's whole text so that a failure at any step leaves the old text whole, and
// writing a text under a name that is not taken yet.
#pragma once

#include <sys/types.h>

#include <ctime>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "system/files.h"

namespace labeldesk {

// The step of a replace that failed.
enum class ReplaceStep {
    Create,  // opening the new file, or the file itself (also: the file may not be written)
    Write,
    Sync,
    Close,
    Rename,
    Check,  // the file is no longer the one expected (ESTALE), or no regular file (EINVAL)
};

// The file a replace may write over, as the caller last read it. Where the name has come to name
// another file, or this file has changed since, nothing is written over it.
struct ExpectedFile {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
};

struct ReplaceFailure {
    ReplaceStep Step;
    int Error;  // errno
};

// A text to be written, given by its size and a way of writing it. `inPlace` tells the writer
// that it is writing over the file itself, so it must not read from that file as it goes.
struct NewText {
    std::size_t Size = 0;
    std::function<int(int fd, bool inPlace)> Write;  // 0 or the errno
};
NewText TextOf(std::string_view text);

// Gives the file at `path` the new text. The text is written to a new file of a short name of its
// own beside it, synced and renamed over it; the new file gets the old one's owner and
// permissions, and a symbolic link is replaced through to its target. Where a new file would not
// be the same file to its users (a device or pipe, a file with other names, a file whose owner
// cannot be kept, a directory that takes no new file) the file is written over in place instead,
// after taking the room it needs. A file the user may not write is not replaced behind its back.
// On failure the new file is gone and the old text is as it was, except where the write in place
// itself failed.
// With `lock`, which holds the lock on the file, the new file is locked before it takes the old
// one's place and `lock` then holds it, so the file is never without its lock.
// With `expected`, the file is looked at before anything is written and again just before the new
// text takes its place: it must still be that regular file, as it was (ReplaceStep::Check).
// Opening a file to write it never waits (a pipe with no reader is refused, not waited on).
std::optional<ReplaceFailure> ReplaceFile(const std::string& path, const NewText& text,
                                          FileDescriptor* lock = nullptr,
                                          const ExpectedFile* expected = nullptr);

// Writes the text as a new file under the first of `names` that is not taken, through a new file
// renamed to it, so that what stands under that name is always whole; a name that is taken, by a
// symbolic link too, is never written through. The file gets `mode`, or the permissions the
// user's umask gives new files. Gives the name used, or the errno of the failure (EEXIST when
// every name is taken).
struct SavedAs {
    std::string Name;
    int Error = 0;
};
SavedAs SaveUnderNewName(const std::string& directory, const std::function<std::string(int)>& names,
                         int nameCount, const NewText& text,
                         std::optional<mode_t> mode = std::nullopt);
// Writes the text as a new file only its owner may read or write, named `start` and six
// characters that make the name new, so that in a directory all users share (/tmp) no one else's
// file stands in its way or sees the text. What stands under the name is always whole. Gives the
// name used, or the errno of the failure.
SavedAs SaveAsPrivateFile(const std::string& directory, const std::string& start,
                          const NewText& text);

}  // namespace labeldesk
