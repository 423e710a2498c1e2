// Replacing a file's whole text so that a failure at any step leaves the old text whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// The step of a replace that failed.
enum class ReplaceStep {
    Create,  // opening the new file, or the file itself (also: the file may not be written)
    Write,
    Sync,
    Close,
    Rename,
};

struct ReplaceFailure {
    ReplaceStep Step;
    int Error;  // errno
};

// Gives the file at `path` the text `text`. The text is written to a new file beside it, synced
// and renamed over it; the new file gets the old one's owner and permissions, and a symbolic link
// is replaced through to its target. Where a new file would not be the same file to its users (a
// device or pipe, a file with other names, a file whose owner cannot be kept, a directory that
// takes no new file) the file is written over in place instead, after taking the room it needs.
// A file the user may not write is not replaced behind its back. On failure the new file is gone
// and the old text is as it was, except where the write in place itself failed.
std::optional<ReplaceFailure> ReplaceFile(const std::string& path, std::string_view text);

}  // namespace labeldesk
