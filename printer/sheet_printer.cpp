#include "printer/sheet_printer.h"

#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "label/label_stream.h"
#include "printer/cups_printer.h"
#include "printer/pdf_file.h"
#include "printer/printer_wait.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/signals.h"

extern char** environ;

namespace labeldesk {

namespace {

FileDescriptor MemoryFile(const char* name) {
    return FileDescriptor(memfd_create(name, MFD_CLOEXEC));
}

// The first line the program said on standard error, without its name before it.
std::string FirstSentence(std::string said) {
    said = said.substr(0, said.find('\n'));
    const std::string name = std::string(SheetProgramName) + ": ";
    if (said.starts_with(name)) said.erase(0, name.size());
    return said;
}

// How often the user's Escape is looked at while the sheet program draws.
constexpr int LookMilliseconds = 100;
// How long a sheet program told to end has before it is killed.
constexpr int GraceMilliseconds = 500;
// How long a killed one is waited for: a process stuck in the kernel does not keep the form.
constexpr int KilledMilliseconds = 1000;
// What is kept of what the program says on standard error: its first line is all that is shown.
constexpr std::size_t MostSaid = 4096;
// The most of the program's standard output the form keeps: past it the print fails and the
// program is ended, so that one that writes without end cannot fill the form's memory. The
// biggest job the form sends, 32,767 copies of a label of five full lines with a QR code, each on
// a page of its own on the continuous roll, draws about 66 MB (2 KB a label); a quarter of a
// gigabyte leaves room four times over for a PDF of glyphs heavier than any measured.
constexpr std::size_t MostDrawnMiB = 256;
constexpr std::size_t MostDrawn = MostDrawnMiB * 1024 * 1024;
// What one look at a pipe takes at most, so that a program that writes faster than the form
// reads never keeps it from looking at Escape, the break and the cap.
constexpr std::size_t MostTakenAtOnce = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// The sheet program while it runs, in a process group of its own, so that whatever it starts
// goes with it. It never outlives the print: one that has not ended when it goes is asked to end
// (SIGTERM), made to after a short grace (SIGKILL), and reaped, all within a bounded time.
class SheetChild {
  public:
    explicit SheetChild(pid_t pid) : Pid(pid) {
        // Readable once the program has ended, so the wait for it needs no slices; a kernel
        // without pidfds is looked at once a slice instead.
        ExitWatch = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    }
    ~SheetChild() {
        if (Pid < 0) return;
        Signal(SIGTERM);
        if (!EndedWithin(GraceMilliseconds)) {
            Signal(SIGKILL);
            EndedWithin(KilledMilliseconds);
        }
        Reap();
    }
    SheetChild(const SheetChild&) = delete;
    SheetChild& operator=(const SheetChild&) = delete;

    int ExitDescriptor() const { return ExitWatch.Get(); }

    // Ended, and not reaped yet: the group's id stays the program's own until it is, so that
    // what it left running can be killed without a chance of hitting another group.
    bool Ended() const {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno == ECHILD;
        return info.si_pid == Pid;
    }

    // The status it ended with, once Ended(); what it left running is killed with it. -1 when it
    // could not be reaped.
    int Reap() {
        Signal(SIGKILL);
        int status = 0;
        pid_t reaped;
        do reaped = waitpid(Pid, &status, WNOHANG);
        while (reaped < 0 && errno == EINTR);
        Pid = -1;
        return reaped > 0 ? status : -1;
    }

  private:
    void Signal(int signal) {
        if (kill(-Pid, signal) != 0) kill(Pid, signal);
    }

    bool EndedWithin(int milliseconds) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!Ended()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd exit{ExitWatch.Get(), POLLIN, 0};
            const int slice = ExitWatch.IsOpen() ? static_cast<int>(left.count()) : 10;
            Files().Poll(&exit, 1, std::min(slice, static_cast<int>(left.count())));
        }
        return true;
    }

    pid_t Pid;
    FileDescriptor ExitWatch;
};

// The read end of a pipe from the sheet program, and what came through it: its first `Most`
// bytes, and whether more came than that.
struct ChildOutput {
    FileDescriptor From;
    std::string Bytes;
    std::size_t Most = std::string::npos;
    bool Overflowed = false;

