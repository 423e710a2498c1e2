#include "system/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "system/file_calls.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

using Outcome = std::optional<ReplaceFailure>;

Outcome Failed(ReplaceStep step, int error) { return ReplaceFailure{step, error}; }

// The name the file is really replaced under: a symbolic link is followed to its target.
std::string ReplaceTarget(const std::string& path) {
    struct stat info;
    if (Files().LinkStat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (Files().RealPath(path.c_str(), resolved)) return resolved;
    // A link to a file not there yet: the file is made where the link points.
    std::string target(PATH_MAX, '\0');
    ssize_t length = Files().ReadLink(path.c_str(), target.data(), target.size());
    if (length <= 0) return path;
    target.resize(static_cast<std::size_t>(length));
    if (target[0] != '/') target = DirectoryOf(path) + target;
    return target;
}

// A new file of a name of its own; removed when it goes unless it was given its final name.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile() {
        if (!Path.empty() && !Named) {
            Fd.Close();
            RemoveFile(Path);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Create(const std::string& directory) { return MakeTemporaryFile(directory, Fd, Path); }
    int RenameOver(const std::string& target) {
        int error = RenameFile(Path, target);
        Named = error == 0;
        return error;
    }
    // Gives the file the name unless that is taken: EEXIST then.
    int NameIfFree(const std::string& name) {
        int result = Files().RenameNoReplace(Path.c_str(), name.c_str());
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without that kind of rename: a second name, then the first goes.
            result = Files().Link(Path.c_str(), name.c_str());
            if (result == 0) RemoveFile(Path);
        }
        if (result != 0) return errno;
        Named = true;
        return 0;
    }
    // Writes, syncs and closes; the step that failed, if one did.
    Outcome Fill(const NewText& text) {
        if (int error = text.Write(Fd.Get(), false)) return Failed(ReplaceStep::Write, error);
        if (int error = SyncFile(Fd.Get())) return Failed(ReplaceStep::Sync, error);
        if (int error = Fd.Close()) return Failed(ReplaceStep::Close, error);
        return std::nullopt;
    }

    FileDescriptor Fd;
    std::string Path;

  private:
    bool Named = false;
};

// Best effort: the rename is done either way, and this only makes it last through a power cut.
void SyncDirectoryOf(const std::string& path) {
    std::string directory = DirectoryOf(path);
    FileDescriptor fd;
    if (OpenFile(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd) ==
        0)
        SyncFile(fd.Get());
}

bool SameTime(const timespec& one, const timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// Whether the file `info` describes is the expected one, as it was. 0 or the errno.
int IsExpected(const struct stat& info, const ExpectedFile* expected) {
    if (!expected) return 0;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (info.st_dev != expected->Device || info.st_ino != expected->Inode ||
        info.st_size != expected->Size || !SameTime(info.st_mtim, expected->Modified))
        return ESTALE;
    return 0;
}

// The same for the file a name names now. 0 or the errno.
int NamesExpected(const std::string& target, const ExpectedFile* expected) {
    if (!expected) return 0;
    struct stat info;
    if (Files().StatPath(target.c_str(), &info) != 0) return ESTALE;
    return IsExpected(info, expected);
}

// Opens a file to write it without waiting on it: a pipe with no reader fails at once
// (ENXIO) instead of blocking the program. Once open, it writes as any descriptor does.
int OpenForWriting(const std::string& path, int flags, FileDescriptor& fd) {
    if (int error = OpenFile(path, flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666, fd))
        return error;
    if (Files().SetStatusFlags(fd.Get(), 0) != 0) return errno;
    return 0;
}

// Writes the text over the file itself, as an editor saving in place does.
Outcome WriteInPlace(const std::string& target, const NewText& text,
                     const ExpectedFile* expected) {
    // Stopped halfway, the file would hold neither text: a signal waits for the end.
    BreakDeferred whole;
    FileDescriptor fd;
    if (int error = OpenForWriting(target, expected ? 0 : O_CREAT, fd))
        return Failed(ReplaceStep::Create, error);
    struct stat info;
    const bool regular = Files().Stat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
    if (expected)
        if (int error = regular ? IsExpected(info, expected) : EINVAL)
            return Failed(ReplaceStep::Check, error);
    if (regular && Files().Allocate(fd.Get(), 0, static_cast<off_t>(text.Size)) != 0) {
        // The room is taken first, so that a full disk is found before a byte of the old text is
        // written over. A file system that cannot take room ahead is simply written.
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
            return Failed(ReplaceStep::Write, errno);
    }
    if (int error = text.Write(fd.Get(), true)) {
        // The room taken ahead made the file longer: a writer that failed before it reached
        // that far leaves no run of zeros behind its text.
        if (regular && info.st_size < static_cast<off_t>(text.Size))
            TruncateFile(fd.Get(), info.st_size);
        return Failed(ReplaceStep::Write, error);
    }
    if (regular)
        if (int error = TruncateFile(fd.Get(), static_cast<off_t>(text.Size)))
            return Failed(ReplaceStep::Write, error);
    if (int error = fd.Close()) return Failed(ReplaceStep::Close, error);
    return std::nullopt;
}

enum class Way { NewFileRenamed, InPlace };

// A new file renamed into place would not be the same file to the users of a device, a pipe or a
// file with other names.
Way WayToReplace(bool exists, const struct stat& old) {
    if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1)) return Way::InPlace;
    return Way::NewFileRenamed;
}

}  // namespace

