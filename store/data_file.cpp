#include "store/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "console/cp437.h"
#include "console/utf8.h"
#include "store/content_hash.h"
#include "system/failure.h"
#include "system/file_calls.h"
#include "system/replace_file.h"
#include "system/save_places.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// Where each step on the data file is in the runtime error report.
constexpr std::uint16_t DataFileSegment = 0x0002;
constexpr FailureLocation NotAFileStep{DataFileSegment, 0x0008};
constexpr FailureLocation CreateStep{DataFileSegment, 0x0010};
constexpr FailureLocation OpenForReadingStep{DataFileSegment, 0x0020};
constexpr FailureLocation ReadStep{DataFileSegment, 0x0030};
constexpr FailureLocation LockStep{DataFileSegment, 0x0050};
constexpr FailureLocation SaveCreateStep{DataFileSegment, 0x0100};
constexpr FailureLocation SaveWriteStep{DataFileSegment, 0x0110};
constexpr FailureLocation SaveSyncStep{DataFileSegment, 0x0120};
constexpr FailureLocation SaveCloseStep{DataFileSegment, 0x0130};
constexpr FailureLocation SaveRenameStep{DataFileSegment, 0x0140};
constexpr FailureLocation BackupStep{DataFileSegment, 0x0150};
constexpr FailureLocation AppendOpenStep{DataFileSegment, 0x0200};
constexpr FailureLocation AppendTrimStep{DataFileSegment, 0x0210};
constexpr FailureLocation AppendWriteStep{DataFileSegment, 0x0220};
constexpr FailureLocation AppendCloseStep{DataFileSegment, 0x0230};
constexpr FailureLocation SaveCheckStep{DataFileSegment, 0x0160};
constexpr FailureLocation SaveAsideStep{DataFileSegment, 0x0170};
constexpr FailureLocation AppendCheckStep{DataFileSegment, 0x0240};

// How much of the file is read at a time; the file is never held whole.
constexpr std::size_t ChunkSize = 64 * 1024;

// `detail` names what failed where it is not the data file itself.
[[noreturn]] void FailOnFile(FailureLocation where, const char* doing, const std::string& name,
                             int error, const std::string& detail = "") {
    throw RuntimeError{FileErrorCode(error), where,
                       std::string("cannot ") + doing + " data file \"" + name +
                           "\": " + (detail.empty() ? "" : detail + ": ") + std::strerror(error)};
}

// A write refused because another program changed the file: the table is saved elsewhere by the
// shell, and the file is left as that program made it.
[[noreturn]] void FailChangedElsewhere(FailureLocation where, const DataFile& file) {
    throw RuntimeError{ChangedElsewhereCode, where,
                       "data file \"" + file.DataFileName + "\" " + file.ChangedElsewhere +
                           " while labeldesk had it open; it is left as the other program made it"};
}

// What a look over the whole file tells before its labels are read.
struct FileShape {
    off_t Size = 0;
    off_t End = 0;  // the first Ctrl-Z, or the size: nothing from here on is read
    LineEndCounts Counts;
    bool UnixLines = false;
    bool TextAfterEnd = false;  // something other than Ctrl-Z follows the first one
    bool LastLineEnded = true;  // the part before End is empty or ends with a line end
    long LineCount = 0;         // lines before End, read by the file's rule
    // A Unix text file's last byte a carriage return of its own, after its last line: no line,
    // and left out of what is read (End is before it).
    bool LoneCrAtEnd = false;
    std::uint64_t Hash = 0;  // of all Size bytes
    // The encoding of the bytes before End, and where the first label starts: after the
    // byte-order mark of a file that has one.
    FileEncoding Encoding;
    off_t Start = 0;
    // Line ends that would read differently once written back among CR LF lines: a lone CR in a
    // Unix text file, a lone LF among CR LF lines.
    bool Folds() const { return UnixLines ? Counts.LoneCr > 0 : Counts.LoneLf > 0; }
};

// How many line feeds and carriage returns a run of bytes holds, and how many of its carriage
// returns the very next byte of the run follows as a line feed.
struct LineBytes {
    long LineFeeds = 0;
    long Returns = 0;
    long Pairs = 0;
};

// Counts a block of bytes at a time into byte-wide lanes, a loop the compiler turns into vector
// instructions, and adds the lanes up before any can overflow: the whole file is looked over at
// about the speed it is read, where a byte at a time took longer than reading it.
void CountLineBytes(std::string_view bytes, LineBytes& counts) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    constexpr std::size_t Lanes = 32;
    constexpr std::size_t MostBlocks = 255;  // what a byte-wide lane holds
    std::size_t at = 0;
    // Each lane looks at the byte after its own too, so a block needs one byte beyond it.
    while (size - at > Lanes) {
        std::array<unsigned char, Lanes> feeds{}, returns{}, pairs{};
        const std::size_t blocks = std::min((size - at - 1) / Lanes, MostBlocks);
        for (std::size_t block = 0; block < blocks; ++block, at += Lanes)
            for (std::size_t lane = 0; lane < Lanes; ++lane) {
                const unsigned char c = p[at + lane], next = p[at + lane + 1];
                feeds[lane] += c == '\n';
                returns[lane] += c == '\r';
                pairs[lane] += (c == '\r') & (next == '\n');
            }
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            counts.LineFeeds += feeds[lane];
            counts.Returns += returns[lane];
            counts.Pairs += pairs[lane];
        }
    }
    for (; at < size; ++at) {
        counts.LineFeeds += p[at] == '\n';
        counts.Returns += p[at] == '\r';
        counts.Pairs += p[at] == '\r' && at + 1 < size && p[at + 1] == '\n';
    }
}

