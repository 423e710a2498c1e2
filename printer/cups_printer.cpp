// A CUPS queue, the module labeldesk-cups.so. A job is streamed over a connection of its own, so
// a server restarted between two print commands is simply found again: raw bytes for a raw queue,
// UTF-8 text for a queue with a driver to lay it out. The job stays held on the server until its
// document is there whole, so that a job that fails never prints. What it is given and gives back
// is plain C (printer/cups_module.h); the form makes a printer of it.
#include <cups/cups.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "printer/cups_module.h"

// For the words of a print stopped with Escape.
#include "printer/printer.h"

namespace labeldesk {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed with its owner (the module links none of the program's own).
struct FileDescriptorOf {
    explicit FileDescriptorOf(int fd) : Fd(fd) {}
    ~FileDescriptorOf() {
        if (Fd >= 0) close(Fd);
    }
    FileDescriptorOf(const FileDescriptorOf&) = delete;
    FileDescriptorOf& operator=(const FileDescriptorOf&) = delete;
    int Fd;
};

constexpr int ConnectMilliseconds = 5000;
// How long EndJob watches a finished job for a state worth telling (held, stopped, aborted)
// before taking it as on its way to the printer.
constexpr auto JobCheckTime = std::chrono::milliseconds(1000);
constexpr auto JobCheckInterval = std::chrono::milliseconds(50);

// The server as a user would name it in client.conf: a socket path, or host and port.
std::string ServerName() {
    std::string host = cupsServer();
    if (host.starts_with('/')) return host;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return host + ":" + std::to_string(ippPort());
}

// How often a wait for the server looks at the break flag, for Escape and at what the server has
// taken.
constexpr double LookSeconds = 0.25;
// How long a cancel left for a server that has stopped answering may take to connect: a server
// that still takes connections takes them at once.
constexpr int LeaveCancelConnectMilliseconds = 250;

// The words of a failed print whose job the server may print all the same: it may have been
// asked to let it go, and the cancel it was left may come too late.
constexpr const char* MayStillPrint = "; the job may print";
constexpr const char* NotResponding = "print server not responding";

http_t* Connect() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        ConnectMilliseconds, nullptr);
}

// cupsd names a queue made without a driver (no PPD, no -m) "Local Raw Printer"; every other
// queue has a driver that formats text for its printer. One that names no model at all is not
// known to have a driver, so it gets the bytes as they are.
constexpr const char* RawQueueModel = "Local Raw Printer";

bool ServerAnswers() {
    http_t* http = Connect();
    if (!http) return false;
    httpClose(http);
    return true;
}

// What libcups says of the request that failed last. A request that met no answer is worded from
// errno, which says "Success" where nothing set it: the connection's own error says more.
std::string LastErrorWords(http_t* http) {
    const char* words = cupsLastErrorString();
    if (words && *words && std::strcmp(words, std::strerror(0)) != 0) return words;
    if (http && httpError(http) != 0) return std::strerror(httpError(http));
    return "no answer";
}

// libcups' words for a default queue that lpoptions names and the server does not have (its
// message is all that tells where the name came from), and ours. In another language than
// English they are not known, and the queue is taken as named nowhere.
struct MissingDefault {
    const char* CupsWords;
    const char* Words;
};
constexpr MissingDefault MissingDefaults[] = {
    {"~/.cups/lpoptions file names default destination that does not exist.",
     "No such print queue in ~/.cups/lpoptions"},
    {"/etc/cups/lpoptions file names default destination that does not exist.",
     "No such print queue in /etc/cups/lpoptions"},
};

using Options = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    int Status = LabeldeskCupsDone;
    std::string Message;
};

// libcups' size, in hundredths of millimetres, as the module gives it.
LabeldeskCupsMedia MediaOf(const cups_size_t& size) {
    LabeldeskCupsMedia media{};
    std::snprintf(media.Name, sizeof media.Name, "%s", size.media);
    media.Width = size.width / 100.0;
    media.Length = size.length / 100.0;
    media.Left = size.left / 100.0;
    media.Bottom = size.bottom / 100.0;
    media.Right = size.right / 100.0;
    media.Top = size.top / 100.0;
    return media;
}

// How far a queue's media may be from a size asked for and still be that size, in hundredths of
// millimetres: as far as the rounding of the inch sizes drivers give in points.
constexpr int MediaTolerance = 100;

// The queue's media nearest to `width` x `length` (hundredths of millimetres), within
// MediaTolerance; of sizes alike, the first, which drivers list with margins before borderless.
const cups_size_t* Nearest(const std::vector<cups_size_t>& known, int width, int length) {
    const cups_size_t* nearest = nullptr;
    int nearestOff = MediaTolerance + 1;
    for (const cups_size_t& size : known) {
        const int off = std::max(std::abs(size.width - width), std::abs(size.length - length));
        if (off < nearestOff) {
            nearest = &size;
            nearestOff = off;
        }
    }
    return nearest;
}

// Whether some media of `known` holds `width` x `length` (hundredths of millimetres), laid either
// way, within MediaTolerance. A queue's custom range is not counted: drivers give ranges no roll
// has (the QL-570's reaches 35 m each way).
bool SomeMediaHolds(const std::vector<cups_size_t>& known, int width, int length) {
    auto holds = [](const cups_size_t& size, int across, int along) {
        return across <= size.width + MediaTolerance && along <= size.length + MediaTolerance;
    };
    return known.empty() || std::any_of(known.begin(), known.end(), [&](const cups_size_t& size) {
               return holds(size, width, length) || holds(size, length, width);
           });
}

