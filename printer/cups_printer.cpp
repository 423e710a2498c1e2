// A CUPS queue as the printer. A print command's lines are streamed into one job over a
// connection of the job's own, so a server restarted between two commands is simply found again:
// raw bytes for a raw queue, UTF-8 text for a queue with a driver to lay it out.
#include "printer/cups_printer.h"

#include <cups/cups.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"

namespace labeldesk {

namespace {

// The program's break flag and code page, as the program that loaded the module gave them.
CupsModuleHost Host{};
bool BreakRequested() { return Host.BreakRequested(); }
void EndIfBreakRequested() { Host.EndIfBreakRequested(); }
std::string Utf8ToCp437(std::string_view text) { return Host.ToCodePage(text); }

using Clock = std::chrono::steady_clock;

constexpr int ConnectMilliseconds = 5000;
// A server that says nothing for this long in a step of a job (setting the job up, a line, its
// end) is taken as not responding, as a printer that takes nothing is.
constexpr auto ReplyTime = std::chrono::seconds(10);
// How long EndJob watches a finished job for a state worth telling (held, stopped, aborted)
// before taking it as on its way to the printer.
constexpr auto JobCheckTime = std::chrono::milliseconds(1000);
constexpr auto JobCheckInterval = std::chrono::milliseconds(50);

// Messages end up in a code page 437 banner: a localised libcups message or a queue name in
// UTF-8 is shown by its glyphs.
std::string Plain(std::string_view text) { return Utf8ToCp437(text); }

// The server as a user would name it in client.conf: a socket path, or host and port.
std::string ServerName() {
    std::string host = cupsServer();
    if (host.starts_with('/')) return host;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return host + ":" + std::to_string(ippPort());
}

// How often a wait for the server looks at the break flag and for Escape.
constexpr double LookSeconds = 0.25;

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

// Why a wait for the server was given up.
enum class WaitEnd { None, Break, Escape, Silence };

struct JobState {
    ipp_jstate_t State = IPP_JSTATE_PENDING;
    bool PrinterStopped = false;
};

class CupsPrinter final : public CupsQueue {
  public:
    explicit CupsPrinter(std::string queueName) : QueueName(std::move(queueName)) {}
    ~CupsPrinter() override {
        // The console that saw Escape may be gone already.
        WatchForCancel(nullptr);
        BeginStep();
        CancelJob();
        Disconnect();
    }

    void BeginJob(std::string_view title) override {
        BeginStep();
        // A job its caller never ended must not stay half sent.
        CancelJob();
        Disconnect();
        Title = title;
        Failure.clear();
    }

    bool PrintLine(std::string_view text) override {
        if (!Failure.empty()) return false;
        EndIfBreakRequested();
        BeginStep();
        // The job is made at the first line, so a command that prints nothing sends no job.
        if (JobId == 0 && !StartJob()) return false;
        // The line ends stay CR LF either way: a driver's text filter takes them as line ends.
        std::string line = AsText ? Cp437ToUtf8(text) : std::string(text);
        line += "\r\n";
        if (cupsWriteRequestData(Http, line.data(), line.size()) != HTTP_STATUS_CONTINUE)
            return Fail(JobLost());
        return true;
    }

    PrintOutcome SendDocument(std::string_view title, std::string_view document,
                              const std::string& format, const JobOptions& options) override {
        BeginJob(title);
        PrintOutcome outcome;
        if (StartJob(format.c_str(), options)) {
            // In pieces, so that a break is seen while a big document goes.
            constexpr std::size_t Piece = 64 * 1024;
            for (std::size_t at = 0; at < document.size() && Failure.empty(); at += Piece) {
                EndIfBreakRequested();
                BeginStep();
                const std::string_view piece = document.substr(at, Piece);
                if (cupsWriteRequestData(Http, piece.data(), piece.size()) != HTTP_STATUS_CONTINUE)
                    Fail(JobLost());
            }
        }
        return EndJob();
    }

    PrintOutcome EndJob() override {
        BeginStep();
        PrintOutcome outcome;
        if (!Failure.empty()) {
            outcome = {PrintStatus::Failed, Failure};
        } else if (JobId != 0) {
            outcome = FinishJob();
        }
        CancelJob();
        Disconnect();
        Failure.clear();
        return outcome;
    }