// Looks over the file from its start, a chunk at a time. 0 or the errno.
int ShapeOf(int fd, FileShape& shape, EncodingSetting setting) {
    shape = {};
    std::string chunk;
    bool marked = false;
    char last = 0, beforeLast = 0;
    LineBytes bytes;
    ContentHash hash;
    EncodingLook look;
    for (off_t at = 0;; at += static_cast<off_t>(chunk.size())) {
        EndIfBreakRequested();
        if (int error = ReadChunkAt(fd, at, ChunkSize, chunk)) return error;
        if (chunk.empty()) break;
        hash.Add(chunk);
        shape.Size = at + static_cast<off_t>(chunk.size());
        std::string_view rest = chunk;
        if (!marked) {
            const std::size_t mark = rest.find(EndOfFileMark);
            const std::string_view read = rest.substr(0, mark);
            if (!read.empty()) {
                // A CR LF across two chunks.
                if (last == '\r' && read.front() == '\n') ++bytes.Pairs;
                CountLineBytes(read, bytes);
                look.Add(read);
                beforeLast = read.size() > 1 ? read[read.size() - 2] : last;
                last = read.back();
                shape.End += static_cast<off_t>(read.size());
            }
            if (mark == std::string_view::npos) continue;
            marked = true;
            rest.remove_prefix(mark + 1);
        }
        if (!shape.TextAfterEnd)
            shape.TextAfterEnd = rest.find_first_not_of(EndOfFileMark) != std::string_view::npos;
    }
    // Every carriage return and line feed not of a CR LF pair stands alone, a carriage return at
    // the very end too.
    shape.Counts.CrLf = bytes.Pairs;
    shape.Counts.LoneCr = bytes.Returns - bytes.Pairs;
    shape.Counts.LoneLf = bytes.LineFeeds - bytes.Pairs;
    shape.UnixLines = ReadsAsUnixText(shape.Counts);
    shape.Hash = hash.Value();
    shape.Encoding = look.Result(setting);
    if (shape.Encoding.HasByteOrderMark) shape.Start = static_cast<off_t>(ByteOrderMark.size());
    // Read as a line, it would make a label of empty fields.
    if (shape.UnixLines && last == '\r' && (shape.End == shape.Start + 1 || beforeLast == '\n')) {
        shape.LoneCrAtEnd = true;
        --shape.End;
        last = beforeLast;
    }
    const LineEndCounts& n = shape.Counts;
    if (shape.UnixLines)
        shape.LastLineEnded = shape.End == shape.Start || last == '\n';
    else
        shape.LastLineEnded =
            shape.End == shape.Start || last == '\r' || (last == '\n' && beforeLast == '\r');
    const long ends = shape.UnixLines ? n.CrLf + n.LoneLf : n.CrLf + n.LoneCr;
    shape.LineCount = ends + (shape.LastLineEnded ? 0 : 1);
    return 0;
}

// The file's lines one after another, up to the end of what is read, a chunk at a time; of each
// line only as much as is asked for is held.
class LineReader {
  public:
    LineReader(int fd, off_t end, bool unixLines, off_t start = 0)
        : Fd(fd), End(end), UnixLines(unixLines), ChunkStart(start) {}

    bool AtEnd() const { return Position() >= End; }
    // Where the next line starts.
    off_t Position() const { return ChunkStart + static_cast<off_t>(At); }

    // The next line's first `keep` characters; `cut` says whether it held more. 0 or the errno.
    int Next(std::size_t keep, std::string& line, bool& cut) {
        line.clear();
        std::size_t length = 0;  // of the line without its line end
        bool endsInCr = false;
        const char ending = UnixLines ? '\n' : '\r';
        // The line is taken a run at a time: what the chunk holds of it up to its end.
        for (;;) {
            if (int byte = Peek(); byte < 0) {
                return -byte;
            } else if (byte == NoMore) {
                break;
            }
            const char* from = Chunk.data() + At;
            const std::size_t left = std::min<std::size_t>(
                Chunk.size() - At, static_cast<std::size_t>(End - Position()));
            const auto* found = static_cast<const char*>(std::memchr(from, ending, left));
            const std::size_t run = found ? static_cast<std::size_t>(found - from) : left;
            if (run > 0) {
                if (line.size() <= keep) line.append(from, std::min(run, keep + 1 - line.size()));
                endsInCr = from[run - 1] == '\r';
                length += run;
                At += run;
            }
            if (!found) continue;
            ++At;
            // A line feed right after the carriage return belongs to the same line end.
            if (!UnixLines && Peek() == '\n') Take();
            break;
        }
        // In a Unix text file a CR LF ends a line too.
        if (UnixLines && endsInCr) --length;
        cut = length > keep;
        line.resize(std::min(length, keep));
        // A carriage return alone cannot stay in a field: written back among CR LF lines it would
        // end a line, and every label after it would shift. It is kept as a blank (and the file
        // as it was is kept as NAME~).
        if (UnixLines) std::replace(line.begin(), line.end(), '\r', ' ');
        return 0;
    }

  private:
    static constexpr int NoMore = 256;

    // The next byte, NoMore at the end, or minus the errno.
    int Take() {
        int byte = Peek();
        if (byte >= 0 && byte != NoMore) ++At;
        return byte;
    }
    int Peek() {
        if (Position() >= End) return NoMore;
        if (At >= Chunk.size()) {
            EndIfBreakRequested();
            ChunkStart += static_cast<off_t>(Chunk.size());
            At = 0;
            const off_t left = End - ChunkStart;
            if (int error = ReadChunkAt(
                    Fd, ChunkStart, std::min<off_t>(left, static_cast<off_t>(ChunkSize)), Chunk))
                return -error;
            // A file cut shorter since it was looked over ends where it ends now.
            if (Chunk.empty()) {
                End = ChunkStart;
                return NoMore;
            }
        }
        return static_cast<unsigned char>(Chunk[At]);
    }

