// Files as the program uses them. Every call goes through the seam of system/file_calls.h, an
// interrupted call is made again here and nowhere else, after a look at the break flag (so a
// file that blocks cannot keep the program from ending), and every result is given back as 0 or
// the errno of the failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesk {

// An open descriptor, closed when it goes; Close closes it now and says how that went.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : Fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }
    // 0 or the errno of a failed close. On Linux the descriptor is gone even when close is
    // interrupted, so it is never closed twice.
    int Close();

  private:
    int Fd = -1;
};

// Opens `path` into `file`; 0 or the errno.
int OpenFile(const std::string& path, int flags, mode_t mode, FileDescriptor& file);
// Reads from the current place to the end of the file, appending to `bytes`; 0 or the errno.
int ReadAll(int fd, std::string& bytes);
// The same for an input that may never end (a pipe, a terminal): a break ends the program while
// it waits, and more than `most` bytes is EFBIG.
int ReadWholeInput(int fd, std::string& bytes, std::size_t most);
// Reads what there is from the current place, appending to `bytes`, but no more than `most` bytes:
// 0 at the end, EFBIG where `most` were read before it (the rest is left to read), EAGAIN where a
// descriptor that does not block holds nothing more for now, or the errno of a failure.
int ReadUpTo(int fd, std::string& bytes, std::size_t most);
// Writes all of `bytes`; 0 or the errno (ENOSPC for a write that takes nothing).
int WriteAll(int fd, std::string_view bytes);
// Writes all of `bytes` to a descriptor that does not block (a printer): where it takes nothing,
// waits for it, until `cancelled` says so (ECANCELED) or it has taken nothing for
// `stallMilliseconds` (ETIMEDOUT). 0 or the errno; EIO for a write that takes nothing.
int WriteAllPatiently(int fd, std::string_view bytes, int stallMilliseconds,
                      const std::function<bool()>& cancelled);
// Reads up to `size` bytes at `offset` without moving the file's place; `chunk` holds what was
// read, empty at the end of the file. 0 or the errno.
int ReadChunkAt(int fd, off_t offset, std::size_t size, std::string& chunk);
// Copies `size` bytes from `offset` of one file to the other's place, which moves on with them:
// within the kernel where the file systems allow it (copy_file_range), else through a buffer.
// 0 or the errno; EIO when the source ends sooner.
int CopyFileBytes(int source, off_t offset, off_t size, int target);
int SeekTo(int fd, off_t offset);
int TruncateFile(int fd, off_t length);
int SyncFile(int fd);
int RenameFile(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);
bool FileExists(const std::string& path);
// Makes and opens a new file of a name of its own in `directory` ("" for the working
// directory): `start` and six characters that make it new. Only its owner may read or write it.
// `path` names it. 0 or the errno.
int MakeTemporaryFile(const std::string& directory, FileDescriptor& file, std::string& path,
                      const std::string& start = ".labeldesk-");
// Makes and opens a new file without a name in `directory` ("" for the working directory), that
// only its owner may read or write (O_TMPFILE): it is gone with its last descriptor, so a program
// killed while it writes leaves nothing behind, unless NameOpenFile gives it a name. 0 or the
// errno (EOPNOTSUPP, or EISDIR on an older kernel, where the file system cannot make one).
int MakeUnnamedFile(const std::string& directory, FileDescriptor& file);
// Gives the open file `fd` the name `name`, which must not be taken (EEXIST). 0 or the errno.
int NameOpenFile(int fd, const std::string& name);
// The folder for the program's temporary files: TMPDIR, or /tmp where that is unset or empty.
std::string TemporaryFolder();
// Makes the folders of `below` (such as "a/b/") under the folder `root`, which must be there,
// where they are missing. 0 or the errno.
int MakeFolders(const std::string& root, const std::string& below, mode_t mode);
// The names of the files in `directory` ("" for the working directory). 0 or the errno.
int NamesInDirectory(const std::string& directory, std::vector<std::string>& names);
// How long a file's name may be in `directory`.
std::size_t NameLimitOf(const std::string& directory);
// Lifts the file-size limit to as high as the user may set it, for a save that must not fail
// for the limit that failed the one before it.
void RaiseFileSizeLimit();
// The permissions a file made with mode 0666 gets under the user's umask.
mode_t NewFileMode();
// Takes an exclusive advisory lock on the open file without waiting; EWOULDBLOCK when another
// holds it. The lock goes with the file's last descriptor, so a program that dies leaves none.
int LockFile(int fd);
// The folder part of a path, with its slash ("dir/" for "dir/name"), "" for a bare name.
std::string DirectoryOf(const std::string& path);
// The name part of a path: "name" for "dir/name".
std::string BaseNameOf(const std::string& path);
// The folder the running program's file is in, with its slash ("/usr/bin/"), where the programs
// and modules installed with it are found; "" where the system does not say.
std::string ProgramFolder();

}  // namespace labeldesk
