// A printer device (/dev/usb/lp0, /dev/lp0) or a plain file standing in for one. Each line goes
// to the device with one write as it is printed, so a label is on paper as soon as it is sent.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/cp437.h"
#include "printer/printer.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

class DevicePrinter final : public Printer {
  public:
    // Opened now if it is there; a printer that is not is looked for again at the first line.
    explicit DevicePrinter(std::string path) : Path(std::move(path)) { TryOpen(false); }
    ~DevicePrinter() override {
        if (Fd >= 0) ::close(Fd);
    }

    void BeginJob(std::string_view) override { Failure.clear(); }

    bool PrintLine(std::string_view text) override {
        if (!Failure.empty()) return false;
        EndIfBreakRequested();
        if (Fd < 0 && !TryOpen(true)) return Fail(OpenError);
        std::string line(text);
        line += "\r\n";
        std::size_t sent = 0;
        while (sent < line.size()) {
            ssize_t n = ::write(Fd, line.data() + sent, line.size() - sent);
            if (n < 0 && errno == EINTR) {
                // A printer that takes nothing must not keep the program from ending.
                EndIfBreakRequested();
                continue;
            }
            if (n <= 0) {
                Fail(n < 0 ? errno : EIO);
                // A device that went away is opened afresh at the next job.
                ::close(Fd);
                Fd = -1;
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    PrintOutcome EndJob() override {
        if (!Failure.empty()) return {PrintStatus::Failed, Failure};
        return {};
    }

  private:
    // A file is made where there is none, but not under /dev: a printer that is unplugged must
    // not turn into a file that swallows the labels. Opening does not wait for a pipe's reader.
    bool TryOpen(bool create) {
        int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        if (create && !Path.starts_with("/dev/")) flags |= O_CREAT;
        Fd = ::open(Path.c_str(), flags, 0666);
        OpenError = Fd < 0 ? errno : 0;
        if (Fd >= 0)
            ::fcntl(Fd, F_SETFL, O_APPEND);  // each line goes out whole, waiting if need be
        return Fd >= 0;
    }

    // The reason first, so that it shows even where a long device name has to be cut.
    bool Fail(int error) {
        Failure = Utf8ToCp437(std::string(std::strerror(error)) + ": " + Path);
        return false;
    }

    std::string Path;
    int Fd = -1;
    int OpenError = 0;
    std::string Failure;
};

}  // namespace

std::unique_ptr<Printer> OpenDevicePrinter(const std::string& path) {
    return std::make_unique<DevicePrinter>(path);
}

}  // namespace labeldesk