    // Takes what is there without waiting, up to MostTakenAtOnce; true when something came.
    bool Take() {
        if (!From.IsOpen()) return false;
        std::string got;
        const int error = ReadUpTo(From.Get(), got, MostTakenAtOnce);
        // The end of the pipe, or a pipe that cannot be read: nothing more comes through it.
        if (error != EAGAIN && error != EFBIG) From.Close();
        const std::size_t room = Most - std::min(Most, Bytes.size());
        if (got.size() > room) Overflowed = true;
        Bytes.append(got, 0, std::min(got.size(), room));
        return !got.empty();
    }
};

// A pipe whose read end does not block; the write end is for the child alone.
int OpenPipe(FileDescriptor& read, FileDescriptor& write) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return errno;
    read = FileDescriptor(ends[0]);
    write = FileDescriptor(ends[1]);
    return Files().SetStatusFlags(read.Get(), O_NONBLOCK) == 0 ? 0 : errno;
}

// Where the PDF of a job goes: a file it replaces, or a CUPS queue.
struct PdfDestination {
    std::string Path;
    std::optional<std::string> Queue;  // a CUPS queue's name ("" the default) in place of Path
    std::string DataFileName;          // whose files Path may never be
};

// The job's media and margins on a queue for the job's page: the queue's own media of the page's
// size where it has one, its margins turned with the page where the queue lays that media the
// other way round; else the page's size by its PWG name, and no margins known.
QueueSheet SheetOnPaper(const PageSize& page, const QueuePaper& paper) {
    if (paper.Raw || !paper.Size) return {MediaName(page), {}, {}, false};
    const QueueMedia& media = *paper.Size;
    const PageMargins& m = media.Margins;
    if (std::abs(media.Width - page.Width) <= std::abs(media.Width - page.Height))
        return {media.Name, m, {}, false};
    // Which way the filters turn the page is theirs to choose: each edge gets the larger of the
    // two it may meet.
    const double ends = std::max(m.Top, m.Bottom);
    const double sides = std::max(m.Left, m.Right);
    return {media.Name, {ends, sides, ends, sides}, {}, false};
}

// Why a page larger than every media of a queue is refused, naming the layout and the queue's
// own media by its size as its PWG name gives it ("custom_27.86x88.9mm_27.86x88.9mm").
std::string TooLargeRefusal(const SheetLayout& layout, const QueuePaper& paper) {
    if (!paper.Default) return layout.Name + " larger than every media of the queue";
    const std::string& media = paper.Default->Name;
    return layout.Name + " larger than queue's " + media.substr(media.rfind('_') + 1) + " media";
}

class SheetPrinter final : public Printer {
  public:
    SheetPrinter(PdfDestination destination, SheetSettings settings, std::string program,
                 std::shared_ptr<CupsQueue> queue = nullptr)
        : Destination(std::move(destination)),
          Queue(std::move(queue)),
          Settings(std::move(settings)),
          Program(std::move(program)) {}

    void BeginJob(std::string_view title) override {
        Labels.clear();
        LabelCount = 0;
        MostDrawnLines = 0;
        Title = title;
    }

    bool PrintLabel(const LabelRecord& label, TextEncoding encoding) override {
        EndIfBreakRequested();
        if (Labels.empty()) Encoding = encoding;
        AddToLabelStream(Labels, label);
        ++LabelCount;
        MostDrawnLines = std::max(MostDrawnLines, DrawnLineCount(label));
        return true;
    }