  private:
    // The job and its one document. Without a format it is the print command's lines: raw bytes
    // for a raw queue, plain UTF-8 text for a queue whose driver formats it.
    bool StartJob(const char* format = nullptr, const JobOptions& jobOptions = {}) {
        AsText = false;
        Http = ConnectToServer();
        if (!Http) return Fail("No print server at " + ServerName());
        CancelUnfinished(Http);
        if (std::optional<std::string> why = WaitGivenUp()) return Fail(*why);
        if (!FindQueue()) return false;
        if (!Accepting) return Fail(NotAccepting());
        if (!format) {
            AsText = !Model.empty() && Model != RawQueueModel;
            format = AsText ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
        }

        cups_option_t* options = nullptr;
        int optionCount = 0;
        for (const auto& [name, value] : jobOptions)
            optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &options);
        int id = cupsCreateJob(Http, Queue.c_str(), Title.c_str(), optionCount, options);
        cupsFreeOptions(optionCount, options);
        if (id <= 0) return Fail(Refusal(cupsLastError()));
        JobId = id;
        if (cupsStartDocument(Http, Queue.c_str(), JobId, Title.c_str(), format, 1) !=
            HTTP_STATUS_CONTINUE) {
            return Fail(Refusal(cupsLastError()));
        }
        return true;
    }

    PrintOutcome FinishJob() {
        // What cupsFinishDocument does, but for its answer: where no answer comes it gives the
        // status of the request before, which had gone well.
        const std::string resource = "/printers/" + Queue;
        ipp_t* response = cupsGetResponse(Http, resource.c_str());
        const ipp_status_t status = response ? cupsLastError() : IPP_STATUS_ERROR_INTERNAL;
        ippDelete(response);
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            Fail(response ? Refusal(status) : JobLost());
            return {PrintStatus::Failed, Failure};
        }
        int id = JobId;
        // The job is the server's now: nothing below may cancel it.
        JobId = 0;
        return WatchJob(id);
    }