    int Fd;
    off_t End;
    bool UnixLines;
    off_t ChunkStart;
    std::string Chunk;
    std::size_t At = 0;
};

// How many bytes of a UTF-8 line are held for a field of each cell: a character takes at most
// four, and the room beyond lets combining marks compose and characters that are not stored fall
// away before the field is cut. What a line holds past that is cut off unread.
constexpr std::size_t Utf8BytesPerCell = 16;

// Reads the next label's seven lines into `record`, each cut to its field as typing stores it
// (StoredText: in a UTF-8 file that another program made no UTF-8 since it was looked over,
// bytes that are no UTF-8 become U+FFFD, which shows that something stood there); `cut` is set
// when a line held more, or, in UTF-8, anything its field does not store as it stands, so the
// file is kept. 0 or the errno.
int ReadRecord(LineReader& reader, LabelRecord& record, bool& cut, TextEncoding encoding) {
    std::string line;
    for (Field field : AllFields) {
        const auto width = static_cast<std::size_t>(FieldWidth(field));
        const bool utf8 = encoding == TextEncoding::Utf8;
        bool lineCut = false;
        if (int error = reader.Next(utf8 ? width * Utf8BytesPerCell : width, line, lineCut))
            return error;
        std::string& stored = FieldOf(record, field);
        stored = StoredText(line, FieldWidth(field), encoding);
        cut = cut || lineCut || stored != line;
    }
    return 0;
}

// A code page 437 field in UTF-8, by the glyph each byte shows: the blank, the smiling faces and
// the notes of the bytes below 32 and the house of 127 alike, so the form shows just what it
// showed. Every glyph takes one cell, so nothing is cut.
std::string FieldInUtf8(std::string_view cp437, int width) {
    return FitToWidth(Cp437ToUtf8(cp437), width, TextEncoding::Utf8);
}

void ConvertToUtf8(LabelRecord& record) {
    for (Field field : AllFields)
        FieldOf(record, field) = FieldInUtf8(FieldOf(record, field), FieldWidth(field));
}

// How the labels past the 300th are written back: their line ends made CR LF (a Unix text file
// written among CR LF lines), their code page 437 bytes made UTF-8 (a file being made UTF-8).
struct TailForm {
    bool CrLf = false;
    bool ToUtf8 = false;
};

// Bytes `from`..`to` of a file as `form` writes them, a chunk at a time to `take`. With CrLf every
// line feed not after a carriage return gets one before it, and a carriage return alone, which
// would end a line there, becomes a blank. With ToUtf8 every byte but the line ends (a carriage
// return, and a line feed after one) is its glyph's UTF-8, as the fields in the table are: a line
// feed alone is a character of its field there. 0 or the errno.
int FormBytes(int source, off_t from, off_t to, TailForm form,
              const std::function<int(std::string_view)>& take) {
    std::string chunk;
    std::string lines;
    std::string out;
    bool pendingCr = false;  // a carriage return whose next byte decides what it is
    char last = 0;           // the byte before, in the lines as written
    auto give = [&]() {
        if (!form.ToUtf8) return take(lines);
        out.clear();
        for (char c : lines) {
            if (c == '\r' || (c == '\n' && last == '\r'))
                out += c;
            else
                AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
            last = c;
        }
        return take(out);
    };
    for (off_t at = from; at < to; at += static_cast<off_t>(chunk.size())) {
        if (int error = ReadChunkAt(source, at, std::min<off_t>(to - at, ChunkSize), chunk))
            return error;
        if (chunk.empty()) return EIO;  // the file is shorter than when it was read
        if (!form.CrLf) {
            lines = chunk;
            if (int error = give()) return error;
            continue;
        }
        lines.clear();
        for (char c : chunk) {
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    lines += "\r\n";
                    continue;
                }
                lines += ' ';
            }
            if (c == '\r')
                pendingCr = true;
            else if (c == '\n')
                lines += "\r\n";
            else
                lines += c;
        }
        if (int error = give()) return error;
    }
    if (!pendingCr) return 0;
    lines = " ";
    return give();
}

// Copies bytes `from`..`to` of one file to the end of another, in the form given. 0 or the errno.
int CopyBytes(int source, off_t from, off_t to, int target, TailForm form) {
    // Bytes that stay as they are go from file to file without passing through the program.
    if (!form.CrLf && !form.ToUtf8) return CopyFileBytes(source, from, to - from, target);
    return FormBytes(source, from, to, form,
                     [target](std::string_view bytes) { return WriteAll(target, bytes); });
}

// The bytes the labels past the 300th take written back among CR LF lines, and made UTF-8 where
// asked. 0 or the errno.
int WrittenTailSize(const DataFile& file, off_t& size, bool toUtf8 = false) {
    size = file.TailEnd - file.TailStart;
    if (size == 0) return 0;
    if (toUtf8) {
        size = 0;
        return FormBytes(file.Opened.Get(), file.TailStart, file.TailEnd, {file.UnixLines, true},
                         [&size](std::string_view bytes) {
                             size += static_cast<off_t>(bytes.size());
                             return 0;
                         });
    }
    if (!file.UnixLines) return 0;
    std::string chunk;
    LineBytes bytes;
    char last = 0;
    for (off_t at = file.TailStart; at < file.TailEnd; at += static_cast<off_t>(chunk.size())) {
        if (int error = ReadChunkAt(file.Opened.Get(), at,
                                    std::min<off_t>(file.TailEnd - at, ChunkSize), chunk))
            return error;
        if (chunk.empty()) break;
        if (last == '\r' && chunk.front() == '\n') ++bytes.Pairs;
        CountLineBytes(chunk, bytes);
        last = chunk.back();
    }
    // Each line feed not after a carriage return gets one.
    size += bytes.LineFeeds - bytes.Pairs;
    return 0;
}

