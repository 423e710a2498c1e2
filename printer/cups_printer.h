// Printing to a CUPS queue: each print command becomes one job. A raw queue gets the bytes
// unchanged, as the device would; a queue with a driver gets them as UTF-8 text to lay out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "label/sheet_layout.h"
#include "printer/printer.h"

namespace labeldesk {

// A CUPS queue: a print command's labels as one job of text, or a whole document of a given
// type ("application/pdf", a sheet of labels) as one job of its own, with job options such as the
// media (name, value); a document goes as it is.
// A size of paper a queue prints on, as the queue names and lays it (width across the feed), with
// what the printer cannot print at its edges, in millimetres.
struct QueueMedia {
    std::string Name;
    double Width = 0;
    double Length = 0;
    PageMargins Margins;
};

// What a queue prints on: asked of the server, or why it could not be (Failure, in UTF-8).
struct QueuePaper {
    std::string Failure;
    bool Raw = false;  // no driver: the queue takes bytes as they are
    std::optional<QueueMedia> Default;
    std::optional<QueueMedia> Size;  // the media of the size asked for, either way round
    bool Holds = true;               // some media the queue lists holds that size, or it lists none
};

// A queue's own option for a setting (CUPS' driver option and choice), or why there is none
// (Failure, UTF-8): the queue could not be asked, or it has no such option or choice (Refused).
enum class QueueSettingKind { Cut, Darkness };
struct QueueSetting {
    std::string Name;
    std::string Value;
    std::string Failure;
    bool Refused = false;
};

class CupsQueue : public TextPrinter {
  public:
    using JobOptions = std::vector<std::pair<std::string, std::string>>;
    virtual PrintOutcome SendDocument(std::string_view title, std::string_view document,
                                      const std::string& format, const JobOptions& options) = 0;
    // Asks the server now what the queue prints on, and for its media of `width` x `length`
    // millimetres, laid either way (0 x 0 for none).
    virtual QueuePaper DescribePaper(double width, double length) = 0;
    // Asks the server now for the queue's own option for `kind` set to `value`: for the cut
    // "each" (after every label) or "end" (at the job's end); for the darkness one of the
    // driver's choices, by its name or its words.
    virtual QueueSetting FindSetting(QueueSettingKind kind, const std::string& value) {
        (void)kind;
        (void)value;
        return {{}, {}, "the queue's options cannot be asked", false};
    }
    // The request id of the last document the queue took, as lp says it ("QUEUE-N"), or "".
    virtual std::string LastRequestId() const { return {}; }
};

// The queue `queueName` ("NAME" or "NAME/INSTANCE") on the server libcups finds by its usual
// rules (CUPS_SERVER, client.conf, the local socket); an empty name is the default queue, chosen
// as lp would choose it: LPDEST, PRINTER, the Default of ~/.cups/lpoptions, then of the system's
// lpoptions, then the server's default. Each job takes the options lpoptions gives its queue.
// Nothing is asked of the server until a job's first line, so a server that is down now may be up
// by then.
// libcups and what it brings are loaded only then: the queue lives in the module
// labeldesk-cups.so beside the program (or where the build put it). A module that cannot be
// loaded makes a printer whose every job fails, saying why.
std::unique_ptr<CupsQueue> OpenCupsPrinter(const std::string& queueName);
// The same from the module at `modulePath`.
std::unique_ptr<CupsQueue> OpenCupsPrinterFrom(const std::string& modulePath,
                                               const std::string& queueName);

constexpr const char* CupsModuleName = "labeldesk-cups.so";

}  // namespace labeldesk
