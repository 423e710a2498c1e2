// Replacing a file's whole text so that a failure at any step leaves the old text whole, and
// writing a text under a name that is not taken yet.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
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
    // Written in place: the copy of the file as it was could not be made in the temporary
    // folder (TemporaryFolder()), and nothing was written.
    SetAside,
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
    // A write over the file in place that failed once it had begun: the copy of the file as it
    // was, which has no name, and from which its old text was put back; and the errno where that
    // failed too, so that the file holds part of the new text.
    std::shared_ptr<FileDescriptor> OldText;
    int PutBackError = 0;
};

// A text to be written, given by its size and a way of writing it. Where the writer writes over
// the file itself, `oldText` is a copy of the file as it was, bytes at the same places, to read
// from instead of the file, which the new text runs over as it goes; -1 where it writes a new
// file (or a device, which keeps nothing).
struct NewText {
    std::size_t Size = 0;
    std::function<int(int fd, int oldText)> Write;  // 0 or the errno
};
NewText TextOf(std::string_view text);

// Gives the file at `path` the new text. The text is written to a new file of a short name of its
// own beside it, synced and renamed over it; the new file gets the old one's owner and
// permissions, and a symbolic link is replaced through to its target. Where a new file would not
// be the same file to its users (a device or pipe, a file with other names, a file whose owner
// cannot be kept, a directory that takes no new file) the file is written over in place instead:
// it is first copied whole to a file without a name in the temporary folder (ReplaceStep::SetAside
// where it cannot be), the room the new text needs is taken, and a write, sync or close that fails
// then is undone from the copy. A file the user may not write is not replaced behind its back.
// On failure the new file is gone and the old text is as it was, except where putting it back
// after a write in place failed too (ReplaceFailure::PutBackError).
// The new file has no name until it is whole where the file system can make one so (O_TMPFILE),
// so that a program killed while it writes leaves nothing beside the file.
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
