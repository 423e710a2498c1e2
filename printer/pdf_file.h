// The file LABELDESK_PRINTER=pdf:PATH names. It can never be one of the data file's own files
// (the data file, its backups, its emergency saves), under any name that leads to one; each job's
// PDF replaces it through a new file renamed into place, never written into an old one.
#pragma once

#include <string>
#include <string_view>

namespace labeldesk {

// One of the data file's own files that a PDF file would be: what it is, in words ("the data
// file", "the data file's backup"), and its name as the user knows it ("QEVA.DAT~").
struct DataFileClash {
    std::string What;
    std::string Name;
    bool Found() const { return !Name.empty(); }
};

// Whether `pdfPath` is the data file `dataFileName` or one of its backups (NAME~, NAME.~1~, ...)
// or emergency saves (NAME.save, NAME.save.1, ..., beside it or in the home directory): by name,
// once both are made absolute and every symbolic link on the way is followed, and by device and
// inode where the files are there.
DataFileClash ClashWithDataFile(const std::string& pdfPath, const std::string& dataFileName);

// Replaces the file at `pdfPath` (or, for a symbolic link, the file it leads to) with `pdf`,
// whole or not at all: "" or why it failed, in words. A file of the data file's own is refused
// again here, for a link may have been turned to one since the start; so is a file that is no
// regular file (a pipe or a device would keep the form waiting).
std::string WritePdfFile(const std::string& pdfPath, std::string_view pdf,
                         const std::string& dataFileName);

}  // namespace labeldesk