    PrintOutcome EndJob() override {
        if (Labels.empty()) return {};
        const int next = NextStart(Settings.Start, LabelCount, Settings.Layout.LabelsPerPage());
        if (Destination.Queue) {
            // The queue is opened only now, so that libcups loads with the first sheet sent.
            if (!Queue) {
                Queue = OpenCupsPrinter(*Destination.Queue);
                // Escape stops a sheet that waits on the queue as it stops one being drawn.
                Queue->WatchForCancel([this] { return CancelAsked(); });
            }
            // What the queue prints on decides the media and where the lines may stand, and a
            // sheet whose lines cannot stand there is refused before anything is drawn or sent.
            const QueueSheet sheet = SheetOnQueue(*Queue, Settings, MostDrawnLines);
            if (!sheet.Failure.empty()) return Drop({PrintStatus::Failed, sheet.Failure});
            // So is a cut or darkness the queue's driver has no option for.
            const QueueSettingOptions asked = FindQueueSettings(*Queue, Settings);
            if (!asked.Failure.empty())
                return Drop({PrintStatus::Failed, asked.Refused ? asked.Brief : asked.Failure});
            CupsQueue::JobOptions options = SheetJobOptions(sheet);
            options.insert(options.end(), asked.Options.begin(), asked.Options.end());
            SheetSettings settings = Settings;
            settings.Margins = sheet.Margins;
            const DrawnSheet drawn = Draw(settings);
            if (!drawn.Failure.empty()) return {PrintStatus::Failed, drawn.Failure};
            PrintOutcome sent = Queue->SendDocument(Title, drawn.Pdf, "application/pdf", options);
            // A sheet CUPS may have taken, even one it then failed, may still print: its
            // positions count as used, since a label skipped costs less than one printed over.
            // One it took nothing of leaves the sheet as it was.
            if (!sent.NothingTaken) Settings.Start = next;
            return sent;
        }
        const DrawnSheet drawn = Draw(Settings);
        if (!drawn.Failure.empty()) return {PrintStatus::Failed, drawn.Failure};
        // The file is replaced whole or not at all: a PDF not written used no position.
        const std::string failure =
            WritePdfFile(Destination.Path, drawn.Pdf, Destination.DataFileName);
        if (!failure.empty()) return {PrintStatus::Failed, failure};
        Settings.Start = next;
        return {};
    }

  private:
    DrawnSheet Draw(const SheetSettings& settings) {
        DrawnSheet drawn =
            DrawSheet(Labels, Encoding, settings, Program, [this] { return CancelAsked(); });
        Labels.clear();
        return drawn;
    }
    PrintOutcome Drop(PrintOutcome outcome) {
        Labels.clear();
        return outcome;
    }

    PdfDestination Destination;
    std::shared_ptr<CupsQueue> Queue;
    std::string Title;
    SheetSettings Settings;
    std::string Program;
    std::string Labels;  // the job's labels' fields, empty while the job has no label
    TextEncoding Encoding = TextEncoding::Cp437;  // theirs
    int LabelCount = 0;                           // the labels in it
    int MostDrawnLines = 0;                       // of its labels' drawn blocks, the longest
};

// A CUPS queue printed to without a sheet layout. A label printer's driver (its default media at
// most LabelPrinterWidth wide) gets each label drawn on a page of that media, as its roll's layout
// would; it would wrap plain text at a few characters. Any other queue gets the lines as text, a
// raw queue as the data file's bytes. The queue is asked at each job's first label, so that a
// change of its default media is followed.
class LabelQueuePrinter final : public Printer {
  public:
    LabelQueuePrinter(const std::string& queueName, std::string program)
        : Queue(OpenCupsPrinter(queueName)), QueueName(queueName), Program(std::move(program)) {
        Queue->WatchForCancel([this] { return CancelAsked(); });
    }

    void BeginJob(std::string_view title) override {
        Title = title;
        Way = How::Undecided;
        Failure.clear();
        Drawn.reset();
    }

    bool PrintLabel(const LabelRecord& label, TextEncoding encoding) override {
        if (Way == How::Undecided) Decide();
        switch (Way) {
            case How::Drawn:
                return Drawn->PrintLabel(label, encoding);
            case How::Text:
                return Queue->PrintLabel(label, encoding);
            default:
                return false;
        }
    }

    PrintOutcome EndJob() override {
        const How way = std::exchange(Way, How::Undecided);
        switch (way) {
            case How::Drawn:
                return Drawn->EndJob();
            case How::Text:
                return Queue->EndJob();
            case How::Failed:
                return {PrintStatus::Failed, Failure};
            case How::Undecided:
                break;
        }
        return {};
    }

  private:
    enum class How { Undecided, Text, Drawn, Failed };

