// The printer service: a device or file written as a raw byte stream, or a CUPS queue. One print
// command is one job; its lines go out as they are printed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace labeldesk {

enum class PrintStatus {
    Done,    // everything reached the printer (or nothing was to be printed)
    Held,    // the job was accepted but waits (a paused queue); Message says so
    Failed,  // the printer failed; Message says why, in words a user can act on
};

struct PrintOutcome {
    PrintStatus Status = PrintStatus::Done;
    std::string Message;
};

class Printer {
  public:
    virtual ~Printer() = default;
    // Starts a print command's job. Nothing is sent until its first line; a job without lines
    // sends nothing at all.
    virtual void BeginJob(std::string_view title) = 0;
    // Sends the text followed by CR LF. After a failure the job's remaining lines are dropped and
    // false is returned.
    virtual bool PrintLine(std::string_view text) = 0;
    // Completes the job (or cancels what was sent of a failed one) and says how it went.
    virtual PrintOutcome EndJob() = 0;

    // Sends a whole document of a given type ("application/pdf") as one job of its own, with
    // job options such as the media (name, value); it goes as it is, not as lines. A printer
    // that takes only text fails it.
    using JobOptions = std::vector<std::pair<std::string, std::string>>;
    virtual PrintOutcome SendDocument(std::string_view title, std::string_view document,
                                      const std::string& format, const JobOptions& options) {
        (void)title, (void)document, (void)options;
        return {PrintStatus::Failed, "This printer takes text, not " + format};
    }

    // How a printer that waits tells whether the user has asked to stop (Escape): looked at
    // while a line waits on the printer.
    void WatchForCancel(std::function<bool()> cancelled) { Cancelled = std::move(cancelled); }

  protected:
    bool CancelAsked() const { return Cancelled && Cancelled(); }

  private:
    std::function<bool()> Cancelled;
};

// The printer named by LABELDESK_PRINTER: "cups:NAME" a CUPS queue ("cups:" the default queue),
// any other non-empty value a device or file path, unset or empty the file LPT1.PRN. A device that
// cannot be opened now is tried again at the first job.
std::unique_ptr<Printer> OpenPrinter();

// A device or file opened for appending.
std::unique_ptr<Printer> OpenDevicePrinter(const std::string& path);

// A print the user stopped with Escape while the printer kept it waiting fails with these words.
constexpr const char* PrintingCancelled = "printing cancelled";

constexpr const char* PrinterVariable = "LABELDESK_PRINTER";
constexpr const char* DefaultPrinterFile = "LPT1.PRN";

}  // namespace labeldesk
