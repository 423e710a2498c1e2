// The data file: seven CR LF lines per label (code, sort key, lines 1 to 5), code page 437 bytes,
// no header, no trailer. People edit it by hand and older copies of the program read it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/label_table.h"

namespace labeldesk {

constexpr int MaxFileNameLength = 50;
constexpr const char* DefaultDataFileName = "QEVA.DAT";
constexpr char EndOfFileMark = 26;  // Ctrl-Z: nothing after it is read

struct DataFile {
    std::string DataFileName = DefaultDataFileName;
    // Labels past the 300th that the table has no room for, as they stood in the file (up to a
    // Ctrl-Z). They are not shown, and are written back after the table so that none is lost.
    std::string KeptTail;
};

// Called for each label loaded, in turn, so the form shows them flashing by.
using PaintRecord = std::function<void(const LabelRecord&)>;

// The seven lines of one record, each ended by CR LF (or the given line end).
std::string RecordLines(const LabelRecord& record, const char* lineEnd = "\r\n");

// Fills slots 1.. from the file's bytes; returns the number of labels read (at most 300) and puts
// what follows the 300th label into `tail`.
int ParseLabels(std::string_view bytes, LabelStore& store, std::string& tail);

// Reads the data file (creating it empty when missing) into the table; the last label read
// becomes current. A failure ends the program with the runtime error report.
void LoadDatabase(LabelStore& store, DataFile& file, const PaintRecord& paint);
// Replaces the data file by slots 1 to RecordCount (and the kept tail). The new text is written
// beside the file and renamed over it, so a failure leaves the previous file whole.
void SaveDatabase(const LabelStore& store, const DataFile& file);
// Adds the current slot's seven lines at the end of the data file, all or nothing.
void AppendRecordToFile(const LabelStore& store, const DataFile& file);

}  // namespace labeldesk