    void Decide() {
        EndIfBreakRequested();
        const QueuePaper paper = Queue->DescribePaper(0, 0);
        if (!paper.Failure.empty()) {
            Failure = paper.Failure;
            Way = How::Failed;
            return;
        }
        std::optional<SheetLayout> roll;
        if (!paper.Raw && paper.Default)
            roll = RollForMedia(paper.Default->Width, paper.Default->Length);
        if (!roll) {
            Way = How::Text;
            Queue->BeginJob(Title);
            return;
        }
        SheetSettings settings;
        settings.Layout = *roll;
        Drawn = std::make_unique<SheetPrinter>(PdfDestination{{}, QueueName, {}}, settings, Program,
                                               Queue);
        Drawn->WatchForCancel([this] { return CancelAsked(); });
        Drawn->BeginJob(Title);
        Way = How::Drawn;
    }

    std::shared_ptr<CupsQueue> Queue;
    std::string QueueName;
    std::string Program;
    std::string Title;
    How Way = How::Undecided;
    std::string Failure;
    std::unique_ptr<SheetPrinter> Drawn;
};

// What a run of the sheet program gave: its standard output, or why it failed.
struct SheetRun {
    std::string Output;
    std::string Failure;
};

// Whether labeldesk-sheet is started with the form's variable `name` to draw: what it needs to
// run and to find and cache its fonts, the locale and the time zone its PDF's date is in, and the
// sanitizers' options of a checked build. Nothing else, so that no setting can change a print
// the label stream carries whole: no LABELDESK_SHEET_ variable, no font or Pango setting.
bool KeptForDrawing(std::string_view name) {
    static constexpr std::string_view Kept[] = {
        // To run it and to give it a home and temporary files.
        "PATH", "LD_LIBRARY_PATH", "HOME", "TMPDIR",
        // The locale (and LC_ below) and the time zone.
        "LANG", "LANGUAGE", "TZ",
        // Which fonts fontconfig knows, and where it keeps its caches and the user's settings.
        "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "XDG_CACHE_HOME",
        "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
        // A checked build's sanitizers.
        "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
    return name.starts_with("LC_") ||
           std::find(std::begin(Kept), std::end(Kept), name) != std::end(Kept);
}

// The environment labeldesk-sheet draws in: the form's variables KeptForDrawing.
std::vector<std::string> DrawingEnvironment() {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (KeptForDrawing(variable.substr(0, variable.find('=')))) kept.emplace_back(variable);
    }
    return kept;
}

