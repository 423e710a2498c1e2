#include "system/replace_file.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "system/file_calls.h"
#include "system/files.h"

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
    std::size_t slash = path.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    return target;
}

// A new file beside the one it replaces; removed when it goes unless it was renamed into place.
class NewFile {
  public:
    explicit NewFile(std::string path) : Path(std::move(path)) {}
    ~NewFile() {
        if (Made && !Renamed) {
            Fd.Close();
            RemoveFile(Path);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Create() {
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        int error = OpenFile(Path, flags, 0666, Fd);
        if (error == EEXIST) {
            // Left by a copy of the program that was killed while saving, with the same process
            // number; it holds nothing the file does not.
            RemoveFile(Path);
            error = OpenFile(Path, flags, 0666, Fd);
        }
        Made = error == 0;
        return error;
    }
    int RenameOver(const std::string& target) {
        int error = RenameFile(Path, target);
        Renamed = error == 0;
        return error;
    }

    FileDescriptor Fd;

  private:
    std::string Path;
    bool Made = false;
    bool Renamed = false;
};

// Best effort: the rename is done either way, and this only makes it last through a power cut.
void SyncDirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    FileDescriptor fd;
    if (OpenFile(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd) == 0) SyncFile(fd.Get());
}

// Writes the text over the file itself, as an editor saving in place does.
Outcome WriteInPlace(const std::string& target, std::string_view text) {
    FileDescriptor fd;
    if (int error = OpenFile(target, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666, fd))
        return Failed(ReplaceStep::Create, error);
    struct stat info;
    const bool regular = Files().Stat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
    if (regular && Files().Allocate(fd.Get(), 0, static_cast<off_t>(text.size())) != 0) {
        // The room is taken first, so that a full disk is found before a byte of the old text is
        // written over. A file system that cannot take room ahead is simply written.
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
            return Failed(ReplaceStep::Write, errno);
    }
    if (int error = WriteAll(fd.Get(), text)) return Failed(ReplaceStep::Write, error);
    if (regular)
        if (int error = TruncateFile(fd.Get(), static_cast<off_t>(text.size())))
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

std::optional<ReplaceFailure> ReplaceFile(const std::string& path, std::string_view text) {
    const std::string target = ReplaceTarget(path);
    struct stat old {};
    const bool exists = Files().StatPath(target.c_str(), &old) == 0;
    if (WayToReplace(exists, old) == Way::InPlace) return WriteInPlace(target, text);
    if (exists) {
        // A file the user may not write is not replaced, though the directory would take a new one.
        FileDescriptor probe;
        if (int error = OpenFile(target, O_WRONLY | O_CLOEXEC | O_NOCTTY, 0, probe))
            return Failed(ReplaceStep::Create, error);
    }

    NewFile fresh(target + "." + std::to_string(::getpid()) + ".new");
    if (int error = fresh.Create()) {
        // A directory that takes no new file: the file is written in place.
        if (exists && (error == EACCES || error == EPERM)) return WriteInPlace(target, text);
        return Failed(ReplaceStep::Create, error);
    }
    // The new file must belong to whoever the old one did, with the same permissions; where it
    // cannot, the old file is written over instead.
    if (exists && (Files().ChangeOwner(fresh.Fd.Get(), old.st_uid, old.st_gid) != 0 ||
                   Files().ChangeMode(fresh.Fd.Get(), old.st_mode & 07777) != 0)) {
        fresh.Fd.Close();
        return WriteInPlace(target, text);
    }
    if (int error = WriteAll(fresh.Fd.Get(), text)) return Failed(ReplaceStep::Write, error);
    if (int error = SyncFile(fresh.Fd.Get())) return Failed(ReplaceStep::Sync, error);
    if (int error = fresh.Fd.Close()) return Failed(ReplaceStep::Close, error);
    if (int error = fresh.RenameOver(target)) return Failed(ReplaceStep::Rename, error);
    SyncDirectoryOf(target);
    return std::nullopt;
}

}  // namespace labeldesk
