#include "store/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "system/failure.h"
#include "system/file_calls.h"

namespace labeldesk {

namespace {

// Where each step on the data file is in the runtime error report.
constexpr std::uint16_t DataFileSegment = 0x0002;
constexpr FailureLocation CreateStep{DataFileSegment, 0x0010};
constexpr FailureLocation OpenForReadingStep{DataFileSegment, 0x0020};
constexpr FailureLocation ReadStep{DataFileSegment, 0x0030};
constexpr FailureLocation CloseAfterReadingStep{DataFileSegment, 0x0040};
constexpr FailureLocation SaveCreateStep{DataFileSegment, 0x0100};
constexpr FailureLocation SaveWriteStep{DataFileSegment, 0x0110};
constexpr FailureLocation SaveSyncStep{DataFileSegment, 0x0120};
constexpr FailureLocation SaveCloseStep{DataFileSegment, 0x0130};
constexpr FailureLocation SaveRenameStep{DataFileSegment, 0x0140};
constexpr FailureLocation AppendOpenStep{DataFileSegment, 0x0200};
constexpr FailureLocation AppendTrimStep{DataFileSegment, 0x0210};
constexpr FailureLocation AppendWriteStep{DataFileSegment, 0x0220};
constexpr FailureLocation AppendCloseStep{DataFileSegment, 0x0230};

// Only this many bytes at the end of the file are searched for a Ctrl-Z before appending.
constexpr std::size_t EndOfFileSearch = 128;

[[noreturn]] void FailOnFile(FailureLocation where, const char* doing, const std::string& name,
                             int error) {
    RuntimeErrorReport(
        FileErrorCode(error), where,
        std::string("cannot ") + doing + " data file \"" + name + "\": " + std::strerror(error));
}

// Writes all of `bytes`; returns 0 or the errno of the failure (ENOSPC for a write cut short).
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = Files().Write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Reads a line of the file from `pos`: up to the line end, which it steps over.
std::string_view TakeLine(std::string_view bytes, std::size_t& pos, char lineEnd) {
    std::size_t end = bytes.find(lineEnd, pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end;
    if (pos < bytes.size()) {
        ++pos;
        // A line feed right after the carriage return is part of the same line end.
        if (lineEnd == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return line;
}

// The name the file is really saved under: a symbolic link is saved through to its target.
std::string SaveTarget(const std::string& name) {
    struct stat info;
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved)) return resolved;
    // A link to a file not there yet: create the file where the link points.
    std::string target(PATH_MAX, '\0');
    ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
    if (length <= 0) return name;
    target.resize(static_cast<std::size_t>(length));
    std::size_t slash = name.rfind('/');
    if (target[0] != '/' && slash != std::string::npos) target = name.substr(0, slash + 1) + target;
    return target;
}

void SyncDirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = Files().Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    Files().Sync(fd);  // best effort: the rename is done either way
    Files().Close(fd);
}

}  // namespace

bool FileExists(const std::string& name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0;
}

std::string RecordLines(const LabelRecord& record, const char* lineEnd) {
    std::string lines;
    for (Field field : AllFields) {
        lines += FieldOf(record, field);
        lines += lineEnd;
    }
    return lines;
}

int ParseLabels(std::string_view bytes, LabelStore& store, std::string& tail) {
    std::size_t stop = bytes.find(EndOfFileMark);
    if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
    // A file without any carriage return is a Unix text file: its lines end at line feeds.
    bool unixLines = bytes.find('\r') == std::string_view::npos;
    char lineEnd = unixLines ? '\n' : '\r';

    std::size_t pos = 0;
    int count = 0;
    while (pos < bytes.size() && count < MaxLabels) {
        LabelRecord& record = store.Slot(++count);
        for (Field field : AllFields)
            PutText(FieldOf(record, field), TakeLine(bytes, pos, lineEnd), FieldWidth(field));
    }
    tail.clear();
    for (char c : bytes.substr(pos)) {
        // Written back among CR LF lines, a Unix tail must have CR LF line ends too.
        if (unixLines && c == '\n') tail += '\r';
        tail += c;
    }
    return count;
}

void LoadDatabase(LabelStore& store, DataFile& file, const PaintRecord& paint) {
    const std::string& name = file.DataFileName;
    store.RecordCount = 0;
    store.CurrentIndex = 0;
    if (!FileExists(name)) {
        int fd = Files().Open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) FailOnFile(CreateStep, "create", name, errno);
        if (Files().Close(fd) != 0) FailOnFile(CreateStep, "create", name, errno);
    }
    int fd = Files().Open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) FailOnFile(OpenForReadingStep, "open", name, errno);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t got = Files().Read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) FailOnFile(ReadStep, "read", name, errno);
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (Files().Close(fd) != 0) FailOnFile(CloseAfterReadingStep, "read", name, errno);

    int count = ParseLabels(bytes, store, file.KeptTail);
    store.RecordCount = static_cast<std::int16_t>(count);
    for (store.CurrentIndex = 1; store.CurrentIndex <= count; ++store.CurrentIndex)
        if (paint) paint(store.Slot(store.CurrentIndex));
    store.CurrentIndex = static_cast<std::int16_t>(count);
}

