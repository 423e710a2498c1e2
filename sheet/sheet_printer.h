// Printing on sheets or rolls of labels: each print command's labels become one PDF, drawn by
// labeldesk-sheet in a process of its own, so that cairo and the fonts never load into the form.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "printer/printer.h"
#include "sheet/sheet_layout.h"

namespace labeldesk {

// LABELDESK_PRINTER names a PDF file with this prefix: "pdf:labels.pdf". Only with a sheet layout
// set; without one the whole value is a device or file path, as it always was.
constexpr const char* PdfPrinterPrefix = "pdf:";
constexpr const char* SheetProgramName = "labeldesk-sheet";

// The PDF of each job replaces what the file at `path` held, whole or not at all; a file of the
// data file `dataFileName`'s own is never written (see sheet/pdf_file.h).
std::unique_ptr<Printer> OpenPdfFilePrinter(const std::string& path, const SheetSettings& settings,
                                            const std::string& sheetProgram,
                                            const std::string& dataFileName);

// The labels of a job drawn as a PDF: the job's lines in the data file's form (six lines a label,
// five lines and a blank), given to `sheetProgram` on its standard input with the settings on its
// command line; its standard output is the PDF. Gives "" and the PDF, or why it failed.
// The program is never waited for without end: one that says nothing for as long as a printer is
// waited for (PrinterWaitMilliseconds), or that the user stops with Escape (`cancelled`), fails
// the job, and a break ends the print as it does everywhere; either way the program is ended
// (SIGTERM, then SIGKILL after half a second) and reaped before this returns.
struct DrawnSheet {
    std::string Pdf;
    std::string Failure;
};
DrawnSheet DrawSheet(const std::string& dataText, const SheetSettings& settings,
                     const std::string& sheetProgram, const std::function<bool()>& cancelled);

// Where labeldesk-sheet is: beside the program, else where the build made it.
std::string SheetProgramPath();

}  // namespace labeldesk

namespace labeldesk {

// Why the printer LABELDESK_PRINTER names cannot take sheets, or "" when it can: a device or file
// takes text, so only a PDF file or a CUPS queue does, and the PDF file may not be one of the
// files of the data file `dataFileName`. A CUPS queue gets each job's PDF as one application/pdf
// job on the sheet's media, unscaled.
std::string SheetPrinterRefusal(const std::string& dataFileName);
// The printer LABELDESK_PRINTER names, for labels drawn on sheets; SheetPrinterRefusal() was "".
std::unique_ptr<Printer> OpenSheetPrinter(const SheetSettings& settings,
                                          const std::string& dataFileName);

}  // namespace labeldesk
