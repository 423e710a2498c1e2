#include "printer/pdf_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "system/data_file_clash.h"
#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {

namespace {

std::string Reason(int error, const std::string& path) {
    return std::string(std::strerror(error)) + ": " + path;
}

// The new file of a PDF: it goes unless it was renamed into place, also when a break ends the
// write halfway.
struct NewPdf {
    ~NewPdf() {
        if (Path.empty() || Named) return;
        Fd.Close();
        RemoveFile(Path);
    }
    FileDescriptor Fd;
    std::string Path;
    bool Named = false;
};

}  // namespace

std::string WritePdfFile(const std::string& pdfPath, std::string_view pdf,
                         const std::string& dataFileName) {
    // The file renamed over is the one that was checked.
    std::string target;
    if (const DataFileClash clash = ClashWithDataFile(pdfPath, dataFileName, &target);
        clash.Found())
        return "the PDF would replace \"" + clash.Name + "\"";
    struct stat old {};
    const bool exists = Files().LinkStat(target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) return Reason(ELOOP, pdfPath);
    if (exists && !S_ISREG(old.st_mode)) return "not a regular file: " + pdfPath;

    NewPdf fresh;
    if (int error = MakeTemporaryFile(DirectoryOf(target), fresh.Fd, fresh.Path))
        return Reason(error, pdfPath);
    Files().ChangeMode(fresh.Fd.Get(), exists ? old.st_mode & 07777 : NewFileMode());
    int error = WriteAll(fresh.Fd.Get(), pdf);
    if (!error) error = SyncFile(fresh.Fd.Get());
    if (!error) error = fresh.Fd.Close();
    if (!error) error = RenameFile(fresh.Path, target);
    if (error) return Reason(error, pdfPath);
    fresh.Named = true;
    return {};
}

}  // namespace labeldesk