// What a save writes before the labels: the byte-order mark of a file that has one.
std::string FileHead(const DataFile& file) {
    return file.HasByteOrderMark ? std::string(ByteOrderMark) : std::string();
}

// Slots 1 to RecordCount as the file holds them.
std::string TableLines(const LabelStore& store) {
    std::string lines;
    for (int slot = 1; slot <= store.RecordCount; ++slot) lines += RecordLines(store.Slot(slot));
    return lines;
}

// The table's lines and then the labels past the 300th, copied from the opened file; written over
// the file itself, from the copy of the file as it was that ReplaceFile sets aside, since the
// table's lines may run over where they stand. `tailSize` is what the labels past the 300th take
// written back, made UTF-8 with `toUtf8`.
NewText TableText(std::string lines, const DataFile& file, bool toUtf8, off_t tailSize) {
    auto head = std::make_shared<std::string>(std::move(lines));
    NewText text;
    text.Size = head->size() + static_cast<std::size_t>(tailSize);
    const TailForm form{file.UnixLines, toUtf8};
    text.Write = [head, &file, form](int fd, int oldText) {
        if (int error = WriteAll(fd, *head)) return error;
        if (file.TailEnd == file.TailStart) return 0;
        return CopyBytes(oldText >= 0 ? oldText : file.Opened.Get(), file.TailStart, file.TailEnd,
                         fd, form);
    };
    return text;
}

// Whether the file's first bytes are `text`. 0 or the errno.
int StartsWith(int fd, std::string_view text, bool& same) {
    same = true;
    std::string chunk;
    const off_t size = static_cast<off_t>(text.size());
    for (off_t at = 0; same && at < size; at += static_cast<off_t>(chunk.size())) {
        if (int error = ReadChunkAt(fd, at, std::min<off_t>(size - at, ChunkSize), chunk))
            return error;
        same = !chunk.empty() && text.substr(static_cast<std::size_t>(at), chunk.size()) == chunk;
    }
    return 0;
}

// Whether the open file still starts with the bytes it held as read.
bool StartsAsRead(const DataFile& file) {
    return file.Opened.IsOpen() && StartsWithBytesRead(file.Opened.Get(), file.AsRead);
}

ExpectedFile ExpectedAsRead(const DataFile& file) {
    return {file.AsRead.Device, file.AsRead.Inode, file.AsRead.Size, file.AsRead.Modified};
}

// Whether a save would write just what the file holds, so that writing it again would change
// nothing but its times: the file was loaded in the form a save writes, and is as read (looked at
// before), and the table's lines are as loaded.
bool HoldsSavedText(const DataFile& file, std::string_view lines) {
    if (!file.LoadedAsSaved || !file.Opened.IsOpen() || lines != file.SyncedTable) return false;
    // A file the user may not write fails the save at quit as it always has, changed or not.
    FileDescriptor probe;
    return OpenFile(file.DataFileName, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, probe) == 0;
}

// Where a failed step of the save is in the report.
FailureLocation SaveStep(ReplaceStep step) {
    switch (step) {
        case ReplaceStep::Create:
            return SaveCreateStep;
        case ReplaceStep::Write:
            return SaveWriteStep;
        case ReplaceStep::Sync:
            return SaveSyncStep;
        case ReplaceStep::Close:
            return SaveCloseStep;
        case ReplaceStep::Rename:
            return SaveRenameStep;
        case ReplaceStep::Check:
            return SaveCheckStep;
        case ReplaceStep::SetAside:
            return SaveAsideStep;
    }
    return SaveCreateStep;
}

// A failed replace of the data file in words: what failed, and where the file was written over in
// place, whether its old text is back.
[[noreturn]] void FailReplace(FailureLocation where, const char* doing, const DataFile& file,
                              const ReplaceFailure& failure) {
    std::string detail;
    if (failure.Step == ReplaceStep::SetAside) {
        // The disk that is full may be the temporary folder's (TMPDIR), not the data file's.
        detail = std::string("cannot set ") +
                 (file.TailEnd > file.TailStart ? "the labels past the 300th"
                                                : "the data file as it was") +
                 " aside in the temporary folder \"" + TemporaryFolder() + "\"";
    } else if (failure.Step == ReplaceStep::Close) {
        detail = "closing it after the write failed";
    }
    std::string explanation = std::string("cannot ") + doing + " data file \"" + file.DataFileName +
                              "\": " + (detail.empty() ? "" : detail + ": ") +
                              std::strerror(failure.Error);
    if (failure.OldText && failure.PutBackError == 0)
        explanation += "; it was written over in place, and its old text is put back";
    else if (failure.OldText)
        explanation += "; it was written over in place, and its old text could not be put back (" +
                       std::string(std::strerror(failure.PutBackError)) +
                       "): the data file is damaged";
    throw RuntimeError{FileErrorCode(failure.Error), where, explanation};
}

// After a replace of the data file that failed: a file written over in place whose old text is
// back is as read again; one whose old text could not be put back is damaged, and its labels past
// the 300th are read from the copy of it as it was from then on.
void AfterFailedReplace(DataFile& file, const ReplaceFailure& failure, FileChange now) {
    file.OldText = failure.OldText;
    file.Damaged = failure.OldText && failure.PutBackError != 0;
    if (failure.OldText && !file.Damaged && file.Opened.IsOpen()) {
        file.AsRead = FileAsItIs(file.Opened.Get());
        file.Writing = false;
    } else {
        file.Writing = file.Damaged || now != FileChange::None;
    }
}

