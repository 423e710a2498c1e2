// Whether a file the program is asked to write is one of the data file's own: the data file, its
// backups, its emergency saves, under any name that leads to one. The form's pdf: printer, the PDF
// of labeldesk-sheet -o and the CSV of labeldesk-csv export -o are never written over one.
#pragma once

#include <string>

namespace labeldesk {

// One of the data file's own files that an output would be: what it is, in words ("the data
// file", "the data file's backup"), and its name as the user knows it ("QEVA.DAT~").
struct DataFileClash {
    std::string What;
    std::string Name;
    bool Found() const { return !Name.empty(); }
};

// Whether `outputPath` is the file `dataFileName` or one of its backups (NAME~, NAME.~1~, ...)
// or emergency saves (NAME.save, NAME.save.1, ..., beside it or in the home directory): by name,
// once both are made absolute and every symbolic link on the way is followed, and by device and
// inode where the files are there. `fileWords` names the file in What ("the CSV file").
// With `target`, it gets where `outputPath` leads, every link followed (where a link to no file
// would make it), looked at in the same look as the check, so that a write there writes the file
// that was checked.
DataFileClash ClashWithDataFile(const std::string& outputPath, const std::string& dataFileName,
                                std::string* target = nullptr,
                                const std::string& fileWords = "the data file");

// A name under which the check above finds the file open as standard input or output (0 or 1),
// where that is a regular file (a shell's < FILE or >> FILE); "" where it is none, as a pipe or a
// terminal cannot be one of the data file's files.
std::string NameOfStandardFile(int fd);

}  // namespace labeldesk
