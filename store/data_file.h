// The data file: seven CR LF lines per label (code, sort key, lines 1 to 5), code page 437 bytes
// or UTF-8 (store/file_encoding.h tells which), no header, no trailer. People edit it by hand and
// older copies of the program read it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "store/file_as_read.h"
#include "store/file_encoding.h"
#include "store/label_table.h"
#include "system/files.h"
#include "system/save_places.h"

namespace labeldesk {

constexpr const char* DefaultDataFileName = "QEVA.DAT";
constexpr char EndOfFileMark = 26;  // Ctrl-Z: nothing after it is read

struct DataFile {
    std::string DataFileName = DefaultDataFileName;
    // What LABELDESK_ENCODING asks for, read once when the program starts.
    EncodingSetting Setting = EncodingSetting::Detect;
    // The encoding of the file's bytes as loaded (the table's, LabelStore::Encoding, too), and of
    // the labels past the 300th that stay in it.
    TextEncoding Encoding = TextEncoding::Cp437;
    // The file begins with a UTF-8 byte-order mark: no part of the first label, and written back
    // at the start of every save.
    bool HasByteOrderMark = false;
    // A code page 437 file of bytes past ASCII, read where UTF-8 is asked for: its first write
    // makes it UTF-8, the file as it was kept first as the backup.
    bool ToBeMadeUtf8 = false;
    // The program made the file UTF-8.
    bool MadeUtf8 = false;
    // The program wrote the file (a save or an added label) in this run.
    bool Wrote = false;
    // The data file as it was opened for loading, open for the whole run: it holds the lock, and
    // the labels past the 300th, which the table has no room for, are copied from it when the
    // file is written again.
    FileDescriptor Opened;
    bool UnixLines = false;
    // Where the labels past the 300th stand in the opened file, up to its first Ctrl-Z, and how
    // many bytes they take written back (a Unix tail gets CR LF line ends).
    off_t TailStart = 0;
    off_t TailEnd = 0;
    off_t TailSize = 0;
    // Loading cut or skipped text the file held (a line longer than its field, text after a
    // Ctrl-Z, line ends that fold lines together; in a UTF-8 file a character not stored): the
    // file is kept as it was before it is first replaced.
    bool LoadDropped = false;
    // The file as loaded held just what a save of its labels writes: whole labels of CR LF lines,
    // nothing cut and nothing from a Ctrl-Z on. A save that finds the file as it was then and the
    // table's lines as loaded has nothing to write, and leaves the file alone. Cleared once the
    // program writes the file.
    bool LoadedAsSaved = false;
    // The file as the program last read or wrote it, to find a change another program made
    // before anything is written over it.
    FileAsRead AsRead;
    // The table's lines as the file holds them: as loaded, with the labels added since. A table
    // whose lines are still these has nothing the file lacks.
    std::string SyncedTable;
    // Another program changed the file while the form ran (what it found, in words: "grew",
    // "was cut shorter", ...): from then on nothing is written over it but an added label at
    // its end, where the file only grew.
    std::string ChangedElsewhere;
    // A write of the program's own to the file began and did not end: the file may hold part of
    // it, so it no longer holds the labels it held.
    bool Writing = false;
    // A write over the file in place that failed: the file as it was before it, a copy without a
    // name, which the labels past the 300th are read from once the file no longer holds them.
    std::shared_ptr<FileDescriptor> OldText;
    // ... and its old text could not be put back either: the file holds part of the new one.
    bool Damaged = false;
    // The backup's name once it has been made (NAME~, or NAME.~1~, ... where an earlier one is
    // there).
    std::string BackupName;
    // OpenDatabase made the file: there was none.
    bool MadeEmpty = false;
    // The data file is /dev/null: nothing is kept, and nothing goes beside it.
    bool NullDevice = false;
};

// The runtime error code of a write refused because another program changed the data file.
constexpr int ChangedElsewhereCode = 200;

// How the data file differs from what the program last read or wrote; a look that fails counts
// as a change. Where the bytes are the same but the times are not, the times are taken as read.
FileChange CheckFileAsRead(DataFile& file);

// Called for each label loaded, in turn, so the form shows them flashing by.
using PaintRecord = std::function<void(const LabelRecord&)>;

// The seven lines of one record, each ended by CR LF (or the given line end).
std::string RecordLines(const LabelRecord& record, const char* lineEnd = "\r\n");

// How a file's line ends are counted to choose how its lines are read.
struct LineEndCounts {
    long CrLf = 0;
    long LoneLf = 0;
    long LoneCr = 0;
};
// A file whose lone line feeds outnumber its CR LF pairs is a Unix text file: a line ends at a
// line feed, and a CR LF ends a line too. Any other file's lines end at a carriage return, and a
// line feed alone is a character of its line.
bool ReadsAsUnixText(const LineEndCounts& counts);

// Opens the data file for the run, creating it empty when missing, and locks it, so that a second
// copy of the program on the same file is refused. A file that is not a regular file (other than
// /dev/null) is refused. Done before the terminal is taken; a failure ends the program with the
// runtime error report.
void OpenDatabase(DataFile& file);
// Takes back an empty file that OpenDatabase made, for a run that ends before it began.
void ForgetMadeDatabase(DataFile& file);
// Reads the data file (opened by OpenDatabase, which it calls first if need be) into the table,
// in the encoding its bytes and file.Setting give (LabelStore::Encoding); the last label read
// becomes current. A failure ends the program with the runtime error report.
// A break signal ends a load that takes long.
void LoadDatabase(LabelStore& store, DataFile& file, const PaintRecord& paint);
// Reads the labels past the 300th, which LoadDatabase (called first, on the same file) leaves in
// the file, by the same rules, and visits each in turn: for a reader of the whole file. Gives
// whether a line was cut to its field. A failure is thrown as LoadDatabase's are.
bool ReadLabelsPastTable(const DataFile& file, const PaintRecord& visit);
// Replaces the data file by slots 1 to RecordCount and the labels past the 300th. The new text is
// written beside the file and renamed over it, so a failure leaves the previous file whole; a file
// written over in place instead gets its old text back where the write fails (ReplaceFile), and
// where that fails too, the failure says the file is damaged (DataFile::Damaged). A file that
// already holds just that text, as loaded and untouched since, is left as it is, unless it is to
// be made UTF-8: that is kept as its backup first, and then written in UTF-8, the table with it.
void SaveDatabase(LabelStore& store, DataFile& file);
// Adds the current slot's seven lines to the data file, all or nothing, where the next load reads
// them: at its end, or in place of a Ctrl-Z that ends it early. A file to be made UTF-8 is saved
// whole instead, unless another program added to it: then the label goes at its end in code page
// 437, over nothing of that program's.
void AppendRecordToFile(LabelStore& store, DataFile& file);
// How the next start reads a code page 437 file the program wrote, by the rule: as UTF-8 where its
// bytes happen to form UTF-8 (├⌐ are the bytes of é), with a byte-order mark where they begin with
// one too (a label begun with the glyphs ∩╗┐), otherwise as written. Every byte is kept, but the
// next start shows them otherwise unless LABELDESK_ENCODING=cp437 says. Code page 437 for a file
// the program did not write in code page 437 or could not read.
FileEncoding NextStartReading(const DataFile& file);
bool WrittenFileReadsAsUtf8(const DataFile& file);
// Writes the table as SaveDatabase would, but as a new file of a name of its own: beside the data
// file, else in the first place of SaveInFirstFreePlace's that takes it; never over the data file
// or an earlier file. Gives the name used; never fails the program.
// A table that holds nothing the data file lacks is not written at all.
struct EmergencySaveResult {
    std::string Name;  // empty when it could not be saved, or when nothing had to be
    int Error = 0;
    bool NothingToSave = false;  // the table is the file's, as loaded and added to
    // The labels past the 300th could no longer be read whole from the data file as it was read:
    // only the table is in the file saved.
    bool TailLeftOut = false;
    // The data file holds part of a write in place that failed (DataFile::Damaged): the file
    // saved is the one that holds every label.
    bool DataFileDamaged = false;
};
EmergencySaveResult EmergencySave(const LabelStore& store, const DataFile& file);

}  // namespace labeldesk