bool IsNullDevice(const struct stat& info) {
    return S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
}

// Before the first write that would drop what loading left out, the file is kept as it stands,
// once, as a new file beside it: an earlier run's backup is never written over, and the write
// fails where the backup cannot be made, so no text goes without its copy.
void KeepBackup(DataFile& file, int fd) {
    if (!file.BackupName.empty()) return;
    const SavedAs kept = KeepBackupOf(file.DataFileName, fd);
    if (kept.Error != 0) FailOnFile(BackupStep, "keep a copy of", file.DataFileName, kept.Error);
    file.BackupName = kept.Name;
}

// Whether the labels past the 300th can still be copied from the open file as they stood when
// read: it is unchanged, or only grew.
bool TailReadsWhole(const DataFile& file) {
    if (file.TailEnd == file.TailStart) return true;
    struct stat now {};
    if (!file.Opened.IsOpen() || Files().Stat(file.Opened.Get(), &now) != 0) return false;
    if (SameSizeAndTime(now, file.AsRead)) return true;
    return now.st_size >= file.AsRead.Size && StartsAsRead(file);
}

// Where the labels past the 300th are copied from for an emergency save: the data file while it
// holds them as read, else the copy of it as it was before a write in place that failed; -1 where
// neither has them.
int TailSource(const DataFile& file) {
    if (TailReadsWhole(file)) return file.Opened.Get();
    if (file.OldText && file.OldText->IsOpen()) return file.OldText->Get();
    return -1;
}

// The table's lines, then the labels past the 300th copied from `source` (TailSource) where it has
// them; where it has not, or the copy fails, the table alone, and `tailLeftOut` says so. The table
// comes first: it is never lost for the labels past it.
NewText EmergencyText(std::string lines, const DataFile& file, int source,
                      const std::shared_ptr<bool>& tailLeftOut) {
    auto head = std::make_shared<std::string>(std::move(lines));
    const bool withTail = !*tailLeftOut && file.TailEnd > file.TailStart;
    NewText text;
    text.Size = head->size() + (withTail ? static_cast<std::size_t>(file.TailSize) : 0);
    text.Write = [head, &file, source, withTail, tailLeftOut](int fd, int) {
        if (int error = WriteAll(fd, *head)) return error;
        if (!withTail || *tailLeftOut) return 0;
        if (CopyBytes(source, file.TailStart, file.TailEnd, fd, {file.UnixLines, false}) == 0)
            return 0;
        *tailLeftOut = true;
        const off_t size = static_cast<off_t>(head->size());
        if (int error = TruncateFile(fd, size)) return error;
        return SeekTo(fd, size);
    };
    return text;
}

// After the current label was added to the file through `fd`: the file as it is now is the file
// as read, and the table's lines as the file holds them have the label.
void AddedToFile(DataFile& file, const LabelStore& store, int fd) {
    file.AsRead = FileAsItIs(fd);
    file.SyncedTable += RecordLines(store.Slot(store.CurrentIndex));
}

}  // namespace

std::string RecordLines(const LabelRecord& record, const char* lineEnd) {
    std::string lines;
    for (Field field : AllFields) {
        lines += FieldOf(record, field);
        lines += lineEnd;
    }
    return lines;
}

bool ReadsAsUnixText(const LineEndCounts& counts) { return counts.LoneLf > counts.CrLf; }

FileChange CheckFileAsRead(DataFile& file) {
    if (file.NullDevice) return FileChange::None;
    struct stat named {};
    const FileChange change = LookAtFile(file.DataFileName, file.AsRead, file.Opened.Get(), named);
    // The same bytes written again (or only touched): nothing is lost by writing over them.
    if (change == FileChange::None) file.AsRead.Modified = named.st_mtim;
    return change;
}

void OpenDatabase(DataFile& file) {
    const std::string& name = file.DataFileName;
    if (!FileExists(name)) {
        FileDescriptor created;
        if (int error = OpenFile(name, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666, created))
            FailOnFile(CreateStep, "create", name, error);
        if (int error = created.Close()) FailOnFile(CreateStep, "create", name, error);
        file.MadeEmpty = true;
    }
    // Opening does not wait for a pipe's other end: a pipe is refused below.
    FileDescriptor opened;
    if (int error = OpenFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, opened))
        FailOnFile(OpenForReadingStep, "open", name, error);
    struct stat info {};
    if (Files().Stat(opened.Get(), &info) != 0) FailOnFile(OpenForReadingStep, "open", name, errno);
    if (S_ISDIR(info.st_mode)) FailOnFile(ReadStep, "read", name, EISDIR);
    if (IsNullDevice(info)) {
        file.NullDevice = true;
        file.Opened = std::move(opened);
        return;
    }
    // A pipe, a terminal or a device would hang the program or fill its memory.
    if (!S_ISREG(info.st_mode))
        throw RuntimeError{EINVAL, NotAFileStep,
                           "cannot use data file \"" + name + "\": it is not a regular file"};
    // One copy of the program at a time on a file: a second one's quit would write back a table
    // without the labels the first one added.
    if (int error = LockFile(opened.Get())) {
        if (error == EWOULDBLOCK)
            throw RuntimeError{error, LockStep,
                               "data file \"" + name + "\" is in use by another copy of labeldesk"};
        FailOnFile(LockStep, "lock", name, error);
    }
    file.Opened = std::move(opened);
}