// A size of `width` x `length` hundredths of millimetres with its margins, named as CUPS names
// it ("custom_27.86x88.9mm_27.86x88.9mm").
cups_size_t SizeOf(int width, int length, int left, int bottom, int right, int top) {
    cups_size_t size{};
    pwgFormatSizeName(size.media, sizeof size.media, "custom", nullptr, width, length, nullptr);
    size.width = width;
    size.length = length;
    size.left = left;
    size.bottom = bottom;
    size.right = right;
    size.top = top;
    return size;
}

// What a queue's PPD says, as far as the module reads it: each main keyword's entries by their
// option keyword ("PaperDimension" -> "w79h252.2" -> "78.96 252.00"), the defaults
// ("DefaultPageSize" -> "w79h252.2") under the option "", and the choices of each option a user
// sets (between OpenUI and CloseUI), by keyword and words, in the PPD's order.
struct PpdChoice {
    std::string Keyword;
    std::string Words;
};
struct PpdOption {
    std::string Keyword;
    std::string Words;
    std::vector<PpdChoice> Choices;
};
struct Ppd {
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> Entries;
    std::vector<PpdOption> Options;

    std::optional<std::string> Value(std::string_view main, std::string_view option = {}) const {
        for (const auto& [keyword, entry] : Entries)
            if (keyword == main && entry.first == option) return entry.second;
        return std::nullopt;
    }
    const PpdOption* Option(std::string_view keyword) const {
        for (const PpdOption& option : Options)
            if (option.Keyword == keyword) return &option;
        return nullptr;
    }
};

// Reads the lines "*Main Option/Words: value" of a PPD; a value's further lines, and comments,
// are passed over.
Ppd ReadPpd(std::string_view text) {
    Ppd ppd;
    PpdOption* open = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with('*') || line.starts_with("*%")) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view head = line.substr(1, colon - 1);
        std::string_view value = line.substr(colon + 1);
        while (value.starts_with(' ') || value.starts_with('\t')) value.remove_prefix(1);
        if (value.starts_with('"')) {
            value.remove_prefix(1);
            value = value.substr(0, value.find('"'));
        }
        const std::size_t space = head.find(' ');
        const std::string_view main = head.substr(0, space);
        std::string_view option = space == std::string_view::npos ? "" : head.substr(space + 1);
        std::string_view words = option;
        if (const std::size_t slash = option.find('/'); slash != std::string_view::npos) {
            words = option.substr(slash + 1);
            option = option.substr(0, slash);
        }
        if (main == "OpenUI" && option.starts_with('*')) {
            ppd.Options.push_back({std::string(option.substr(1)), std::string(words), {}});
            open = &ppd.Options.back();
            continue;
        }
        if (main == "CloseUI") {
            open = nullptr;
            continue;
        }
        if (open && main == open->Keyword && !option.empty())
            open->Choices.push_back({std::string(option), std::string(words)});
        ppd.Entries.push_back({std::string(main), {std::string(option), std::string(value)}});
    }
    return ppd;
}

constexpr double HundredthsPerPoint = 2540.0 / 72;

// The PPD's default page size, as the driver lays it out: its dimensions and its imageable area.
std::optional<cups_size_t> PpdDefaultSize(const Ppd& ppd) {
    const std::optional<std::string> name = ppd.Value("DefaultPageSize");
    if (!name) return std::nullopt;
    const std::optional<std::string> dimension = ppd.Value("PaperDimension", *name);
    double width = 0, length = 0;
    if (!dimension || std::sscanf(dimension->c_str(), "%lf %lf", &width, &length) != 2 ||
        width <= 0 || length <= 0)
        return std::nullopt;
    double left = 0, bottom = 0, right = width, top = length;
    if (const std::optional<std::string> area = ppd.Value("ImageableArea", *name))
        if (std::sscanf(area->c_str(), "%lf %lf %lf %lf", &left, &bottom, &right, &top) != 4)
            left = bottom = 0, right = width, top = length;
    auto hundredths = [](double points) {
        return static_cast<int>(std::lround(std::max(0.0, points) * HundredthsPerPoint));
    };
    return SizeOf(hundredths(width), hundredths(length), hundredths(left), hundredths(bottom),
                  hundredths(width - right), hundredths(length - top));
}

