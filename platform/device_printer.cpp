// A printer device (/dev/usb/lp0, /dev/lp0) or a plain file standing in for one. Each line goes
// to the device with one write as it is printed, so a label is on paper as soon as it is sent.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/printer.h"

namespace labeldesk {

namespace {

class DevicePrinter final : public Printer {
public:
    explicit DevicePrinter(std::string path) : Path(std::move(path)) { TryOpen(); }
    ~DevicePrinter() override {
        if (Fd >= 0) ::close(Fd);
    }

    void BeginJob(std::string_view) override {
        Failure.clear();
        if (Fd < 0 && !TryOpen()) Fail(OpenError);
    }

    bool PrintLine(std::string_view text) override {
        if (!Failure.empty()) return false;
        std::string line(text);
        line += "\r\n";
        std::size_t sent = 0;
        while (sent < line.size()) {
            ssize_t n = ::write(Fd, line.data() + sent, line.size() - sent);
            if (n < 0 && errno == EINTR) continue;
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
    bool TryOpen() {
        Fd = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        OpenError = Fd < 0 ? errno : 0;
        return Fd >= 0;
    }

    // The reason first, so that it shows even where a long device name has to be cut.
    void Fail(int error) { Failure = std::string(std::strerror(error)) + ": " + Path; }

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