void ForgetMadeDatabase(DataFile& file) {
    struct stat info {};
    if (file.MadeEmpty && file.Opened.IsOpen() && Files().Stat(file.Opened.Get(), &info) == 0 &&
        info.st_size == 0)
        RemoveFile(file.DataFileName);
    file.Opened.Close();
}

void LoadDatabase(LabelStore& store, DataFile& file, const PaintRecord& paint) {
    const std::string& name = file.DataFileName;
    store.RecordCount = 0;
    store.CurrentIndex = 0;
    if (!file.Opened.IsOpen()) OpenDatabase(file);
    const int fd = file.Opened.Get();

    // Taken before the file is read: a change made to it from here on shows at the save.
    file.LoadedAsSaved = false;
    struct stat info {};
    const bool looked = Files().Stat(fd, &info) == 0;
    FileShape shape;
    if (int error = ShapeOf(fd, shape, file.Setting)) FailOnFile(ReadStep, "read", name, error);
    if (looked) file.AsRead = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, shape.Hash};
    // A file that grew while it was looked over is taken as changed at the first write.
    if (shape.Size != info.st_size) file.AsRead.Hash = ~shape.Hash;
    file.UnixLines = shape.UnixLines;
    file.LoadDropped = shape.TextAfterEnd || shape.Folds();
    file.Encoding = shape.Size == 0 ? EncodingOfNewFile(file.Setting) : shape.Encoding.Encoding;
    file.HasByteOrderMark = shape.Encoding.HasByteOrderMark;
    file.ToBeMadeUtf8 = shape.Encoding.ToBeMadeUtf8;
    store.Encoding = file.Encoding;

    LineReader reader(fd, shape.End, shape.UnixLines, shape.Start);
    int count = 0;
    while (!reader.AtEnd() && count < MaxLabels) {
        if (int error = ReadRecord(reader, store.Slot(++count), file.LoadDropped, file.Encoding))
            FailOnFile(ReadStep, "read", name, error);
    }
    file.TailStart = reader.Position();
    file.TailEnd = std::max(shape.End, file.TailStart);
    if (int error = WrittenTailSize(file, file.TailSize)) FailOnFile(ReadStep, "read", name, error);

    store.RecordCount = static_cast<std::int16_t>(count);
    file.SyncedTable = TableLines(store);

    // A file already in the form a save writes need not be written again at a quit that changed
    // nothing. The table's lines are at most 300 labels, a single read to compare.
    if (looked && !file.NullDevice && !file.UnixLines && !file.LoadDropped &&
        shape.End == shape.Size && info.st_size == shape.Size) {
        const std::string lines = FileHead(file) + file.SyncedTable;
        bool same = false;
        if (static_cast<off_t>(lines.size()) == file.TailStart)
            if (int error = StartsWith(fd, lines, same)) FailOnFile(ReadStep, "read", name, error);
        file.LoadedAsSaved = same;
    }
    for (store.CurrentIndex = 1; store.CurrentIndex <= count; ++store.CurrentIndex)
        if (paint) paint(store.Slot(store.CurrentIndex));
    store.CurrentIndex = static_cast<std::int16_t>(count);
}

bool ReadLabelsPastTable(const DataFile& file, const PaintRecord& visit) {
    LineReader reader(file.Opened.Get(), file.TailEnd, file.UnixLines, file.TailStart);
    bool cut = false;
    LabelRecord record;
    while (!reader.AtEnd()) {
        if (int error = ReadRecord(reader, record, cut, file.Encoding))
            FailOnFile(ReadStep, "read", file.DataFileName, error);
        visit(record);
    }
    return cut;
}

void SaveDatabase(LabelStore& store, DataFile& file) {
    std::string lines = TableLines(store);
    // Nothing is written over a file another program changed: a table that holds nothing the
    // file lacks leaves it as it is, any other goes elsewhere (the shell's emergency save).
    if (const FileChange change = CheckFileAsRead(file); change != FileChange::None)
        file.ChangedElsewhere = ChangeInWords(change);
    if (!file.ChangedElsewhere.empty()) {
        if (lines == file.SyncedTable) return;
        FailChangedElsewhere(SaveCheckStep, file);
    }
    // A file to be made UTF-8 is written even so: that is what LABELDESK_ENCODING=utf-8 asks for.
    if (!file.ToBeMadeUtf8 && HoldsSavedText(file, lines)) return;
    // The table is made UTF-8 once the file is: a save that fails leaves both as they were.
    const bool toUtf8 = file.ToBeMadeUtf8;
    std::unique_ptr<LabelStore> converted;
    off_t tailSize = file.TailSize;
    if (toUtf8) {
        converted = std::make_unique<LabelStore>(store);
        for (LabelRecord& record : converted->LabelTable) ConvertToUtf8(record);
        ConvertToUtf8(converted->EditBuffer);
        converted->Encoding = TextEncoding::Utf8;
        lines = TableLines(*converted);
        if (int error = WrittenTailSize(file, tailSize, true))
            FailOnFile(ReadStep, "read", file.DataFileName, error);
    }
    if (file.LoadDropped || toUtf8) KeepBackup(file, file.Opened.Get());
    const NewText text = TableText(FileHead(file) + lines, file, toUtf8, tailSize);
    // From the first byte written on, the file is no longer the one loaded.
    file.LoadedAsSaved = false;
    FileDescriptor* lock = file.Opened.IsOpen() ? &file.Opened : nullptr;
    const ExpectedFile expected = ExpectedAsRead(file);
    file.Writing = true;
    if (std::optional<ReplaceFailure> failure =
            ReplaceFile(file.DataFileName, text, lock, file.NullDevice ? nullptr : &expected)) {
        // A new file renamed into place fails before the file is touched; a write in place gets
        // the old text back, unless that fails too.
        const FileChange now = CheckFileAsRead(file);
        if (failure->Step == ReplaceStep::Check) {
            // Changed while the new text was being written: the file is as the other program left
            // it.
            file.Writing = false;
            file.ChangedElsewhere = now == FileChange::None ? "changed" : ChangeInWords(now);
            FailChangedElsewhere(SaveCheckStep, file);
        }
        AfterFailedReplace(file, *failure, now);
        FailReplace(SaveStep(failure->Step), "save", file, *failure);
    }
    file.Writing = false;
    file.OldText.reset();
    // The file as written is the file as read from here on.
    if (!file.NullDevice) file.AsRead = FileAsWritten(file.Opened.Get());
    file.SyncedTable = std::move(lines);
    file.TailSize = tailSize;
    file.Wrote = true;
    if (toUtf8) {
        store = std::move(*converted);
        file.Encoding = TextEncoding::Utf8;
        file.ToBeMadeUtf8 = false;
        file.MadeUtf8 = true;
    }
    // The file now holds what was written: the labels past the 300th follow the table.
    file.TailStart = static_cast<off_t>(text.Size) - file.TailSize;
    file.TailEnd = static_cast<off_t>(text.Size);
    file.UnixLines = false;
}