// Runs the sheet program with `args` (its path first), the pieces of `input` one after another
// on its standard input, in `environment` (NAME=VALUE entries; the form's own where it is not
// given), and waits for it as DrawSheet says.
SheetRun RunSheetProgram(std::vector<std::string> args,
                         std::initializer_list<std::string_view> input,
                         const std::optional<std::vector<std::string>>& environment,
                         const std::function<bool()>& cancelled) {
    const std::string& sheetProgram = args.front();
    FileDescriptor in = MemoryFile("labeldesk-sheet-labels");
    if (!in.IsOpen()) return {{}, std::string("cannot draw the labels: ") + std::strerror(errno)};
    for (std::string_view piece : input)
        if (int error = WriteAll(in.Get(), piece))
            return {{}, std::string("cannot draw the labels: ") + std::strerror(error)};
    if (SeekTo(in.Get(), 0))
        return {{}, std::string("cannot draw the labels: ") + std::strerror(errno)};
    // Pipes, not files, so that the wait sees each piece the program writes and knows it alive.
    ChildOutput out{{}, {}, MostDrawn};
    ChildOutput err{{}, {}, MostSaid};
    FileDescriptor outEnd;
    FileDescriptor errEnd;
    if (int error = OpenPipe(out.From, outEnd); error || (error = OpenPipe(err.From, errEnd)))
        return {{}, std::string("cannot draw the labels: ") + std::strerror(error)};

    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (environment) {
        for (const std::string& entry : *environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errEnd.Get(), STDERR_FILENO);
    // A group of its own, to be ended whole; the signals the form ignores are the program's own
    // again, and none is blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, sheetProgram.c_str(), &actions, &attributes, argv.data(),
                                    environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return {{}, std::string(std::strerror(spawned)) + ": " + sheetProgram};
    SheetChild child(pid);
    // The write ends are the program's alone now: they close when it ends.
    outEnd.Close();
    errEnd.Close();

    // The program is waited for only while it says something: Escape, a break or the printer's
    // wait in silence (a font setting that names a pipe, a program that waits for what never
    // comes) end it, so it never keeps the form.
    const int stallMilliseconds = PrinterWaitMilliseconds();
    Clock::time_point heard = Clock::now();
    const std::string tooMuch =
        std::string(SheetProgramName) + " wrote more than " + std::to_string(MostDrawnMiB) + " MiB";
    for (;;) {
        const bool saidOnOutput = out.Take();
        if (err.Take() || saidOnOutput) heard = Clock::now();
        if (out.Overflowed) return {{}, tooMuch};
        if (child.Ended()) {
            // What it wrote before it ended; what it left running may write on, up to the cap.
            while (out.Take() && !out.Overflowed) {
            }
            err.Take();
            if (out.Overflowed) return {{}, tooMuch};
            break;
        }
        EndIfBreakRequested();
        if (cancelled && cancelled()) return {{}, "printing cancelled"};
        if (Clock::now() - heard >= std::chrono::milliseconds(stallMilliseconds))
            return {{},
                    std::string(SheetProgramName) + " gave no output for " +
                        std::to_string(stallMilliseconds / 1000) + " s"};
        pollfd ready[] = {{out.From.Get(), POLLIN, 0},
                          {err.From.Get(), POLLIN, 0},
                          {child.ExitDescriptor(), POLLIN, 0},
                          {BreakWakeDescriptor(), POLLIN, 0}};
        Files().Poll(ready, std::size(ready), LookMilliseconds);
    }

    const int status = child.Reap();
    if (status < 0 || !WIFEXITED(status))
        return {{}, "labeldesk-sheet ended without drawing the labels"};
    if (WEXITSTATUS(status) != 0) {
        const std::string said = FirstSentence(err.Bytes);
        return {{},
                said.empty()
                    ? "labeldesk-sheet failed with status " + std::to_string(WEXITSTATUS(status))
                    : said};
    }
    return {std::move(out.Bytes), {}};
}

}  // namespace

QueueSheet SheetOnQueue(CupsQueue& queue, const SheetSettings& settings, int mostDrawnLines) {
    const SheetLayout& layout = settings.Layout;
    PageSize page = JobPageSize(layout, mostDrawnLines, settings.Barcode);
    QueueSheet sheet;
    PageMargins kept;
    // On a continuous roll the margins at the label's ends make it longer, and the longer label
    // is asked for again: a few rounds settle it, each margin the largest the queue gave, so that
    // the labels as drawn are never longer than the media.
    for (int round = 0; round < 3; ++round) {
        const QueuePaper paper = queue.DescribePaper(page.Width, page.Height);
        if (!paper.Failure.empty()) return {{}, {}, paper.Failure, false};
        // A page no media of the queue holds would come out cut or blank: nothing is sent.
        if (!paper.Raw && !paper.Holds) return {{}, {}, TooLargeRefusal(layout, paper), true};
        sheet = SheetOnPaper(page, paper);
        kept = {std::max(kept.Left, sheet.Margins.Left), std::max(kept.Top, sheet.Margins.Top),
                std::max(kept.Right, sheet.Margins.Right),
                std::max(kept.Bottom, sheet.Margins.Bottom)};
        const PageSize longer = JobPageSize(layout, mostDrawnLines, settings.Barcode, kept);
        if (!layout.Continuous || longer.Height == page.Height) break;
        page = longer;
    }
    sheet.Margins = kept;
    SheetSettings within = settings;
    within.Margins = sheet.Margins;
    if (std::string refusal = MarginsRefusal(within); !refusal.empty()) {
        sheet.Failure = refusal;
        sheet.Refused = true;
    }
    return sheet;
}

