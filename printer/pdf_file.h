// The file LABELDESK_PRINTER=pdf:PATH names. It can never be one of the data file's own files
// (the data file, its backups, its emergency saves), under any name that leads to one; each job's
// PDF replaces it through a new file renamed into place, never written into an old one.
#pragma once

#include <string>
#include <string_view>

namespace labeldesk {

// Replaces the file at `pdfPath` (or, for a symbolic link, the file it leads to) with `pdf`,
// whole or not at all: "" or why it failed, in words. A file of the data file's own is refused
// again here, for a link may have been turned to one since the start; so is a file that is no
// regular file (a pipe or a device would keep the form waiting).
std::string WritePdfFile(const std::string& pdfPath, std::string_view pdf,
                         const std::string& dataFileName);

}  // namespace labeldesk