namespace {

[[noreturn]] void FailAppend(FailureLocation where, const DataFile& file, int error) {
    FailOnFile(where, "append to", file.DataFileName, error);
}

// A file another program only added to may take the label at its end, which overwrites nothing
// of that program's; any other change refuses it, and the label, in the table, goes with the
// table to the emergency save.
[[noreturn]] void RefuseAppend(DataFile& file, FileChange change) {
    file.ChangedElsewhere = ChangeInWords(change);
    FailChangedElsewhere(AppendCheckStep, file);
}

// The data file opened for the label's write, refused where its name has come to name something
// else since it was looked at.
FileDescriptor OpenForAppend(DataFile& file) {
    FileDescriptor fd;
    if (int error = OpenFile(file.DataFileName, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, fd))
        FailAppend(AppendOpenStep, file, error);
    struct stat opened {};
    if (Files().Stat(fd.Get(), &opened) != 0) FailAppend(AppendOpenStep, file, errno);
    if (!file.NullDevice) {
        if (!S_ISREG(opened.st_mode)) RefuseAppend(file, FileChange::NotAFile);
        if (opened.st_dev != file.AsRead.Device || opened.st_ino != file.AsRead.Inode)
            RefuseAppend(file, FileChange::Replaced);
    }
    if (Files().SetStatusFlags(fd.Get(), 0) != 0) FailAppend(AppendOpenStep, file, errno);
    return fd;
}

// The lines that add `record` to a file of this shape.
std::string AppendedLines(const LabelRecord& record, const FileShape& shape) {
    // The new lines end as the file's lines do: a Unix text file must stay one, or the next load
    // would take its line feeds for characters and run all its labels together.
    const char* lineEnd = shape.UnixLines ? "\n" : "\r\n";
    // A hand-edited file whose last line has no line end would swallow the new label's code into
    // that line; end it first.
    std::string lines = shape.LastLineEnded ? "" : lineEnd;
    // A last label cut short (a file that ends inside a label) loads with empty fields; the file
    // gets them as empty lines, or the new label's lines would fill them instead.
    for (long missing = (FieldCount - shape.LineCount % FieldCount) % FieldCount; missing > 0;
         --missing)
        lines += lineEnd;
    lines += RecordLines(record, lineEnd);
    return lines;
}

// Where text follows the first Ctrl-Z (or a carriage return no line holds), the file is kept as
// it was and then written anew with the label in place of that Ctrl-Z and nothing after it.
void AppendByWritingAnew(const LabelStore& store, DataFile& file, int fd, const FileShape& shape,
                         const std::string& lines) {
    KeepBackup(file, fd);
    const off_t end = shape.End;
    NewText text{static_cast<std::size_t>(end) + lines.size(),
                 [fd, end, &lines](int target, int oldText) {
                     // Written over itself, the part kept stands where it stood.
                     if (oldText < 0)
                         if (int error = CopyBytes(fd, 0, end, target, {})) return error;
                     if (oldText >= 0)
                         if (int error = SeekTo(target, end)) return error;
                     return WriteAll(target, lines);
                 }};
    FileDescriptor* lock = file.Opened.IsOpen() ? &file.Opened : nullptr;
    struct stat now {};
    if (Files().Stat(fd, &now) != 0) FailAppend(AppendWriteStep, file, errno);
    const ExpectedFile expected{now.st_dev, now.st_ino, now.st_size, now.st_mtim};
    file.Writing = true;
    if (std::optional<ReplaceFailure> failure =
            ReplaceFile(file.DataFileName, text, lock, &expected)) {
        const FileChange found = CheckFileAsRead(file);
        if (failure->Step == ReplaceStep::Check && found == FileChange::None)
            RefuseAppend(file, FileChange::Rewritten);
        AfterFailedReplace(file, *failure, found);
        FailReplace(AppendWriteStep, "append to", file, *failure);
    }
    file.Writing = false;
    AddedToFile(file, store, lock ? lock->Get() : fd);
}

// Ctrl-Z again from `at` to `size`, as the file held before a write there failed.
void PutBackEndMarks(int fd, off_t at, off_t size) {
    if (SeekTo(fd, at) != 0) return;
    const std::string marks(std::min<off_t>(size - at, ChunkSize), EndOfFileMark);
    int putBack = 0;
    for (off_t left = size - at; left > 0 && putBack == 0; left -= static_cast<off_t>(marks.size()))
        putBack =
            WriteAll(fd, std::string_view(marks).substr(0, std::min<off_t>(left, marks.size())));
    TruncateFile(fd, size);
}

// Where what follows the end is Ctrl-Z alone, the label is written over it; on failure it is
// put back as it was.
void AppendOverEndMarks(const LabelStore& store, DataFile& file, FileDescriptor& fd,
                        const FileShape& shape, const std::string& lines) {
    const off_t at = shape.End;
    if (int error = SeekTo(fd.Get(), at)) FailAppend(AppendWriteStep, file, error);
    file.Writing = true;
    int error = WriteAll(fd.Get(), lines);
    const off_t end = at + static_cast<off_t>(lines.size());
    if (!error && end < shape.Size) error = TruncateFile(fd.Get(), end);
    if (error) {
        // All or nothing: put back what the file held, so no half label is left.
        PutBackEndMarks(fd.Get(), at, shape.Size);
        file.Writing = CheckFileAsRead(file) != FileChange::None;
        FailAppend(AppendWriteStep, file, error);
    }
    file.Wrote = true;
    AddedToFile(file, store, fd.Get());
    // A close that fails (as a network file system tells of a write it could not finish) leaves
    // the label maybe nowhere in the file: the table, which holds it, goes to the emergency save.
    if (int closeError = fd.Close())
        FailOnFile(AppendCloseStep, "append to", file.DataFileName, closeError,
                   "closing it after the write failed");
    file.Writing = false;
}

}  // namespace

