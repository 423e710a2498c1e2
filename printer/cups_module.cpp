// Loads the CUPS queue's module when a CUPS queue is configured, so that a program printing to a
// device never loads libcups and the libraries it brings, and makes a printer of its plain C
// table (printer/cups_module.h).
#include "printer/cups_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "console/cp437.h"
#include "printer/cups_printer.h"
#include "printer/printer_wait.h"
#include "system/files.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// Stands in for the queue when its module cannot be loaded: a job that prints nothing is done,
// one that prints fails with the reason.
class UnloadedCupsPrinter final : public CupsQueue {
  public:
    explicit UnloadedCupsPrinter(std::string reason) : Reason(std::move(reason)) {}
    void BeginJob(std::string_view) override { Printed = false; }
    bool PrintLine(std::string_view) override {
        EndIfBreakRequested();
        Printed = true;
        return false;
    }
    PrintOutcome EndJob() override {
        if (!Printed) return {};
        Printed = false;
        return {PrintStatus::Failed, Reason};
    }
    PrintOutcome SendDocument(std::string_view, std::string_view, const std::string&,
                              const JobOptions&) override {
        EndIfBreakRequested();
        return {PrintStatus::Failed, Reason, true};
    }
    QueuePaper DescribePaper(double, double) override { return {Reason, false, {}, {}}; }
    QueueSetting FindSetting(QueueSettingKind, const std::string&) override {
        return {{}, {}, Reason, false};
    }

  private:
    std::string Reason;
    bool Printed = false;
};

// A queue of the module. The module's words are UTF-8 and stay so, as every printer's message
// does; a driver's queue takes the lines as UTF-8 text, a code page 437 file's made so.
// What a callback of the module throws is kept and thrown here once the module's call is back.
class CupsPrinter final : public CupsQueue {
  public:
    CupsPrinter(const LabeldeskCupsModule& module, const std::string& queueName) : Module(module) {
        const LabeldeskCupsHost host{this, AskBreakRequested, AskEndIfBreakRequested,
                                     AskCancelAsked, PrinterWaitMilliseconds()};
        Queue = Module.Open(queueName.data(), queueName.size(), &host);
    }
    ~CupsPrinter() override {
        // The console that saw Escape may be gone already.
        WatchForCancel(nullptr);
        Module.Close(Queue);
    }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    void BeginJob(std::string_view title) override {
        Module.CancelJob(Queue);
        Title = title;
        Started = false;
        Failed = false;
        ThrowKept();
    }

    bool PrintLine(std::string_view text) override {
        if (Failed) return false;
        EndIfBreakRequested();
        // The job is made at the first line, so a command that prints nothing sends no job.
        if (!Started && !Start(nullptr, {})) return false;
        // The line ends stay CR LF either way: a driver's text filter takes them as line ends.
        std::string line =
            AsText && LineEncoding() == TextEncoding::Cp437 ? Cp437ToUtf8(text) : std::string(text);
        line += "\r\n";
        return Write(line);
    }

    PrintOutcome SendDocument(std::string_view title, std::string_view document,
                              const std::string& format, const JobOptions& options) override {
        BeginJob(title);
        if (Start(&format, options)) {
            // In pieces, so that a break is seen while a big document goes.
            constexpr std::size_t Piece = 64 * 1024;
            for (std::size_t at = 0; at < document.size() && !Failed; at += Piece) {
                EndIfBreakRequested();
                Write(document.substr(at, Piece));
            }
        }
        // The server holds a job back until its document is whole: one refused at its start, or
        // whose document stopped on the way, is cancelled there without printing.
        const bool sentWhole = !Failed;
        PrintOutcome outcome = EndJob();
        outcome.NothingTaken = outcome.Status == PrintStatus::Failed && !sentWhole;
        return outcome;
    }

    PrintOutcome EndJob() override {
        if (!Started) return {};
        Started = false;
        Failed = false;
        const char* message = nullptr;
        std::size_t length = 0;
        const int status = Module.EndJob(Queue, &message, &length);
        After();
        return {StatusOf(status), std::string(message, length)};
    }

    QueuePaper DescribePaper(double width, double length) override {
        Module.CancelJob(Queue);
        Started = false;
        Failed = false;
        ThrowKept();
        LabeldeskCupsPaper paper{};
        const char* message = nullptr;
        std::size_t messageLength = 0;
        const int described =
            Module.DescribePaper(Queue, width, length, &paper, &message, &messageLength);
        After();
        QueuePaper found;
        if (!described) {
            found.Failure.assign(message, messageLength);
            return found;
        }
        found.Raw = paper.Raw != 0;
        if (paper.HasDefault) found.Default = MediaOf(paper.Default);
        if (paper.HasSize) found.Size = MediaOf(paper.Size);
        found.Holds = paper.Holds != 0;
        return found;
    }

