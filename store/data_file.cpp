#include "store/data_file.h"

#include <fcntl.h>

#include <cstring>

#include "system/failure.h"
#include "system/files.h"
#include "system/replace_file.h"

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
    throw RuntimeError{
        FileErrorCode(error), where,
        std::string("cannot ") + doing + " data file \"" + name + "\": " + std::strerror(error)};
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
    }
    return SaveCreateStep;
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
        FileDescriptor created;
        if (int error = OpenFile(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666, created))
            FailOnFile(CreateStep, "create", name, error);
        if (int error = created.Close()) FailOnFile(CreateStep, "create", name, error);
    }
    FileDescriptor fd;
    if (int error = OpenFile(name, O_RDONLY | O_CLOEXEC, 0, fd))
        FailOnFile(OpenForReadingStep, "open", name, error);
    std::string bytes;
    if (int error = ReadAll(fd.Get(), bytes)) FailOnFile(ReadStep, "read", name, error);
    if (int error = fd.Close()) FailOnFile(CloseAfterReadingStep, "read", name, error);

    int count = ParseLabels(bytes, store, file.KeptTail);
    store.RecordCount = static_cast<std::int16_t>(count);
    for (store.CurrentIndex = 1; store.CurrentIndex <= count; ++store.CurrentIndex)
        if (paint) paint(store.Slot(store.CurrentIndex));
    store.CurrentIndex = static_cast<std::int16_t>(count);
}

void SaveDatabase(const LabelStore& store, const DataFile& file) {
    std::string text;
    for (int slot = 1; slot <= store.RecordCount; ++slot) text += RecordLines(store.Slot(slot));
    text += file.KeptTail;
    if (std::optional<ReplaceFailure> failure = ReplaceFile(file.DataFileName, text))
        FailOnFile(SaveStep(failure->Step), "save", file.DataFileName, failure->Error);
}

void AppendRecordToFile(const LabelStore& store, const DataFile& file) {
    const std::string& name = file.DataFileName;
    auto fail = [&](FailureLocation where, int error) {
        FailOnFile(where, "append to", name, error);
    };
    // The file is made anew if it has gone since start-up: the label must not be lost for that.
    FileDescriptor fd;
    if (int error = OpenFile(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666, fd))
        fail(AppendOpenStep, error);
    std::string bytes;
    if (int error = ReadAll(fd.Get(), bytes)) fail(AppendTrimStep, error);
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
    if (int error = SeekTo(fd.Get(), at)) fail(AppendWriteStep, error);
    int error = WriteAll(fd.Get(), lines);
    const off_t end = at + static_cast<off_t>(lines.size());
    if (!error && end < static_cast<off_t>(bytes.size())) error = TruncateFile(fd.Get(), end);
    if (error) {
        // All or nothing: put back what the file held, so no half label is left.
        if (SeekTo(fd.Get(), at) == 0 && WriteAll(fd.Get(), bytes.substr(cut)) == 0)
            TruncateFile(fd.Get(), static_cast<off_t>(bytes.size()));
        fail(AppendWriteStep, error);
    }
    if (int closeError = fd.Close()) fail(AppendCloseStep, closeError);
}

}  // namespace labeldesk
