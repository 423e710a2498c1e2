// The printer service. A print command is one job of labels; how a label reaches paper is the
// printer's own: a device, a file or a CUPS queue gets its lines as text, a sheet printer draws it
// in its place on a sheet or roll of labels. LABELDESK_PRINTER says which, read in one place
// (OpenPrinter).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "label/label_record.h"
#include "label/sheet_layout.h"

namespace labeldesk {

enum class PrintStatus {
    Done,    // everything reached the printer (or nothing was to be printed)
    Held,    // the job was accepted but waits (a paused queue); Message says so
    Failed,  // the printer failed; Message says why, in words a user can act on
};

struct PrintOutcome {
    PrintStatus Status = PrintStatus::Done;
    // In UTF-8, whatever the labels' encoding, as every message of the program is until the
    // banner that shows it (MessageBanner) or labeldesk-sheet's standard error.
    std::string Message;
    // A failed job of which the printer took nothing: none of it can print.
    bool NothingTaken = false;
};

class Printer {
  public:
    virtual ~Printer() = default;
    // Starts a print command's job. Nothing is sent until its first label; a job without labels
    // sends nothing at all.
    virtual void BeginJob(std::string_view title) = 0;
    // Prints one label (one copy of it), its fields as the data file holds them, in the data
    // file's encoding. After a failure the job's remaining labels are dropped and false is
    // returned.
    virtual bool PrintLabel(const LabelRecord& label, TextEncoding encoding) = 0;
    // Completes the job (or cancels what was sent of a failed one) and says how it went.
    virtual PrintOutcome EndJob() = 0;

    // How a printer that waits tells whether the user has asked to stop (Escape): looked at
    // while a label waits on the printer.
    void WatchForCancel(std::function<bool()> cancelled) { Cancelled = std::move(cancelled); }

  protected:
    bool CancelAsked() const { return Cancelled && Cancelled(); }
    const std::function<bool()>& CancelWatch() const { return Cancelled; }

  private:
    std::function<bool()> Cancelled;
};

// A printer that takes text: a label is its five lines as stored and then one blank line, each
// line ending CR LF, and nothing else goes to the printer. Each line goes out as it comes, its
// bytes as the data file holds them.
class TextPrinter : public Printer {
  public:
    bool PrintLabel(const LabelRecord& label, TextEncoding encoding) final {
        Encoding = encoding;
        bool printed = true;
        for (std::string_view line : label.Lines)
            if (!(printed = PrintLine(line))) break;
        printed = printed && PrintLine(" ");
        Encoding = TextEncoding::Cp437;
        return printed;
    }
    // Sends the text followed by CR LF; false once the job has failed.
    virtual bool PrintLine(std::string_view text) = 0;

  protected:
    // The encoding of the text PrintLine is given: its label's, code page 437 for a line printed
    // on its own.
    TextEncoding LineEncoding() const { return Encoding; }

  private:
    TextEncoding Encoding = TextEncoding::Cp437;
};

// LABELDESK_PRINTER, as it is read: "cups:NAME" a CUPS queue ("cups:NAME/INSTANCE" an instance of
// it, with its lpoptions; "cups:" the default queue, found as lp finds it), "pdf:PATH" a PDF file
// (refused without a sheet layout; "pdf:" alone is a file of that name), any other non-empty value
// a device or file path, unset or empty the file LPT1.PRN.
enum class PrinterKind { Device, CupsQueue, PdfFile };
struct PrinterSetting {
    PrinterKind Kind = PrinterKind::Device;
    std::string Target;  // the path, or the queue's name ("" the default queue)
    std::string Value;   // the setting as it was given
};
PrinterSetting ReadPrinterSetting(std::string_view value);
// The same from the environment.
PrinterSetting PrinterFromEnvironment();

// The environment's settings, a label product looked up by labeldesk-sheet (DescribeProduct in
// printer/sheet_printer.h), so that the catalogue's reader never loads into the form. The form's
// one reading of these variables: labeldesk-sheet gets the settings whole (DescribeSettings). No
// settings at all (LABELDESK_SHEET unset or empty) is neither settings nor a refusal: the labels
// are printed as text. The type's variables (LABELDESK_SHEET_FONT, _ALIGN, _BOLD_FIRST, _LANGUAGE)
// are read with them, the family checked by labeldesk-sheet (FontRefusalOf); so are a CUPS
// queue's cut and darkness (LABELDESK_SHEET_CUT, _DARKNESS: ApplyQueueSettings), which the queue
// is asked for as a job goes to it.
SettingsChoice SettingsFromEnvironment();

// The printer a setting names, for a run on the data file `dataFileName`, printing text or, with
// sheet settings, labels drawn on sheets. A printer that cannot take what is printed (a device or
// file for a sheet; a PDF file that is one of the data file's own files) is refused with a
// sentence. A device that cannot be opened now is tried again at the first job; a CUPS queue is
// not asked for until then.
struct PrinterChoice {
    std::unique_ptr<Printer> ThePrinter;
    std::string Refusal;
};
PrinterChoice OpenPrinter(const PrinterSetting& setting, const std::optional<SheetSettings>& sheet,
                          const std::string& dataFileName);

// A device or file opened for appending.
std::unique_ptr<TextPrinter> OpenDevicePrinter(const std::string& path);

// A print the user stopped with Escape while the printer kept it waiting fails with these words.
constexpr const char* PrintingCancelled = "printing cancelled";

constexpr const char* PrinterVariable = "LABELDESK_PRINTER";
constexpr const char* DefaultPrinterFile = "LPT1.PRN";
constexpr const char* CupsPrinterPrefix = "cups:";
constexpr const char* PdfPrinterPrefix = "pdf:";

}  // namespace labeldesk