    QueueSetting FindSetting(QueueSettingKind kind, const std::string& value) override {
        Module.CancelJob(Queue);
        Started = false;
        Failed = false;
        ThrowKept();
        LabeldeskCupsSetting setting{};
        const char* message = nullptr;
        std::size_t messageLength = 0;
        const int found = Module.FindSetting(
            Queue, kind == QueueSettingKind::Cut ? LabeldeskCupsCut : LabeldeskCupsDarkness,
            value.data(), value.size(), &setting, &message, &messageLength);
        After();
        if (found != LabeldeskCupsFoundIt)
            return {{}, {}, std::string(message, messageLength), found == LabeldeskCupsNoSuch};
        return {std::string(setting.Name, strnlen(setting.Name, sizeof setting.Name)),
                std::string(setting.Value, strnlen(setting.Value, sizeof setting.Value)),
                {},
                false};
    }

    std::string LastRequestId() const override {
        std::size_t length = 0;
        const char* id = Module.LastRequestId(Queue, &length);
        return std::string(id, length);
    }

  private:
    // The margins stay as the queue lays its media: across the feed left and right.
    static QueueMedia MediaOf(const LabeldeskCupsMedia& media) {
        return {std::string(media.Name, strnlen(media.Name, sizeof media.Name)), media.Width,
                media.Length, PageMargins{media.Left, media.Top, media.Right, media.Bottom}};
    }

    bool Start(const std::string* format, const JobOptions& options) {
        Started = true;
        std::vector<LabeldeskCupsOption> cOptions;
        for (const auto& [name, value] : options)
            cOptions.push_back({name.data(), name.size(), value.data(), value.size()});
        Failed =
            !Module.StartJob(Queue, Title.data(), Title.size(), format ? format->data() : nullptr,
                             format ? format->size() : 0, cOptions.data(), cOptions.size());
        AsText = !Failed && Module.WantsText(Queue);
        After();
        return !Failed;
    }

    bool Write(std::string_view bytes) {
        Failed = !Module.Write(Queue, bytes.data(), bytes.size());
        After();
        return !Failed;
    }

    // After a call into the module: what its callbacks threw is thrown now, and a break that
    // made a wait give up ends the program here, the job's state in order.
    void After() {
        ThrowKept();
        EndIfBreakRequested();
    }

    void ThrowKept() {
        if (std::exception_ptr kept = std::exchange(Kept, nullptr)) std::rethrow_exception(kept);
    }

    static PrintStatus StatusOf(int status) {
        switch (status) {
            case LabeldeskCupsDone:
                return PrintStatus::Done;
            case LabeldeskCupsHeld:
                return PrintStatus::Held;
            default:
                return PrintStatus::Failed;
        }
    }

    // The callbacks: they answer, and never throw into the module.
    static int AskBreakRequested(void*) { return BreakRequested(); }
    static int AskEndIfBreakRequested(void* printer) {
        return static_cast<CupsPrinter*>(printer)->Keep([] {
            EndIfBreakRequested();
            return false;
        });
    }
    static int AskCancelAsked(void* printer) {
        CupsPrinter& self = *static_cast<CupsPrinter*>(printer);
        return self.Keep([&] { return self.CancelAsked(); });
    }
    // True when `ask` says so, or throws: the wait stops, and what it threw is thrown on this
    // side of the module.
    template <typename Ask>
    bool Keep(Ask ask) {
        if (Kept) return true;
        try {
            return ask();
        } catch (...) {
            Kept = std::current_exception();
            return true;
        }
    }

    const LabeldeskCupsModule& Module;
    LabeldeskCupsQueue* Queue = nullptr;
    std::string Title;
    bool Started = false;  // the job has its first line (or its document)
    bool Failed = false;
    bool AsText = false;  // the queue takes the lines as UTF-8 text, for its driver
    std::exception_ptr Kept;
};

// Beside the program (as the build leaves them), or where an installed program's is (lib/labeldesk
// beside its bin/), else where the build made it.
std::string ModulePath() {
    std::error_code error;
    const std::filesystem::path folder = ProgramFolder();
    if (!folder.empty()) {
        for (const std::filesystem::path& place :
             {folder / CupsModuleName,
              folder / LABELDESK_CUPS_MODULE_FROM_PROGRAM / CupsModuleName})
            if (std::filesystem::exists(place, error)) return place.lexically_normal().string();
    }
    return LABELDESK_CUPS_MODULE;
}

std::unique_ptr<CupsQueue> Unloaded(const std::string& why) {
    return std::make_unique<UnloadedCupsPrinter>("CUPS printing cannot be loaded: " + why);
}

}  // namespace

std::unique_ptr<CupsQueue> OpenCupsPrinterFrom(const std::string& modulePath,
                                               const std::string& queueName) {
    // Loaded once and kept for the program's life: its printers live as long.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<LabeldeskCupsModuleEntryFunction>(
                              dlsym(module, LABELDESK_CUPS_MODULE_ENTRY))
                        : nullptr;
    if (entry == nullptr) {
        const char* why = dlerror();
        return Unloaded(why ? why : modulePath);
    }
    const LabeldeskCupsModule* table = entry();
    if (table == nullptr || table->Version != LABELDESK_CUPS_MODULE_VERSION)
        return Unloaded(modulePath + " is of another version");
    return std::make_unique<CupsPrinter>(*table, queueName);
}

std::unique_ptr<CupsQueue> OpenCupsPrinter(const std::string& queueName) {
    return OpenCupsPrinterFrom(ModulePath(), queueName);
}

}  // namespace labeldesk
