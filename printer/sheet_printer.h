// Printing on sheets or rolls of labels: each print command's labels become one PDF, drawn by
// labeldesk-sheet in a process of its own, so that cairo and the fonts never load into the form.
// The PDF goes to a file, or to a CUPS queue as a document on the sheet's own media.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "label/sheet_layout.h"
#include "printer/cups_printer.h"
#include "printer/printer.h"

namespace labeldesk {

constexpr const char* SheetProgramName = "labeldesk-sheet";

// The PDF of each job replaces what the file at `path` held, whole or not at all; a file of the
// data file `dataFileName`'s own is never written (printer/pdf_file.h).
std::unique_ptr<Printer> OpenPdfFilePrinter(const std::string& path, const SheetSettings& settings,
                                            const std::string& sheetProgram,
                                            const std::string& dataFileName);
// Each job's PDF goes to the CUPS queue `queueName` ("" the default) as one application/pdf job,
// unscaled, on the queue's own media of the sheet's size (either way round) with each label's
// lines kept inside that media's margins, else on the sheet's size by its PWG name, cut and as dark
// as the settings ask through the driver's own options (FindQueueSettings). A sheet whose lines
// would need type below SmallestTypeSize there, or a cut or darkness the queue has no option for,
// is refused, nothing sent.
std::unique_ptr<Printer> OpenSheetQueuePrinter(const std::string& queueName,
                                               const SheetSettings& settings,
                                               const std::string& sheetProgram);

// A CUPS queue without a sheet layout: a label printer's driver queue (its default media at most
// LabelPrinterWidth wide) gets each label drawn on one page of that media, in the layout of its
// roll (RollForMedia), as a sheet queue would; any other queue gets the labels as text
// (OpenCupsPrinter).
std::unique_ptr<Printer> OpenLabelQueuePrinter(const std::string& queueName,
                                               const std::string& sheetProgram);

// How a sheet goes to a CUPS queue, as the queue says what it prints on: on the queue's own media
// of the job's page (JobPageSize: the sheet, or a continuous roll's longest label, of
// `mostDrawnLines` lines, as long as the queue's margins at its ends make it), either way round,
// each label's lines inside that media's margins; else on the page's size by its PWG name
// (MediaName), no margins known. Failure (UTF-8, as every printer's
// message) says why it cannot go: the queue could not be asked, or its margins leave too little
// room for the lines (Refused), which is found before anything is drawn or sent.
struct QueueSheet {
    std::string Media;
    PageMargins Margins;
    std::string Failure;
    bool Refused = false;
};
QueueSheet SheetOnQueue(CupsQueue& queue, const SheetSettings& settings, int mostDrawnLines);
// The job options of such a sheet: its media, unscaled.
CupsQueue::JobOptions SheetJobOptions(const QueueSheet& sheet);
// The job options of a sheet's cut and darkness (SheetSettings::CutWhen, Darkness) on `queue`: for
// each one given, the driver's own option and choice (CupsQueue::FindSetting), asked of the server
// now. Failure (UTF-8) says why they cannot go: the queue could not be asked, or it has no such
// option or choice (Refused, the sentence naming its choices; Brief says it in words short enough
// for the form's banner), found before anything is sent.
struct QueueSettingOptions {
    CupsQueue::JobOptions Options;
    std::string Failure;
    bool Refused = false;
    std::string Brief;
};
QueueSettingOptions FindQueueSettings(CupsQueue& queue, const SheetSettings& settings);

// The labels of a job drawn as a PDF: the job's labels' fields (AddToLabelStream, in `encoding`)
// given to `sheetProgram --labels` on its standard input in a label stream whose header carries
// `settings` whole (LabelStreamStartFor, label/label_stream.h); its standard output is the PDF.
// It runs with only the form's variables it needs to run and find its fonts (PATH, HOME and the
// XDG folders, TMPDIR, the locale, FONTCONFIG_FILE...), none that could change the print. Gives
// "" and the PDF, or why it failed.
// The program is never waited for without end: one that says nothing for as long as a printer is
// waited for (PrinterWaitMilliseconds), or that the user stops with Escape (`cancelled`), fails
// the job, and a break ends the print as it does everywhere; so does one that writes more than
// any sheet's PDF takes (256 MiB, "labeldesk-sheet wrote more than 256 MiB"), so that it cannot
// fill the form's memory. Either way the program is ended (SIGTERM, then SIGKILL after half a
// second) and reaped before this returns.
struct DrawnSheet {
    std::string Pdf;
    std::string Failure;
};
DrawnSheet DrawSheet(std::string_view labelFields, TextEncoding encoding,
                     const SheetSettings& settings, const std::string& sheetProgram,
                     const std::function<bool()>& cancelled);

// A label product's layout (LABELDESK_SHEET="Avery L7160"), as `sheetProgram --describe` gives
// it, named by `product`; or the program's sentence on why there is none. The catalogue's reader
// stays in labeldesk-sheet, run in the form's environment (LABELDESK_TEMPLATES_DIR,
// XDG_DATA_DIRS), once, at start. Waited for as DrawSheet waits.
LayoutChoice DescribeProduct(std::string_view product, const std::string& sheetProgram);

// Why the font family `family` cannot be printed in, as `sheetProgram --describe-font` says
// (fontconfig has no such family), or "". Run in the form's environment, as DescribeProduct is,
// once, at start.
std::string FontRefusalOf(std::string_view family, const std::string& sheetProgram);

// The position the next print starts at, once a print starting at `start` has used `labels`
// positions of a sheet of `perPage`: the one after its last, and 1 again past the sheet's end.
int NextStart(int start, int labels, int perPage);

// Where labeldesk-sheet is: beside the program, else where the build made it.
std::string SheetProgramPath();

}  // namespace labeldesk