namespace {

// Writes the text over the file itself, as an editor saving in place does. It is used where a new
// file renamed into place would not be the same file to its users: a device or pipe, a file with
// several names, a file whose owner we cannot give to a new one, or a directory that takes no
// new file.
void SaveInPlace(const std::string& target, const std::string& text, const std::string& name) {
    int fd = Files().Open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) FailOnFile(SaveCreateStep, "save", name, errno);
    auto fail = [&](FailureLocation where, int error) {
        Files().Close(fd);
        FailOnFile(where, "save", name, error);
    };
    struct stat info;
    const bool regular = Files().Stat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        // The room is taken first, so that a full disk is found before a byte of the old text
        // is written over.
        int error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
        if (error == ENOSPC || error == EFBIG || error == EDQUOT) fail(SaveWriteStep, error);
    }
    if (int error = WriteAll(fd, text)) fail(SaveWriteStep, error);
    if (regular && Files().Truncate(fd, static_cast<off_t>(text.size())) != 0)
        fail(SaveWriteStep, errno);
    if (Files().Close(fd) != 0) FailOnFile(SaveCloseStep, "save", name, errno);
}

}  // namespace

void SaveDatabase(const LabelStore& store, const DataFile& file) {
    const std::string& name = file.DataFileName;
    const std::string target = SaveTarget(name);
    std::string text;
    for (int slot = 1; slot <= store.RecordCount; ++slot) text += RecordLines(store.Slot(slot));
    text += file.KeptTail;

    struct stat old;
    const bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile) {
        if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return SaveInPlace(target, text, name);
        // A file we may not write is not replaced behind its back, though the directory would
        // take a new one.
        int probe = Files().Open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
        if (probe < 0) FailOnFile(SaveCreateStep, "save", name, errno);
        Files().Close(probe);
    }

    const std::string fresh = target + "." + std::to_string(::getpid()) + ".new";
    const int freshFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = Files().Open(fresh.c_str(), freshFlags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left by a copy of the program that was killed while saving, with the same process
        // number; it holds nothing the data file does not.
        Files().Unlink(fresh.c_str());
        fd = Files().Open(fresh.c_str(), freshFlags, 0666);
    }
    if (fd < 0) {
        if (hadFile && (errno == EACCES || errno == EPERM)) return SaveInPlace(target, text, name);
        FailOnFile(SaveCreateStep, "save", name, errno);
    }
    auto discard = [&] {
        Files().Close(fd);
        Files().Unlink(fresh.c_str());
    };
    if (hadFile) {
        // The new file must belong to whoever the old one did; where it cannot, the old file is
        // written over instead.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            discard();
            return SaveInPlace(target, text, name);
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    auto fail = [&](FailureLocation where, int error) {
        discard();
        FailOnFile(where, "save", name, error);
    };
    if (int error = WriteAll(fd, text)) fail(SaveWriteStep, error);
    if (Files().Sync(fd) != 0) fail(SaveSyncStep, errno);
    if (Files().Close(fd) != 0) {
        int error = errno;
        Files().Unlink(fresh.c_str());
        FailOnFile(SaveCloseStep, "save", name, error);
    }
    if (Files().Rename(fresh.c_str(), target.c_str()) != 0) {
        int error = errno;
        Files().Unlink(fresh.c_str());
        FailOnFile(SaveRenameStep, "save", name, error);
    }
    SyncDirectoryOf(target);
}