bool SameWords(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The drivers' options that cut the labels, with their choices for a cut after every label and
// for one at the job's end: Brother's ptouch driver, DYMO's tape printers.
struct CutOption {
    const char* Keyword;
    const char* Each;
    const char* End;
};
constexpr CutOption CutOptions[] = {
    {"AutoCut", "True", "False"},
    {"DymoCutOptions", "Cut", "ChainMarks"},
};

// The drivers' options for how dark the printer prints: CUPS's own drivers, Zebra's, DYMO's, and
// Brother's ptouch driver.
constexpr const char* DarknessOptions[] = {"cupsDarkness", "Darkness", "DymoPrintDensity",
                                           "PrintDensity"};

bool HasChoice(const PpdOption& option, std::string_view choice) {
    return std::any_of(option.Choices.begin(), option.Choices.end(),
                       [&](const PpdChoice& c) { return c.Keyword == choice; });
}

// Why a wait for the server was given up.
enum class WaitEnd { None, Break, Escape, Silence };

struct JobState {
    ipp_jstate_t State = IPP_JSTATE_PENDING;
    bool PrinterStopped = false;
};

class ServerQueue {
  public:
    ServerQueue(std::string_view queueName, const LabeldeskCupsHost& host)
        : Host(host), ReplyTime(host.ReplyMilliseconds) {
        const std::size_t slash = queueName.find('/');
        Name = queueName.substr(0, slash);
        if (slash != std::string_view::npos) Instance = queueName.substr(slash + 1);
    }
    ~ServerQueue() { CancelUnended(); }
    ServerQueue(const ServerQueue&) = delete;
    ServerQueue& operator=(const ServerQueue&) = delete;

    // A job its caller never ended must not stay half sent. Each call of the module that starts
    // something begins here, with the server's whole time to answer.
    void CancelUnended() {
        CancelJob();
        Disconnect();
        Failure.clear();
        BeginWait();
    }

    // The job and its one document. Without a format it is the print command's lines: raw bytes
    // for a raw queue, plain UTF-8 text for a queue whose driver formats it.
    bool StartJob(std::string_view title, const char* format, const Options& jobOptions) {
        CancelUnended();
        Title = title;
        AsText = false;
        Released = false;
        LastRequest.clear();
        Http = ConnectToServer();
        if (!Http) return Fail("No print server at " + ServerName());
        if (const http_addr_t* address = httpGetAddress(Http)) ServerAddress = *address;
        CancelUnfinished(Http);
        if (std::optional<std::string> why = WaitGivenUp()) return Fail(*why);
        Progress();
        if (!FindQueue()) return false;
        Progress();
        if (!Accepting) return Fail(NotAccepting());
        if (!format) {
            AsText = !Model.empty() && Model != RawQueueModel;
            format = AsText ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
        }

        // As lp has it: what lpoptions gives the queue, under the job's own options.
        cups_option_t* options = nullptr;
        int optionCount = 0;
        const Options* const sets[] = {&QueueOptions, &jobOptions};
        for (const Options* set : sets) {
            for (const auto& [name, value] : *set)
                optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &options);
        }
        // The job is made held, and let go only once the server has said it has all of its
        // document: a job that fails on the way never prints, whatever the server makes of a
        // document cut short (cupsd takes one whose connection ended as whole). When it goes, it
        // goes as the options would have had it.
        const char* holdUntil = cupsGetOption("job-hold-until", optionCount, options);
        HoldUntil = holdUntil ? holdUntil : "no-hold";
        optionCount = cupsAddOption("job-hold-until", "indefinite", optionCount, &options);
        int id = cupsCreateJob(Http, Queue.c_str(), Title.c_str(), optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (id <= 0) return Fail(Refusal(cupsLastError()));
        JobId = id;
        Progress();
        if (cupsStartDocument(Http, Queue.c_str(), JobId, Title.c_str(), format, 1) !=
                HTTP_STATUS_CONTINUE ||
            Ended != WaitEnd::None) {
            return Fail(Refusal(cupsLastError()));
        }
        Progress();
        return true;
    }

    bool WantsText() const { return AsText; }

    // What the queue prints on, asked on a connection of its own that ends with the call.
    bool DescribePaper(double width, double length, LabeldeskCupsPaper& paper) {
        CancelUnended();
        paper = {};
        Http = ConnectToServer();
        if (!Http) return Fail("No print server at " + ServerName());
        if (std::optional<std::string> why = WaitGivenUp()) return Fail(*why);
        if (!FindQueue()) return false;
        Progress();
        paper.Raw = Model.empty() || Model == RawQueueModel;
        cups_dest_t* dest =
            cupsGetNamedDest(Http, Queue.c_str(), Instance.empty() ? nullptr : Instance.c_str());
        if (!dest) return Fail(ServerTrouble());
        cups_dinfo_t* info = cupsCopyDestInfo(Http, dest);
        if (info) {
            Progress();
            // libcups' own lookups by size and by name can answer with another size of the
            // queue's, and its default is the first media, or the locale's paper, where the
            // queue's media-default is not among what it asked: the queue's list is searched here,
            // and the queue asked for its default itself.
            std::vector<cups_size_t> known;
            const int count = cupsGetDestMediaCount(Http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
            for (int i = 0; i < count; ++i) {
                cups_size_t size{};
                if (cupsGetDestMediaByIndex(Http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
                    known.push_back(size);
            }
            if (const std::optional<cups_size_t> found = QueueDefaultSize(known)) {
                paper.HasDefault = 1;
                paper.Default = MediaOf(*found);
            }
            const int w = static_cast<int>(std::lround(width * 100));
            const int l = static_cast<int>(std::lround(length * 100));
            paper.Holds = 1;
            if (w > 0 && l > 0) {
                // A roll's page is laid across the feed, the driver's media along it: either way.
                const cups_size_t* found = Nearest(known, w, l);
                if (!found) found = Nearest(known, l, w);
                paper.HasSize = found != nullptr;
                if (found) paper.Size = MediaOf(*found);
                paper.Holds = SomeMediaHolds(known, w, l);
            }
            cupsFreeDestInfo(info);
        }
        cupsFreeDests(1, dest);
        Disconnect();
        return true;
    }

    // The queue's own option for a setting, from its driver's options, asked on a connection of
    // its own that ends with the call.
    int FindSetting(int kind, std::string_view value, LabeldeskCupsSetting& setting) {
        CancelUnended();
        setting = {};
        Http = ConnectToServer();
        if (!Http) return Failed("No print server at " + ServerName(), LabeldeskCupsNotAsked);
        if (std::optional<std::string> why = WaitGivenUp())
            return Failed(*why, LabeldeskCupsNotAsked);
        if (!FindQueue()) return LabeldeskCupsNotAsked;
        Progress();
        // A queue without a driver has no options of its own.
        const Ppd ppd = ReadPpd(QueuePpd().value_or(""));
        if (std::optional<std::string> why = WaitGivenUp())
            return Failed(*why, LabeldeskCupsNotAsked);
        Disconnect();
        auto found = [&](const std::string& name, const std::string& choice) {
            std::snprintf(setting.Name, sizeof setting.Name, "%s", name.c_str());
            std::snprintf(setting.Value, sizeof setting.Value, "%s", choice.c_str());
            return LabeldeskCupsFoundIt;
        };
        if (kind == LabeldeskCupsCut) {
            const bool each = value == "each";
            if (!each && value != "end")
                return Failed("the cut is \"each\" or \"end\", not \"" + std::string(value) + "\"",
                              LabeldeskCupsNoSuch);
            for (const CutOption& cut : CutOptions) {
                const PpdOption* option = ppd.Option(cut.Keyword);
                if (option && HasChoice(*option, cut.Each) && HasChoice(*option, cut.End))
                    return found(cut.Keyword, each ? cut.Each : cut.End);
            }
            return Failed("queue " + Queue + " has no option for cutting the labels",
                          LabeldeskCupsNoSuch);
        }
        for (const char* keyword : DarknessOptions) {
            const PpdOption* option = ppd.Option(keyword);
            if (!option || option->Choices.empty()) continue;
            for (const PpdChoice& choice : option->Choices)
                if (SameWords(choice.Keyword, value) || SameWords(choice.Words, value))
                    return found(option->Keyword, choice.Keyword);
            std::string choices;
            for (std::size_t i = 0; i < option->Choices.size(); ++i)
                choices += (i == 0                            ? ""
                            : i + 1 == option->Choices.size() ? " or "
                                                              : ", ") +
                           option->Choices[i].Keyword;
            return Failed("queue " + Queue + "'s " + option->Words + " is " + choices + ", not \"" +
                              std::string(value) + "\"",
                          LabeldeskCupsNoSuch);
        }
        return Failed("queue " + Queue + " has no darkness or print density option",
                      LabeldeskCupsNoSuch);
    }

    // "QUEUE-N" of the last job the server took whole, as lp says it; "" before any.
    const std::string& LastRequestId() const { return LastRequest; }

    const std::string& FailureWords() const { return Failure; }

    // The bytes are the connection's once the call is back. libcups drops a piece of the document
    // it could not send and goes on as if it had: a wait given up on the way fails the job, which
    // is cancelled with the document cut short.
    bool Write(std::string_view bytes) {
        if (!Failure.empty() || JobId == 0) return false;
        if (cupsWriteRequestData(Http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
            Ended != WaitEnd::None)
            return Fail(JobLost());
        Progress();
        return true;
    }

    // The job's end waits on the server as its document did, from the last bytes the server
    // took.
    Outcome EndJob() {
        Outcome outcome;
        if (!Failure.empty()) {
            outcome = {LabeldeskCupsFailed, Failure};
        } else if (JobId != 0) {
            outcome = FinishJob();
        }
        CancelJob();
        Disconnect();
        Failure.clear();
        Released = false;
        return outcome;
    }

  private:
    bool BreakRequested() const { return Host.BreakRequested(Host.Context) != 0; }
    bool EndIfBreakRequested() const { return Host.EndIfBreakRequested(Host.Context) != 0; }
    bool CancelAsked() const { return Host.CancelAsked(Host.Context) != 0; }

    Outcome FinishJob() {
        // What cupsFinishDocument does, but for its answer: where no answer comes it gives the
        // status of the request before, which had gone well.
        const std::string resource = "/printers/" + Queue;
        ipp_t* response = cupsGetResponse(Http, resource.c_str());
        const ipp_status_t status = response ? cupsLastError() : IPP_STATUS_ERROR_INTERNAL;
        ippDelete(response);
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            Fail(response ? Refusal(status) : JobLost());
            return {LabeldeskCupsFailed, Failure};
        }
        Progress();
        if (!Release()) return {LabeldeskCupsFailed, Failure};
        int id = JobId;
        // The job is the server's now: nothing below may cancel it.
        JobId = 0;
        LastRequest = Queue + "-" + std::to_string(id);
        Released = false;
        Progress();
        return WatchJob(id);
    }

    // Lets the held job go, its document whole on the server, as its options would have it.
    bool Release() {
        ipp_t* request = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, JobId);
        cupsEncodeOption(request, IPP_TAG_JOB, "job-hold-until", HoldUntil.c_str());
        // From here the server may have the request, even where no answer comes back.
        Released = true;
        ipp_t* response = cupsDoRequest(Http, request, "/jobs/");
        const ipp_status_t status = response ? cupsLastError() : IPP_STATUS_ERROR_INTERNAL;
        ippDelete(response);
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            // A refusal leaves the job held.
            if (response) Released = false;
            return Fail(response ? Refusal(status) : JobLost());
        }
        return true;
    }

    // Waits a little for the job to settle, to tell a held or failed job from one on its way.
    Outcome WatchJob(int id) {
        const std::string paused =
            "Print queue " + Queue + " is paused: the job waits in the queue";
        auto deadline = Clock::now() + JobCheckTime;
        for (;;) {
            // The job is on its way already; the program ends once the call is back.
            if (EndIfBreakRequested()) return {};
            std::optional<JobState> job = QueryJob(id);
            // A server that cannot say has the job all the same.
            if (!job) return {};
            Progress();
            switch (job->State) {
                case IPP_JSTATE_COMPLETED:
                    return {};
                case IPP_JSTATE_ABORTED:
                    return {LabeldeskCupsFailed, "Print queue " + Queue + " aborted the job"};
                case IPP_JSTATE_CANCELED:
                    return {LabeldeskCupsFailed, "The job was cancelled on queue " + Queue};
                case IPP_JSTATE_HELD:
                    return {LabeldeskCupsHeld, "The job is held in print queue " + Queue};
                case IPP_JSTATE_STOPPED:
                    return {LabeldeskCupsHeld, paused};
                default:
                    if (job->PrinterStopped) return {LabeldeskCupsHeld, paused};
                    break;
            }
            if (Clock::now() >= deadline) return {};
            std::this_thread::sleep_for(JobCheckInterval);
        }
    }
    std::optional<JobState> QueryJob(int id) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/jobs/%d", id);
        std::optional<int> state =
            AskForEnum(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri, "/jobs/", "job-state");
        if (!state) return std::nullopt;
        JobState job{static_cast<ipp_jstate_t>(*state), false};
        // A stopped queue does not mark the jobs it holds back at once, so it is asked itself.
        if (job.State == IPP_JSTATE_PENDING) {
            httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                             "/printers/%s", Queue.c_str());
            std::string resource = "/printers/" + Queue;
            job.PrinterStopped =
                AskForEnum(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri, resource.c_str(),
                           "printer-state") == IPP_PSTATE_STOPPED;
        }
        return job;
    }

    // The queue's default media, known by its size: media-default where the queue lists it by
    // that name, else the size of its media-col-default, of its PWG name, or of its PPD's
    // default page size (a PPD size the server cannot name is its media-default "unknown", and
    // has no media-col-default): the queue's media of that size where it has one, with that
    // media's margins, else that size as it is.
    std::optional<cups_size_t> QueueDefaultSize(const std::vector<cups_size_t>& known) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", Queue.c_str());
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        static const char* const wanted[] = {"media-default", "media-col-default"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      std::size(wanted), nullptr, wanted);
        const std::string resource = "/printers/" + Queue;
        ipp_t* response = cupsDoRequest(Http, request, resource.c_str());
        std::optional<std::string> named;
        if (ipp_attribute_t* found = ippFindAttribute(response, "media-default", IPP_TAG_ZERO))
            if (const char* name = ippGetString(found, 0, nullptr)) named = name;
        std::optional<cups_size_t> collected;
        if (ipp_attribute_t* found =
                ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION))
            collected = SizeOfCollection(ippGetCollection(found, 0));
        ippDelete(response);

        for (const cups_size_t& size : known)
            if (named == size.media) return size;
        std::optional<cups_size_t> sized = collected;
        if (!sized && named)
            if (pwg_media_t* pwg = pwgMediaForPWG(named->c_str()))
                if (pwg->width > 0 && pwg->length > 0)
                    sized = SizeOf(pwg->width, pwg->length, 0, 0, 0, 0);
        if (!sized) sized = PpdDefaultSize(ReadPpd(QueuePpd().value_or("")));
        if (!sized) return std::nullopt;
        if (const cups_size_t* found = Nearest(known, sized->width, sized->length)) return *found;
        return sized;
    }

    // A media-col's size and margins, or nothing where it has no size.
    static std::optional<cups_size_t> SizeOfCollection(ipp_t* col) {
        ipp_attribute_t* sizeAttribute =
            ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
        ipp_t* size = sizeAttribute ? ippGetCollection(sizeAttribute, 0) : nullptr;
        auto number = [](ipp_t* in, const char* name) {
            ipp_attribute_t* found = ippFindAttribute(in, name, IPP_TAG_INTEGER);
            return found ? ippGetInteger(found, 0) : 0;
        };
        const int width = number(size, "x-dimension");
        const int length = number(size, "y-dimension");
        if (width <= 0 || length <= 0) return std::nullopt;
        return SizeOf(width, length, number(col, "media-left-margin"),
                      number(col, "media-bottom-margin"), number(col, "media-right-margin"),
                      number(col, "media-top-margin"));
    }

    // The queue's PPD as the server keeps it, its defaults as lpadmin set them; nothing for a
    // queue without one.
    std::optional<std::string> QueuePpd() {
        FileDescriptorOf ppd(memfd_create("labeldesk-cups-ppd", MFD_CLOEXEC));
        if (ppd.Fd < 0) return std::nullopt;
        const std::string resource = "/printers/" + Queue + ".ppd";
        if (cupsGetFd(Http, resource.c_str(), ppd.Fd) != HTTP_STATUS_OK) return std::nullopt;
        Progress();
        std::string text;
        char piece[16384];
        if (lseek(ppd.Fd, 0, SEEK_SET) != 0) return std::nullopt;
        for (;;) {
            const ssize_t got = read(ppd.Fd, piece, sizeof piece);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            text.append(piece, static_cast<std::size_t>(got));
        }
        return text;
    }

    // One enum attribute of a job or a queue, or nothing when the server does not say.
    std::optional<int> AskForEnum(ipp_op_t operation, const char* target, const char* uri,
                                  const char* resource, const char* attribute) {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, target, nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     attribute);
        ipp_t* response = cupsDoRequest(Http, request, resource);
        std::optional<int> value;
        if (ipp_attribute_t* found = ippFindAttribute(response, attribute, IPP_TAG_ENUM))
            value = ippGetInteger(found, 0);
        ippDelete(response);
        return value;
    }

    std::string Refusal(ipp_status_t status) const {
        if (std::optional<std::string> why = WaitGivenUp()) return *why;
        switch (status) {
            case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
                return NotAccepting();
            case IPP_STATUS_ERROR_NOT_FOUND:
                return "No such print queue: " + Queue;
            default:
                return "Print queue " + Queue + ": " + LastErrorWords(Http);
        }
    }

    // Why a request that had no answer failed, when the queue lookup met it.
    std::string ServerTrouble() const {
        if (std::optional<std::string> why = WaitGivenUp()) return *why;
        return "Print server: " + LastErrorWords(Http);
    }

    // A job the server stopped taking: it said nothing for too long or the user stopped the
    // wait, the queue turned the rest away, or the server went.
    std::string JobLost() const {
        if (std::optional<std::string> why = WaitGivenUp()) return *why;
        return ServerAnswers() ? "Print queue " + Queue + " stopped taking the job"
                               : "Lost the print server during the job";
    }

    std::string NotAccepting() const { return "Print queue " + Queue + " is not accepting jobs"; }

    // The queue the job goes to, what it says of itself and the options lpoptions gives it, as
    // lp finds them, asked on the job's own connection: a wait for a server that has stopped
    // answering ends at a break.
    bool FindQueue() {
        cups_dest_t* dest = nullptr;
        if (Name.empty()) {
            dest = cupsGetNamedDest(Http, nullptr, nullptr);
            if (!dest) return Fail(NoDefaultQueue());
        } else {
            // libcups looks for a queue its server does not have among the printers on the
            // network as well, on a connection of its own that no break ends: the queue is
            // asked for first.
            if (!QueueIsThere()) return false;
            dest =
                cupsGetNamedDest(Http, Name.c_str(), Instance.empty() ? nullptr : Instance.c_str());
            if (!dest) return Fail(ServerTrouble());
        }
        Queue = dest->name;
        QueueOptions.clear();
        for (int i = 0; i < dest->num_options; ++i)
            QueueOptions.emplace_back(dest->options[i].name, dest->options[i].value);
        const char* accepting =
            cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        Accepting = !accepting || std::strcmp(accepting, "false") != 0;
        const char* model =
            cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
        Model = model ? model : "";
        cupsFreeDests(1, dest);
        return true;
    }

    // Why libcups found no default queue: nothing names one, or what names one names a queue the
    // server does not have. libcups says only "not found" for a server that stopped answering
    // too, where the wait given up says more.
    std::string NoDefaultQueue() const {
        if (std::optional<std::string> why = WaitGivenUp()) return *why;
        if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) return ServerTrouble();
        // lp's rule for the environment: LPDEST, else PRINTER unless it is the bare "lp".
        const char* named = std::getenv("LPDEST");
        if (!named) {
            named = std::getenv("PRINTER");
            if (named && std::strcmp(named, "lp") == 0) named = nullptr;
        }
        if (named) return std::string("No such print queue: ") + named;
        const char* words = cupsLastErrorString();
        for (const MissingDefault& missing : MissingDefaults)
            if (words && std::strcmp(words, missing.CupsWords) == 0) return missing.Words;
        return "No default print queue is set";
    }

    bool QueueIsThere() {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", Name.c_str());
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-name");
        ipp_t* response = cupsDoRequest(Http, request, "/");
        const ipp_status_t status = cupsLastError();
        ippDelete(response);
        if (response && status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
        if (status == IPP_STATUS_ERROR_NOT_FOUND && !WaitGivenUp())
            return Fail("No such print queue: " + Name);
        return Fail(ServerTrouble());
    }

    // Records the failure and drops what was sent of the job; always false, for returning.
    bool Fail(const std::string& message) {
        Failure = message;
        CancelJob();
        return false;
    }
    // The same, giving `found` back.
    int Failed(const std::string& message, int found) {
        Fail(message);
        return found;
    }
    // The job's connection may be in the middle of its document, so the cancel goes over a new
    // one. A server that has just left a wait unanswered is not waited for again: the cancel is
    // left with it, to be carried out when it goes on. A server that cannot be reached now keeps
    // the job, held, where it cannot print. Either way the job is cancelled again at the next job,
    // once the server is back.
    void CancelJob() {
        if (JobId == 0) return;
        Disconnect();
        Unfinished.push_back({Queue, JobId});
        JobId = 0;
        if (WaitGivenUp() || BreakRequested()) {
            LeaveCancel(Unfinished.back().Id);
            return;
        }
        Progress();
        if (http_t* http = ConnectToServer()) {
            CancelUnfinished(http);
            httpClose(http);
        }
    }

    void CancelUnfinished(http_t* http) {
        std::erase_if(Unfinished, [&](const UnfinishedJob& job) {
            if (WaitGivenUp()) return false;
            ipp_status_t status = cupsCancelJob2(http, job.Queue.c_str(), job.Id, 0);
            // Not found or not possible: the job is gone or done with already.
            return status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
                   status != IPP_STATUS_ERROR_INTERNAL && status != IPP_STATUS_ERROR_BUSY;
        });
    }

    // A request about job `id`, made as its owner.
    static ipp_t* JobRequest(ipp_op_t operation, int id) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/jobs/%d", id);
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        return request;
    }

    // Sends Cancel-Job for job `id` without waiting for its answer, to the address the job went
    // to, and closes the connection at once: a server that has stopped reads the request when it
    // goes on. Nothing here waits on the server: a write that would is not made.
    void LeaveCancel(int id) {
        // A connection that must be encrypted first waits on the server for its handshake.
        if (!ServerAddress || cupsEncryption() == HTTP_ENCRYPTION_ALWAYS) return;
        http_addrlist_t address{nullptr, *ServerAddress};
        http_t* http = httpConnect2(cupsServer(), ippPort(), &address, AF_UNSPEC, cupsEncryption(),
                                    1, LeaveCancelConnectMilliseconds, nullptr);
        if (!http) return;
        httpSetTimeout(http, LookSeconds, WaitNever, nullptr);
        ipp_t* request = JobRequest(IPP_OP_CANCEL_JOB, id);
        Send(http, request);
        ippDelete(request);
        httpClose(http);
    }
    static int WaitNever(http_t*, void*) { return 0; }

    // Posts `request` to /jobs/ on a fresh connection and returns without waiting for anything
    // of the server's, libcups' wait for its go-ahead included.
    static void Send(http_t* http, ipp_t* request) {
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(request));
        if (httpPost(http, "/jobs/") != 0) return;
        ipp_state_t state = IPP_STATE_IDLE;
        while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR) state = ippWrite(http, request);
        if (state == IPP_STATE_DATA) httpFlushWrite(http);
    }

    void Disconnect() {
        if (Http) httpClose(Http);
        Http = nullptr;
    }

    // Each connection's waits for the server come to KeepWaiting.
    http_t* ConnectToServer() {
        http_t* http = Connect();
        if (http) httpSetTimeout(http, LookSeconds, KeepWaiting, this);
        Looked = {};
        return http;
    }

    // A job, a question about paper or a cancel begins: the server has ReplyTime from now, and a
    // wait given up before is forgotten.
    void BeginWait() {
        Ended = WaitEnd::None;
        Progress();
    }
    // The server took bytes or answered: it has ReplyTime again from now.
    void Progress() { Heard = Clock::now(); }

    // Progress seen in a wait: the bytes of `http` the server has not yet taken (not yet
    // acknowledged over TCP, not yet read over a local socket) are fewer than at the last look.
    void LookAtUntaken(http_t* http) {
        const int fd = httpGetFd(http);
        int untaken = 0;
        if (fd < 0 || ioctl(fd, SIOCOUTQ, &untaken) != 0) return;
        if (fd == Looked.Fd && untaken < Looked.Untaken) Progress();
        Looked = {fd, untaken};
    }

    // libcups asks this each LookSeconds that a wait on the server has seen nothing: go on
    // waiting (1), or give up (0) at a break, at Escape, or once the server has taken nothing of
    // the job and answered nothing for ReplyTime. The time runs across the job's requests and
    // writes, from the job's start or the server's last progress, never anew at each write. A
    // wait given up stays given up for the rest of the job, so that what comes after it (libcups'
    // own tries again, the rest of the document) does not wait on the server all over again.
    static int KeepWaiting(http_t* http, void* queue) {
        ServerQueue& self = *static_cast<ServerQueue*>(queue);
        self.LookAtUntaken(http);
        if (self.Ended == WaitEnd::None) {
            if (self.BreakRequested())
                self.Ended = WaitEnd::Break;
            else if (self.CancelAsked())
                self.Ended = WaitEnd::Escape;
            else if (Clock::now() - self.Heard >= self.ReplyTime)
                self.Ended = WaitEnd::Silence;
        }
        return self.Ended == WaitEnd::None ? 1 : 0;
    }

    // Why the wait for the server was given up, if it was. After a break the words are never
    // seen: the failure ends the program. A job the server was asked to let go may print all the
    // same, and the words say so, in the room the banner has.
    std::optional<std::string> WaitGivenUp() const {
        switch (Ended) {
            case WaitEnd::None:
                return std::nullopt;
            case WaitEnd::Escape:
                return std::string(PrintingCancelled) + (Released ? MayStillPrint : "");
            case WaitEnd::Break:
            case WaitEnd::Silence:
                break;
        }
        return std::string(NotResponding) + (Released ? MayStillPrint : ": " + ServerName());
    }

    LabeldeskCupsHost Host;
    std::chrono::milliseconds ReplyTime;
    std::string Name;      // as configured; empty for the default queue
    std::string Instance;  // as configured, after the name's slash
    std::string Queue;     // the queue the job went to
    Options QueueOptions;  // what lpoptions gives it, over what the server says of it
    std::string Title;
    std::string Failure;
    http_t* Http = nullptr;
    bool Accepting = true;
    std::string Model;  // printer-make-and-model; empty where the queue names none
    int JobId = 0;
    std::string LastRequest;  // "QUEUE-N" of the last job the server took whole
    bool AsText = false;      // the job's lines go as UTF-8 text, for the queue's driver
    // The job's job-hold-until once it has all of its document: the options' own, or none.
    std::string HoldUntil;
    // The server has been asked to let the held job go: it prints unless the cancel comes first.
    bool Released = false;
    std::optional<http_addr_t> ServerAddress;  // where the last job went
    Clock::time_point Heard = Clock::now();    // the server's last progress
    WaitEnd Ended = WaitEnd::None;
    struct Look {
        int Fd = -1;
        int Untaken = 0;
    };
    Look Looked;  // what LookAtUntaken saw last
    struct UnfinishedJob {
        std::string Queue;
        int Id;
    };
    std::vector<UnfinishedJob> Unfinished;
};

}  // namespace

}  // namespace labeldesk

