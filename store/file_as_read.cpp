/*
 * Tells whether a file still holds the bytes the program last read or wrote, with the cheapest
 * test first: device and inode, then size and time, and a hash of the bytes only where those
 * differ. FileAsItIs and FileAsWritten take the record that LookAtFile later compares the file
 * with. Both hashing paths go through HashOfStart, which can be ended by a break request between
 * chunks. A look or read that fails comes out as a change, not as a match.
 */
#include "store/file_as_read.h"

#include <algorithm>

#include "store/content_hash.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// How much of the file is hashed at a time; the file is never held whole.
constexpr std::size_t ChunkSize = 64 * 1024;

bool SameTime(const timespec& one, const timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// The hash of a file's first `size` bytes; `shorter` when it holds fewer. 0 or the errno.
int HashOfStart(int fd, off_t size, std::uint64_t& hash, bool& shorter) {
    ContentHash running;
    std::string chunk;
    shorter = false;
    // Moves on by the bytes really read: 150000 bytes are asked for as 65536, 65536 and 18928.
    for (off_t at = 0; at < size; at += static_cast<off_t>(chunk.size())) {
        EndIfBreakRequested();
        if (int error = ReadChunkAt(fd, at, std::min<off_t>(size - at, ChunkSize), chunk))
            return error;
        // An empty chunk is the file's end. Without this return `at` would stand still and the
        // loop never end. `hash` stays unset, so callers test `shorter` first.
        if (chunk.empty()) {
            shorter = true;
            return 0;
        }
        running.Add(chunk);
    }
    hash = running.Value();
    return 0;
}

}  // namespace

const char* ChangeInWords(FileChange change) {
    switch (change) {
        case FileChange::None:
            return "is as it was read";
        case FileChange::Grew:
            return "grew";
        case FileChange::Shrank:
            return "was cut shorter";
        case FileChange::Rewritten:
            return "was rewritten";
        case FileChange::Replaced:
            return "was replaced by another file";
        case FileChange::Gone:
            return "was removed";
        case FileChange::NotAFile:
            return "was replaced by something that is not a regular file";
    }
    return "changed";
}

bool SameSizeAndTime(const struct stat& now, const FileAsRead& asRead) {
    return now.st_size == asRead.Size && SameTime(now.st_mtim, asRead.Modified);
}

bool StartsWithBytesRead(int fd, const FileAsRead& asRead) {
    // A record without a hash matches no bytes, so in LookAtFile even a file that only grew counts
    // as Rewritten.
    if (!asRead.Hashed) return false;
    std::uint64_t hash = 0;
    bool shorter = false;
    return HashOfStart(fd, asRead.Size, hash, shorter) == 0 && !shorter && hash == asRead.Hash;
}

FileChange LookAtFile(const std::string& name, const FileAsRead& asRead, int opened,
                      struct stat& named) {
    if (Files().StatPath(name.c_str(), &named) != 0) return FileChange::Gone;
    if (!S_ISREG(named.st_mode)) return FileChange::NotAFile;
    if (named.st_dev != asRead.Device || named.st_ino != asRead.Inode || opened < 0)
        return FileChange::Replaced;
    if (SameSizeAndTime(named, asRead)) return FileChange::None;
    if (named.st_size < asRead.Size) return FileChange::Shrank;
    // The name and the open file are one file: its bytes are read through the descriptor.
    if (!StartsWithBytesRead(opened, asRead)) return FileChange::Rewritten;
    // With 700 bytes recorded and those 700 unchanged, 800 bytes now is Grew, and 700 with a new
    // time is None.
    return named.st_size > asRead.Size ? FileChange::Grew : FileChange::None;
}

FileAsRead FileAsItIs(int fd) {
    struct stat info {};
    std::uint64_t hash = 0;
    bool shorter = false;
    // The size is taken before the hash, so bytes added in between are in neither.
    if (Files().Stat(fd, &info) != 0 || HashOfStart(fd, info.st_size, hash, shorter) != 0 ||
        shorter)
        return {};
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, hash};
}

FileAsRead FileAsWritten(int fd) {
    struct stat info {};
    if (Files().Stat(fd, &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, 0, false};
}

}  // namespace labeldesk