    // Waits a little for the job to settle, to tell a held or failed job from one on its way.
    PrintOutcome WatchJob(int id) {
        const std::string paused =
            "Print queue " + Queue + " is paused: the job waits in the queue";
        auto deadline = Clock::now() + JobCheckTime;
        for (;;) {
            EndIfBreakRequested();
            std::optional<JobState> job = QueryJob(id);
            // A server that cannot say has the job all the same.
            if (!job) return {};
            switch (job->State) {
                case IPP_JSTATE_COMPLETED:
                    return {};
                case IPP_JSTATE_ABORTED:
                    return {PrintStatus::Failed,
                            Plain("Print queue " + Queue + " aborted the job")};
                case IPP_JSTATE_CANCELED:
                    return {PrintStatus::Failed, Plain("The job was cancelled on queue " + Queue)};
                case IPP_JSTATE_HELD:
                    return {PrintStatus::Held, Plain("The job is held in print queue " + Queue)};
                case IPP_JSTATE_STOPPED:
                    return {PrintStatus::Held, Plain(paused)};
                default:
                    if (job->PrinterStopped) return {PrintStatus::Held, Plain(paused)};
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

    // The queue the job goes to and what it says of itself, asked on the job's own connection:
    // a wait for a server that has stopped answering ends at a break, where libcups' own ways
    // of finding a queue wait on a connection of their own.
    bool FindQueue() {
        Queue = QueueName;
        if (Queue.empty()) {
            ipp_t* response = cupsDoRequest(Http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
            ipp_attribute_t* name =
                response ? ippFindAttribute(response, "printer-name", IPP_TAG_NAME) : nullptr;
            if (name) Queue = ippGetString(name, 0, nullptr);
            ippDelete(response);
            if (Queue.empty())
                return Fail(cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || response
                                ? "No default print queue is set"
                                : ServerTrouble());
        }
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", Queue.c_str());
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        static const char* const wanted[] = {"printer-name", "printer-is-accepting-jobs",
                                             "printer-make-and-model"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(wanted)), nullptr, wanted);
        ipp_t* response = cupsDoRequest(Http, request, "/");
        const ipp_status_t status = cupsLastError();
        if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            ippDelete(response);
            if (status == IPP_STATUS_ERROR_NOT_FOUND)
                return Fail(QueueName.empty() ? "No default print queue is set"
                                              : "No such print queue: " + QueueName);
            return Fail(ServerTrouble());
        }
        if (ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
            Queue = ippGetString(name, 0, nullptr);
        ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        Accepting = !accepting || ippGetBoolean(accepting, 0);
        ipp_attribute_t* model = ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT);
        Model = model ? ippGetString(model, 0, nullptr) : "";
        ippDelete(response);
        return true;
    }

    // Records the failure and drops what was sent of the job; always false, for returning. A
    // break that stopped the wait ends the program here, the job's state in order.
    bool Fail(const std::string& message) {
        Failure = Plain(message);
        CancelJob();
        EndIfBreakRequested();
        return false;
    }

    // The job's connection may be in the middle of its document, so the cancel goes over a new
    // one. A server that cannot be reached now, or has just left a wait unanswered, keeps the job
    // (without all of its document it would wait there held); it is cancelled at the next job,
    // once the server is back.
    void CancelJob() {
        if (JobId == 0) return;
        if (Http) {
            httpClose(Http);
            Http = nullptr;
        }
        Unfinished.push_back({Queue, JobId});
        JobId = 0;
        if (WaitGivenUp()) return;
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

    void Disconnect() {
        if (Http) httpClose(Http);
        Http = nullptr;
    }

    // Each connection's waits for the server come to KeepWaiting.
    http_t* ConnectToServer() {
        http_t* http = Connect();
        if (http) httpSetTimeout(http, LookSeconds, KeepWaiting, this);
        return http;
    }

    // A step of the job begins: the server has ReplyTime from now to answer, and what ended a
    // wait in the step before is forgotten.
    void BeginStep() {
        StepStart = Clock::now();
        Ended = WaitEnd::None;
    }

    // libcups asks this each LookSeconds that the server has said nothing: go on waiting (1), or
    // give up (0) at a break, at Escape, or once the step has had no answer for ReplyTime. A
    // wait given up stays given up for the rest of the step, so that the requests after it
    // (libcups' own tries again, the job's cancel) do not wait on the server all over again.
    static int KeepWaiting(http_t*, void* printer) {
        CupsPrinter& self = *static_cast<CupsPrinter*>(printer);
        if (self.Ended == WaitEnd::None) {
            if (BreakRequested())
                self.Ended = WaitEnd::Break;
            else if (self.CancelAsked())
                self.Ended = WaitEnd::Escape;
            else if (Clock::now() - self.StepStart >= ReplyTime)
                self.Ended = WaitEnd::Silence;
        }
        return self.Ended == WaitEnd::None ? 1 : 0;
    }

    // Why the step's wait for the server was given up, if it was. After a break the words are
    // never seen: the failure ends the program.
    std::optional<std::string> WaitGivenUp() const {
        switch (Ended) {
            case WaitEnd::None:
                return std::nullopt;
            case WaitEnd::Escape:
                return PrintingCancelled;
            case WaitEnd::Break:
            case WaitEnd::Silence:
                break;
        }
        return "print server not responding: " + ServerName();
    }

    std::string QueueName;  // as configured; empty for the default queue
    std::string Queue;      // the queue the job went to
    std::string Title;
    std::string Failure;
    http_t* Http = nullptr;
    bool Accepting = true;
    std::string Model;  // printer-make-and-model; empty where the queue names none
    int JobId = 0;
    bool AsText = false;  // the job's lines go as UTF-8 text, for the queue's driver
    Clock::time_point StepStart = Clock::now();
    WaitEnd Ended = WaitEnd::None;
    struct UnfinishedJob {
        std::string Queue;
        int Id;
    };
    std::vector<UnfinishedJob> Unfinished;
};

}  // namespace

}  // namespace labeldesk

extern "C" labeldesk::CupsQueue* LabeldeskOpenCupsPrinter(const std::string& queueName,
                                                          const labeldesk::CupsModuleHost& host) {
    labeldesk::Host = host;
    return new labeldesk::CupsPrinter(queueName);
}