CupsQueue::JobOptions SheetJobOptions(const QueueSheet& sheet) {
    // The page is the sheet's own, drawn to size: the printer must not fit it to its paper, or
    // the labels would miss their places.
    return {{"media", sheet.Media}, {"print-scaling", "none"}};
}

QueueSettingOptions FindQueueSettings(CupsQueue& queue, const SheetSettings& settings) {
    QueueSettingOptions found;
    for (const auto& [kind, value] : {std::pair{QueueSettingKind::Cut, &settings.CutWhen},
                                      {QueueSettingKind::Darkness, &settings.Darkness}}) {
        if (value->empty()) continue;
        QueueSetting setting = queue.FindSetting(kind, *value);
        if (!setting.Failure.empty()) {
            // The queue's choices make too long a line for the banner: lpoptions -l lists them.
            std::string brief = kind == QueueSettingKind::Cut
                                    ? "queue has no cut option"
                                    : "queue has no darkness \"" + *value + "\"";
            return {{}, std::move(setting.Failure), setting.Refused, std::move(brief)};
        }
        found.Options.emplace_back(std::move(setting.Name), std::move(setting.Value));
    }
    return found;
}

DrawnSheet DrawSheet(std::string_view labelFields, TextEncoding encoding,
                     const SheetSettings& settings, const std::string& sheetProgram,
                     const std::function<bool()>& cancelled) {
    // The print whole in the stream's header, as the form resolved and checked it: the sheet
    // program reads no setting of its own for it and looks nothing up again.
    const std::string header = LabelStreamStartFor(settings, encoding);
    SheetRun run = RunSheetProgram({sheetProgram, "--labels", "-"}, {header, labelFields},
                                   DrawingEnvironment(), cancelled);
    if (!run.Failure.empty()) return {{}, std::move(run.Failure)};
    if (!run.Output.starts_with("%PDF-")) return {{}, "labeldesk-sheet drew no PDF"};
    return {std::move(run.Output), {}};
}

LayoutChoice DescribeProduct(std::string_view product, const std::string& sheetProgram) {
    // In the form's own environment: where the label products are is the user's to say.
    SheetRun run = RunSheetProgram({sheetProgram, "--describe", std::string(product)}, {},
                                   std::nullopt, nullptr);
    if (!run.Failure.empty()) return {std::nullopt, std::move(run.Failure)};
    LayoutChoice described = ReadDescribedLayout(run.Output);
    // Named as it was asked for, in what the form says of it; each print carries its geometry.
    if (described.Layout) described.Layout->Name = std::string(product);
    return described;
}

std::string FontRefusalOf(std::string_view family, const std::string& sheetProgram) {
    // In the form's own environment: which fonts fontconfig has is the user's to say.
    return RunSheetProgram({sheetProgram, "--describe-font", std::string(family)}, {}, std::nullopt,
                           nullptr)
        .Failure;
}

int NextStart(int start, int labels, int perPage) {
    if (perPage <= 0) return 1;
    return (start - 1 + labels % perPage) % perPage + 1;
}

std::string SheetProgramPath() {
    std::error_code error;
    const std::filesystem::path folder = ProgramFolder();
    if (!folder.empty()) {
        const std::filesystem::path beside = folder / SheetProgramName;
        if (std::filesystem::exists(beside, error)) return beside.string();
    }
    return LABELDESK_SHEET_PROGRAM;
}

std::unique_ptr<Printer> OpenPdfFilePrinter(const std::string& path, const SheetSettings& settings,
                                            const std::string& sheetProgram,
                                            const std::string& dataFileName) {
    return std::make_unique<SheetPrinter>(PdfDestination{path, std::nullopt, dataFileName},
                                          settings, sheetProgram);
}

std::unique_ptr<Printer> OpenLabelQueuePrinter(const std::string& queueName,
                                               const std::string& sheetProgram) {
    return std::make_unique<LabelQueuePrinter>(queueName, sheetProgram);
}

std::unique_ptr<Printer> OpenSheetQueuePrinter(const std::string& queueName,
                                               const SheetSettings& settings,
                                               const std::string& sheetProgram) {
    return std::make_unique<SheetPrinter>(PdfDestination{{}, queueName, {}}, settings,
                                          sheetProgram);
}

}  // namespace labeldesk
