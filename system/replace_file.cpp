#include "system/replace_file.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "system/file_calls.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

using Outcome = std::optional<ReplaceFailure>;

Outcome Failed(ReplaceStep step, int error) { return ReplaceFailure{step, error, nullptr, 0}; }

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

// The path in /proc that reaches an open file, one without a name too.
std::string OpenFilePath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives a file that has no name a name of its own in `directory`, as MakeTemporaryFile makes
// them: ".labeldesk-" and six characters. 0 or the errno.
int NameOfItsOwn(int fd, const std::string& directory, std::string& path) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int Tries = 100;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
        std::string name = directory + ".labeldesk-";
        for (unsigned char byte : random) name += Letters[byte % (sizeof Letters - 1)];
        const int error = NameOpenFile(fd, name);
        if (error != EEXIST) {
            if (error == 0) path = name;
            return error;
        }
    }
    return EEXIST;
}

// A new file for a text that must be whole before it stands under a name. Where the file system
// can, it is made without a name (O_TMPFILE) and gets one only once it is whole, so that a
// program killed while it writes leaves nothing behind; elsewhere it has a short name of its own
// from the start. A name of its own is removed when it goes, unless it became the final name.
class NewFile {
  public:
    NewFile() = default;
    ~NewFile() {
        Fd.Close();
        if (!Path.empty() && !Named) RemoveFile(Path);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Create(const std::string& directory) {
        Directory = directory;
        if (MakeUnnamedFile(directory, Fd) == 0) {
            // A second descriptor keeps the file once the one it is written through is closed, and
            // tells that /proc, through which it is named, can be reached.
            if (OpenFile(OpenFilePath(Fd.Get()), O_RDONLY | O_CLOEXEC, 0, Unnamed) == 0) return 0;
            Fd.Close();
        }
        return MakeTemporaryFile(directory, Fd, Path);
    }
    // A descriptor of its own for reading the file, which stays open when the file is closed.
    int OpenAgain(FileDescriptor& again) const {
        return OpenFile(Unnamed.IsOpen() ? OpenFilePath(Unnamed.Get()) : Path, O_RDONLY | O_CLOEXEC,
                        0, again);
    }
    int RenameOver(const std::string& target) {
        // A file without a name gets one of its own first: no name can be linked over another.
        if (Path.empty())
            if (int error = NameOfItsOwn(Unnamed.Get(), Directory, Path)) return error;
        int error = RenameFile(Path, target);
        Named = error == 0;
        return error;
    }
    // Gives the file the name unless that is taken: EEXIST then.
    int NameIfFree(const std::string& name) {
        if (Path.empty()) {
            const int error = NameOpenFile(Unnamed.Get(), name);
            Named = error == 0;
            return error;
        }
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
        if (int error = text.Write(Fd.Get(), -1)) return Failed(ReplaceStep::Write, error);
        if (int error = SyncFile(Fd.Get())) return Failed(ReplaceStep::Sync, error);
        if (int error = Fd.Close()) return Failed(ReplaceStep::Close, error);
        return std::nullopt;
    }

    FileDescriptor Fd;

  private:
    std::string Directory;
    std::string Path;  // its name of its own, where it has one
    FileDescriptor Unnamed;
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

// Whether two looks found the same file.
bool SameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Copies the file at `target`, which `info` describes, whole to a new file without a name in the
// temporary folder, bytes at the same places. 0 or the errno; ESTALE where the name has come to
// name another file.
int SetAside(const std::string& target, const struct stat& info, FileDescriptor& copy) {
    FileDescriptor source;
    if (int error = OpenFile(target, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, source))
        return error;
    struct stat opened;
    if (Files().Stat(source.Get(), &opened) != 0) return errno;
    if (!SameFile(opened, info)) return ESTALE;
    const std::string folder = TemporaryFolder();
    if (MakeUnnamedFile(folder, copy) != 0) {
        // A file system that makes no file without a name: one of a name of its own, the name
        // taken away at once.
        std::string path;
        if (int error = MakeTemporaryFile(folder + "/", copy, path)) return error;
        RemoveFile(path);
    }
    return CopyFileBytes(source.Get(), 0, info.st_size, copy.Get());
}

// Writes the file's old text, `size` bytes of the copy `old`, back over it, and closes it.
// 0 or the errno.
int PutBack(FileDescriptor& fd, int old, off_t size) {
    if (int error = SeekTo(fd.Get(), 0)) return error;
    if (int error = CopyFileBytes(old, 0, size, fd.Get())) return error;
    if (int error = TruncateFile(fd.Get(), size)) return error;
    if (int error = SyncFile(fd.Get())) return error;
    return fd.Close();
}

// Writes the text over the file itself, as an editor saving in place does, and undoes a write
// that fails from a copy of the file set aside first, so that the file is never left holding
// part of each text.
Outcome WriteInPlace(const std::string& target, const NewText& text, const ExpectedFile* expected) {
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
    if (!regular) {
        // A device keeps nothing to put back, nor room to take.
        if (int error = text.Write(fd.Get(), -1)) return Failed(ReplaceStep::Write, error);
        if (int error = fd.Close()) return Failed(ReplaceStep::Close, error);
        return std::nullopt;
    }
    FileDescriptor old;
    if (int error = SetAside(target, info, old))
        return Failed(error == ESTALE ? ReplaceStep::Check : ReplaceStep::SetAside, error);
    if (Files().Allocate(fd.Get(), 0, static_cast<off_t>(text.Size)) != 0) {
        // The room is taken first, so that a full disk is found before a byte of the old text is
        // written over. A file system that cannot take room ahead is simply written.
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
            return Failed(ReplaceStep::Write, errno);
    }
    // Where a failed close took the descriptor with it, the file is opened again, if the name
    // still names it.
    auto reopened = [&]() {
        if (fd.IsOpen()) return 0;
        if (int error = OpenForWriting(target, 0, fd)) return error;
        struct stat again;
        if (Files().Stat(fd.Get(), &again) != 0) return errno;
        return SameFile(again, info) ? 0 : ESTALE;
    };
    auto undone = [&](ReplaceStep step, int error) {
        ReplaceFailure failure{step, error, nullptr, 0};
        failure.PutBackError = reopened();
        if (failure.PutBackError == 0) failure.PutBackError = PutBack(fd, old.Get(), info.st_size);
        failure.OldText = std::make_shared<FileDescriptor>(std::move(old));
        return failure;
    };
    if (int error = text.Write(fd.Get(), old.Get())) return undone(ReplaceStep::Write, error);
    if (int error = TruncateFile(fd.Get(), static_cast<off_t>(text.Size)))
        return undone(ReplaceStep::Write, error);
    // Synced before it is closed, so that a write the disk (or a network file system's server)
    // did not take is found while the old text can still be put back.
    if (int error = SyncFile(fd.Get())) return undone(ReplaceStep::Sync, error);
    if (int error = fd.Close()) return undone(ReplaceStep::Close, error);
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
    return {text.size(), [text](int fd, int) { return WriteAll(fd, text); }};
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
        if (int error = fresh.OpenAgain(newLock)) return Failed(ReplaceStep::Create, error);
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