// The handle the form holds: a queue.
struct LabeldeskCupsQueue {
    labeldesk::ServerQueue Queue;
    std::string Message;  // the last job's, kept for the form to read
};

namespace labeldesk {
namespace {

// Nothing may unwind into the form, which runs another C++ runtime: an exception here (no memory
// left) ends the program where it stands instead.
LabeldeskCupsQueue* Open(const char* name, std::size_t nameLength,
                         const LabeldeskCupsHost* host) noexcept {
    return new LabeldeskCupsQueue{ServerQueue(std::string_view(name, nameLength), *host), {}};
}

void Close(LabeldeskCupsQueue* queue) noexcept { delete queue; }

int StartJob(LabeldeskCupsQueue* queue, const char* title, std::size_t titleLength,
             const char* format, std::size_t formatLength, const LabeldeskCupsOption* options,
             std::size_t optionCount) noexcept {
    Options jobOptions;
    for (std::size_t i = 0; i < optionCount; ++i)
        jobOptions.emplace_back(std::string(options[i].Name, options[i].NameLength),
                                std::string(options[i].Value, options[i].ValueLength));
    const std::string formatName = format ? std::string(format, formatLength) : std::string();
    return queue->Queue.StartJob(std::string_view(title, titleLength),
                                 format ? formatName.c_str() : nullptr, jobOptions);
}

int WantsText(const LabeldeskCupsQueue* queue) noexcept { return queue->Queue.WantsText(); }

int Write(LabeldeskCupsQueue* queue, const char* bytes, std::size_t length) noexcept {
    return queue->Queue.Write(std::string_view(bytes, length));
}

int EndJob(LabeldeskCupsQueue* queue, const char** message, std::size_t* messageLength) noexcept {
    Outcome outcome = queue->Queue.EndJob();
    queue->Message = std::move(outcome.Message);
    *message = queue->Message.data();
    *messageLength = queue->Message.size();
    return outcome.Status;
}

void CancelJob(LabeldeskCupsQueue* queue) noexcept { queue->Queue.CancelUnended(); }

int DescribePaper(LabeldeskCupsQueue* queue, double width, double length, LabeldeskCupsPaper* paper,
                  const char** message, std::size_t* messageLength) noexcept {
    const bool described = queue->Queue.DescribePaper(width, length, *paper);
    queue->Message = described ? std::string() : queue->Queue.FailureWords();
    queue->Queue.CancelUnended();
    *message = queue->Message.data();
    *messageLength = queue->Message.size();
    return described;
}

int FindSetting(LabeldeskCupsQueue* queue, int kind, const char* value, std::size_t valueLength,
                LabeldeskCupsSetting* setting, const char** message,
                std::size_t* messageLength) noexcept {
    const int found =
        queue->Queue.FindSetting(kind, std::string_view(value, valueLength), *setting);
    queue->Message = found == LabeldeskCupsFoundIt ? std::string() : queue->Queue.FailureWords();
    queue->Queue.CancelUnended();
    *message = queue->Message.data();
    *messageLength = queue->Message.size();
    return found;
}

const char* LastRequestId(const LabeldeskCupsQueue* queue, std::size_t* length) noexcept {
    const std::string& id = queue->Queue.LastRequestId();
    *length = id.size();
    return id.data();
}

constexpr LabeldeskCupsModule Module = {LABELDESK_CUPS_MODULE_VERSION,
                                        Open,
                                        Close,
                                        StartJob,
                                        WantsText,
                                        Write,
                                        EndJob,
                                        CancelJob,
                                        DescribePaper,
                                        FindSetting,
                                        LastRequestId};

}  // namespace
}  // namespace labeldesk

extern "C" const LabeldeskCupsModule* LabeldeskCupsModuleEntry(void) { return &labeldesk::Module; }