void AppendRecordToFile(LabelStore& store, DataFile& file) {
    // Half a label must not be left for the next start to read: a signal waits for the end.
    BreakDeferred whole;
    const FileChange change = CheckFileAsRead(file);
    // A file to be made UTF-8 is written whole, the added label with the others; one another
    // program added to keeps what that program wrote, and takes the label in code page 437.
    if (file.ToBeMadeUtf8 && change == FileChange::None && file.ChangedElsewhere.empty()) {
        SaveDatabase(store, file);
        return;
    }
    if (change == FileChange::Grew && file.ChangedElsewhere.empty())
        file.ChangedElsewhere = ChangeInWords(change);
    else if (change != FileChange::None && change != FileChange::Grew)
        RefuseAppend(file, change);
    // An added label is written without a sync: the quit after it writes the file anew, synced,
    // as it always has.
    file.LoadedAsSaved = false;
    FileDescriptor fd = OpenForAppend(file);
    FileShape shape;
    if (int error = ShapeOf(fd.Get(), shape, file.Setting)) FailAppend(AppendTrimStep, file, error);
    // The label goes where the next load reads it: in place of the first Ctrl-Z.
    const std::string lines = AppendedLines(store.Slot(store.CurrentIndex), shape);
    if (shape.TextAfterEnd || shape.LoneCrAtEnd)
        AppendByWritingAnew(store, file, fd.Get(), shape, lines);
    else
        AppendOverEndMarks(store, file, fd, shape, lines);
}

FileEncoding NextStartReading(const DataFile& file) {
    if (!file.Wrote || file.Encoding != TextEncoding::Cp437 ||
        file.Setting != EncodingSetting::Detect || file.NullDevice)
        return {};
    FileDescriptor fd;
    if (OpenFile(file.DataFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd) != 0)
        return {};
    EncodingLook look;
    std::string chunk;
    for (off_t at = 0;; at += static_cast<off_t>(chunk.size())) {
        if (ReadChunkAt(fd.Get(), at, ChunkSize, chunk) != 0) return {};
        if (chunk.empty()) break;
        const std::size_t mark = chunk.find(EndOfFileMark);
        look.Add(std::string_view(chunk).substr(0, mark));
        if (mark != std::string::npos) break;
    }
    return look.Result(EncodingSetting::Detect);
}

bool WrittenFileReadsAsUtf8(const DataFile& file) {
    return NextStartReading(file).Encoding == TextEncoding::Utf8;
}

EmergencySaveResult EmergencySave(const LabelStore& store, const DataFile& file) {
    // A second signal, or the hang-up that comes after a terminate signal, must not stop it.
    BreakDeferred whole;
    std::string lines = TableLines(store);
    // The file still holds every label the table does: there is nothing to keep.
    if (!file.Writing && lines == file.SyncedTable) {
        struct stat named {};
        const FileChange change =
            file.NullDevice ? FileChange::None
                            : LookAtFile(file.DataFileName, file.AsRead, file.Opened.Get(), named);
        if (change == FileChange::None || change == FileChange::Grew) return {"", 0, true, false};
    }
    // A save that failed for the file-size limit must not take this one with it.
    RaiseFileSizeLimit();
    const int tailSource = TailSource(file);
    auto tailLeftOut = std::make_shared<bool>(tailSource < 0);
    const NewText text = EmergencyText(FileHead(file) + lines, file, tailSource, tailLeftOut);
    // Beside /dev/null is no place for labels: they go to the next place at once.
    // The labels are no more open to others than the data file they come from.
    std::optional<mode_t> mode;
    if (struct stat info{};
        !file.NullDevice && file.Opened.IsOpen() && Files().Stat(file.Opened.Get(), &info) == 0)
        mode = info.st_mode & NewFileMode();
    const SavedAs saved =
        SaveInFirstFreePlace(file.DataFileName, EmergencySuffix, text, !file.NullDevice, mode);
    return {saved.Name, saved.Error, false, *tailLeftOut && file.TailEnd > file.TailStart,
            file.Damaged};
}

}  // namespace labeldesk
