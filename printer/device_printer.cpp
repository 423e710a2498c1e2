// A printer device (/dev/usb/lp0, /dev/lp0) or a plain file standing in for one. Each line goes
// to the device with one write as it is printed, so a label is on paper as soon as it is sent.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "printer/printer.h"
#include "printer/printer_wait.h"
#include "system/files.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

class DevicePrinter final : public TextPrinter {
  public:
    // Opened now if it is there; a printer that is not is looked for again at the first line.
    explicit DevicePrinter(std::string path) : Path(std::move(path)) { TryOpen(false); }

    void BeginJob(std::string_view) override { Failure.clear(); }

    PrintOutcome EndJob() override {
        if (!Failure.empty()) return {PrintStatus::Failed, Failure};
        return {};
    }

    bool PrintLine(std::string_view text) override {
        if (!Failure.empty()) return false;
        EndIfBreakRequested();
        if (!Device.IsOpen() && !TryOpen(true)) return Fail(OpenError);
        std::string line(text);
        line += "\r\n";
        // A printer that takes nothing must not keep the program, or the user, waiting for good.
        if (int error = WriteAllPatiently(Device.Get(), line, PrinterWaitMilliseconds(),
                                          [this] { return CancelAsked(); })) {
            if (error == ETIMEDOUT)
                Failure = "printer not responding: " + Path;
            else if (error == ECANCELED)
                Failure = PrintingCancelled;
            else
                Fail(error);
            // A device that went away is opened afresh at the next job.
            Device.Close();
            return false;
        }
        return true;
    }

  private:
    // A file is made where there is none, but not under /dev: a printer that is unplugged must
    // not turn into a file that swallows the labels. Opening does not wait for a pipe's reader.
    bool TryOpen(bool create) {
        int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        if (create && !Path.starts_with("/dev/")) flags |= O_CREAT;
        // The device stays one that does not block: a printer that waits is waited for here, where
        // the user can stop it.
        OpenError = OpenFile(Path, flags, 0666, Device);
        return OpenError == 0;
    }

    // The reason first, so that it shows even where a long device name has to be cut.
    bool Fail(int error) {
        Failure = std::string(std::strerror(error)) + ": " + Path;
        return false;
    }

    std::string Path;
    FileDescriptor Device;
    int OpenError = 0;
    std::string Failure;
};

}  // namespace

std::unique_ptr<TextPrinter> OpenDevicePrinter(const std::string& path) {
    return std::make_unique<DevicePrinter>(path);
}

}  // namespace labeldesk