NewText TextOf(std::string_view text) {
    return {text.size(), [text](int fd, bool) { return WriteAll(fd, text); }};
}

std::optional<ReplaceFailure> ReplaceFile(const std::string& path, const NewText& text,
                                          FileDescriptor* lock, const ExpectedFile* expected) {
    const std::string target = ReplaceTarget(path);
    if (int error = NamesExpected(target, expected)) return Failed(ReplaceStep::Check, error);
    struct stat old {};
    const bool exists = Files().StatPath(target.c_str(), &old) == 0;
    if (WayToReplace(exists, old) == Way::InPlace) return WriteInPlace(target, text, expected);
    if (exists) {
        // A file the user may not write is not replaced, though the directory would take a new one.
        FileDescriptor probe;
        if (int error = OpenForWriting(target, 0, probe)) return Failed(ReplaceStep::Create, error);
    }

    NewFile fresh;
    if (int error = fresh.Create(DirectoryOf(target))) {
        // A directory that takes no new file: the file is written in place.
        if (exists && (error == EACCES || error == EPERM))
            return WriteInPlace(target, text, expected);
        return Failed(ReplaceStep::Create, error);
    }
    // The new file must belong to whoever the old one did, with the same permissions (a new file
    // of its own name is made private); where it cannot, the old file is written over instead.
    if (exists) {
        if (Files().ChangeOwner(fresh.Fd.Get(), old.st_uid, old.st_gid) != 0 ||
            Files().ChangeMode(fresh.Fd.Get(), old.st_mode & 07777) != 0) {
            fresh.Fd.Close();
            return WriteInPlace(target, text, expected);
        }
    } else {
        // A file made anew gets the permissions the user's umask gives new files.
        Files().ChangeMode(fresh.Fd.Get(), NewFileMode());
    }
    // The lock is taken through a descriptor of its own, which stays open when the new file is
    // closed after writing.
    FileDescriptor newLock;
    if (lock) {
        if (int error = OpenFile(fresh.Path, O_RDONLY | O_CLOEXEC, 0, newLock))
            return Failed(ReplaceStep::Create, error);
        if (int error = LockFile(newLock.Get())) return Failed(ReplaceStep::Create, error);
    }
    if (Outcome failure = fresh.Fill(text)) return failure;
    // Another program may have changed the file while the new text was written.
    if (int error = NamesExpected(target, expected)) return Failed(ReplaceStep::Check, error);
    if (int error = fresh.RenameOver(target)) return Failed(ReplaceStep::Rename, error);
    if (lock) *lock = std::move(newLock);
    SyncDirectoryOf(target);
    return std::nullopt;
}

SavedAs SaveUnderNewName(const std::string& directory, const std::function<std::string(int)>& names,
                         int nameCount, const NewText& text, std::optional<mode_t> mode) {
    NewFile fresh;
    if (int error = fresh.Create(directory)) return {"", error};
    Files().ChangeMode(fresh.Fd.Get(), mode ? *mode : NewFileMode());
    if (Outcome failure = fresh.Fill(text)) return {"", failure->Error};
    for (int n = 0; n < nameCount; ++n) {
        const std::string name = names(n);
        int error = fresh.NameIfFree(name);
        if (error == 0) {
            SyncDirectoryOf(name);
            return {name, 0};
        }
        if (error != EEXIST) return {"", error};
    }
    return {"", EEXIST};
}

SavedAs SaveAsPrivateFile(const std::string& directory, const std::string& start,
                          const NewText& text) {
    NewFile fresh;
    if (int error = fresh.Create(directory)) return {"", error};
    if (Outcome failure = fresh.Fill(text)) return {"", failure->Error};
    // The name is taken by a file of its own first, then the whole text is renamed over it: no one
    // else may rename or remove a file of ours in a directory with the sticky bit.
    FileDescriptor placeholder;
    std::string name;
    if (int error = MakeTemporaryFile(directory, placeholder, name, start)) return {"", error};
    placeholder.Close();
    if (int error = fresh.RenameOver(name)) {
        RemoveFile(name);
        return {"", error};
    }
    SyncDirectoryOf(name);
    return {name, 0};
}

}  // namespace labeldesk