void AppendRecordToFile(const LabelStore& store, const DataFile& file) {
    const std::string& name = file.DataFileName;
    // The file is made anew if it has gone since start-up: the label must not be lost for that.
    int fd = Files().Open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) FailOnFile(AppendOpenStep, "append to", name, errno);
    auto fail = [&](FailureLocation where, int error) {
        Files().Close(fd);
        FailOnFile(where, "append to", name, error);
    };

    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t got = Files().Read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(AppendTrimStep, errno);
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // A Ctrl-Z among the last bytes ends the file: the new label goes in its place.
    std::size_t cut = bytes.find(
        EndOfFileMark, bytes.size() > EndOfFileSearch ? bytes.size() - EndOfFileSearch : 0);
    if (cut == std::string::npos) cut = bytes.size();
    const std::string_view kept = std::string_view(bytes).substr(0, cut);

    // The new lines end as the file's lines do: a Unix text file must stay one, or the next load
    // would take its line feeds for characters and run all its labels together.
    const std::string_view read = kept.substr(0, kept.find(EndOfFileMark));
    const bool unixLines = !read.empty() && read.find('\r') == std::string_view::npos;
    const char* lineEnd = unixLines ? "\n" : "\r\n";
    std::string lines = RecordLines(store.Slot(store.CurrentIndex), lineEnd);
    // A hand-edited file whose last line has no line end would swallow the new label's code into
    // that line; end it first.
    const bool lineEnded =
        kept.empty() ||
        (unixLines ? kept.ends_with('\n') : kept.ends_with('\r') || kept.ends_with("\r\n"));
    std::string before = lineEnded ? "" : lineEnd;
    // A last label cut short (a file that ends inside a label) loads with empty fields; the file
    // gets them as empty lines, or the new label's lines would fill them instead.
    if (read.size() == kept.size()) {
        int lineCount = 0;
        for (std::size_t pos = 0; pos < read.size(); ++lineCount) TakeLine(read, pos, lineEnd[0]);
        for (int missing = (FieldCount - lineCount % FieldCount) % FieldCount; missing > 0;
             --missing)
            before += lineEnd;
    }
    lines.insert(0, before);

    const off_t at = static_cast<off_t>(cut);
    if (Files().Seek(fd, at, SEEK_SET) < 0) fail(AppendWriteStep, errno);
    int error = WriteAll(fd, lines);
    const off_t end = at + static_cast<off_t>(lines.size());
    if (!error && end < static_cast<off_t>(bytes.size()) && Files().Truncate(fd, end) != 0)
        error = errno;
    if (error) {
        // All or nothing: put back what the file held, so no half label is left.
        if (Files().Seek(fd, at, SEEK_SET) >= 0 && WriteAll(fd, bytes.substr(cut)) == 0)
            Files().Truncate(fd, static_cast<off_t>(bytes.size()));
        fail(AppendWriteStep, error);
    }
    if (Files().Close(fd) != 0) FailOnFile(AppendCloseStep, "append to", name, errno);
}

}  // namespace labeldesk
