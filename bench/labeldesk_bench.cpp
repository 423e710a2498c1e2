// Runs the real labeldesk in an 80x25 pseudo-terminal read through libvterm, drives it with keys
// and counts what it writes: start-up, memory, idle wake-ups, one step, an added label, a search
// with its banners, a print, a step over code page 437 glyphs, key latency, held keys over a slow
// line, and load and quit of small and large files; nano, less and a floor program on the same
// data file beside it; labeldesk-csv beside Python's csv module and a mailing through
// labeldesk-sheet with and without QR codes. Prints a Markdown table and the targets met or missed
// in this run, also written to the file named by the argument.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/labels_data.h"
#include "bench/screen_floor.h"
#include "bench/serial_line.h"
#include "support/environment.h"
#include "support/terminal_session.h"
#include "support/test_folder.h"

namespace labeldesk::bench {
namespace {

using e2e::CellView;
using e2e::Clock;
using e2e::TerminalSession;
using std::chrono::milliseconds;

// The start-up notice stays this long; the program spends it waiting, not working.
constexpr double NoticeMilliseconds = 500.0;
// And so does the notice that a search found its code.
constexpr double CodeFoundMilliseconds = 1000.0;
constexpr int Steps = 200;
// Each search waits out its notice, so there are fewer of them.
constexpr int Searches = 20;
constexpr int Prints = 200;
// Steps over labels full of code page 437 glyphs, down from the last label and back.
constexpr int Cp437Walk = 20;

// The terminal every program here runs on, and what its description lets the floor use; the
// floor holds rep to a glyph of one byte, as tmux, which answers to this TERM too, takes it.
constexpr char BenchTerminal[] = "xterm-256color";
FloorAbilities Abilities;

// Terminals without colours, where the form's screens are measured too: every blank there is the
// terminal's own, which clear and the erases make.
constexpr const char* TerminalsWithoutColours[] = {"vt100", "vt220"};

// The floor counted on another terminal's description while it lives.
class CountedOn {
  public:
    explicit CountedOn(const FloorAbilities& can) : Kept(Abilities) { Abilities = can; }
    ~CountedOn() { Abilities = Kept; }
    CountedOn(const CountedOn&) = delete;
    CountedOn& operator=(const CountedOn&) = delete;

  private:
    FloorAbilities Kept;
};

struct Row {
    std::string What;
    std::string Value;
};
std::vector<Row> Table;

void Note(const std::string& what, const std::string& value) {
    Table.push_back({what, value});
    std::cerr << what << ": " << value << "\n";
}

std::string Fixed(double value, int decimals = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A number from /proc/PID/status, such as VmHWM in kilobytes; -1 when it is not there.
long StatusNumber(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    return -1;
}

std::string Megabytes(long kilobytes) { return Fixed(kilobytes / 1024.0, 2) + " MB"; }

// Screen changes of one kind, each against its floor: their means, and the one that costs the
// most for its floor, on which a target for every one of them is checked.
struct Changes {
    int Count = 0;
    long Bytes = 0, Cells = 0, Floor = 0;
    int DearestBytes = 0, DearestFloor = 0;

    void Add(int bytes, const FloorCount& floor) {
        if (Count == 0 || static_cast<double>(bytes) * DearestFloor >
                              static_cast<double>(DearestBytes) * floor.Bytes) {
            DearestBytes = bytes;
            DearestFloor = floor.Bytes;
        }
        ++Count;
        Bytes += bytes;
        Cells += floor.ChangedCells;
        Floor += floor.Bytes;
    }

    std::string Means() const {
        auto mean = [&](long total) { return Fixed(static_cast<double>(total) / Count); };
        return mean(Bytes) + " bytes, " + mean(Cells) + " changed cells, floor " + mean(Floor) +
               " bytes; the dearest for its floor " + std::to_string(DearestBytes) +
               " bytes, floor " + std::to_string(DearestFloor);
    }
};

// What the targets are checked against, all from this run; empty where a row failed.
struct Measured {
    std::optional<double> TypedCharacterBytes;
    std::optional<double> AddBytes, AddFloor;
    std::optional<double> StepBytes, StepFloor;  // means of the N/P steps
    std::optional<double> LatencyMedian;         // milliseconds, as all times here
    std::optional<double> FirstOutput;
    std::optional<double> Idle;  // exec to form complete, less the notice
    std::optional<double> PeakKilobytes;
    std::optional<double> WakeUps;
    std::optional<double> SlowLineSettled;  // from the last key held over the slow line
    Changes Banner;                         // S to the prompt for the code
    Changes CodeFound;                      // Enter on a code that a label has, to the notice
    Changes Cp437Steps;                     // N and P over labels full of code page 437 glyphs
    std::vector<int> Cp437StepBytes;        // each of those steps, in turn
};

struct PeerStart {
    double FirstOutput = 0;
    long PeakKilobytes = 0;
};

// A terminal without colours: its search banners and steps, against their floor there.
struct PlainTerminal {
    std::string Name;
    Changes Banner, CodeFound, Back, Steps;
};

struct {
    Measured Utf8, C;
    std::vector<PlainTerminal> Plain;
    std::optional<PeerStart> Nano, FloorStart;
    std::optional<double> FloorUpdateMedian;
    // The 80 MB file: load and quit, load, delete and quit, and cp of it, without and with a sync.
    std::optional<double> LargeQuit, LargeRewrite, Copy, CopySynced;
} Results;

Measured& ResultsFor(bool utf8) { return utf8 ? Results.Utf8 : Results.C; }

using Screen = std::vector<CellView>;

Screen Snapshot(const TerminalSession& session) {
    Screen cells;
    for (int row = 1; row <= session.Rows(); ++row)
        for (int col = 1; col <= session.Columns(); ++col) cells.push_back(session.Cell(col, row));
    return cells;
}

// The pen and the character set the program's output so far has left the terminal with, as a
// terminal of the bench's own shows them, fed the same bytes: where the next change starts from.
// libvterm tells its pen but not its set, so the set is the one the last smacs or rmacs (in sgr0
// too, where it holds it) chose.
class TerminalState {
  public:
    TerminalState() = default;
    TerminalState(const TerminalState&) = delete;
    TerminalState& operator=(const TerminalState&) = delete;
    ~TerminalState() {
        if (Term) vterm_free(Term);
    }

    FloorStart Of(const TerminalSession& session) {
        const std::string& output = session.Output();
        if (!Term || &session != Session || session.ProcessId() != Pid || output.size() < Fed) {
            if (Term) vterm_free(Term);
            Term = vterm_new(session.Rows(), session.Columns());
            vterm_set_utf8(Term, 1);
            vterm_screen_reset(vterm_obtain_screen(Term), 1);
            Session = &session;
            Pid = session.ProcessId();
            Fed = 0;
            LineDrawing = false;
        }
        const std::size_t overlap =
            std::max(Abilities.LineDrawingOn.size(), Abilities.LineDrawingOff.size());
        const std::string_view fresh(output.data() + (Fed > overlap ? Fed - overlap : 0),
                                     output.size() - (Fed > overlap ? Fed - overlap : 0));
        const std::size_t on = Abilities.LineDrawingOn.empty()
                                   ? std::string_view::npos
                                   : fresh.rfind(Abilities.LineDrawingOn);
        const std::size_t off = Abilities.LineDrawingOff.empty()
                                    ? std::string_view::npos
                                    : fresh.rfind(Abilities.LineDrawingOff);
        if (on != std::string_view::npos || off != std::string_view::npos)
            LineDrawing =
                on != std::string_view::npos && (off == std::string_view::npos || on > off);
        vterm_input_write(Term, output.data() + Fed, output.size() - Fed);
        Fed = output.size();

        FloorStart start;
        start.Pen = PenOf(e2e::PenCell(vterm_obtain_state(Term)));
        start.LineDrawing = LineDrawing;
        return start;
    }

  private:
    VTerm* Term = nullptr;
    const TerminalSession* Session = nullptr;
    pid_t Pid = -1;
    std::size_t Fed = 0;
    bool LineDrawing = false;
};

TerminalState Terminal;

// Reads until `ready` holds; false at the deadline.
bool ReadUntil(TerminalSession& session, const std::function<bool()>& ready,
               milliseconds timeout = milliseconds{60000}) {
    auto deadline = Clock::now() + timeout;
    while (!ready()) {
        if (Clock::now() >= deadline || !session.Running()) return false;
        session.ReadFor(milliseconds{20});
    }
    return true;
}

// Collects what is still on its way once a screen is complete.
void Settle(TerminalSession& session) {
    while (session.ReadFor(milliseconds{5})) {
    }
}

std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - std::min(width, text.size()), '.');
}

bool CommandLoopWaits(const TerminalSession& session) {
    return session.Cell(39, 21).Text == "<" && session.Cell(41, 21).Text == ">" &&
           session.Cursor() == std::pair{40, 21} &&
           session.RowText(23).find("Press <P>revious or <N>ext") != std::string::npos;
}

bool LabelShown(const TerminalSession& session, const std::string& code) {
    return session.TextAt(30, 10, 15) == Padded(code, 15) && session.Cursor() == std::pair{40, 21};
}

// The form shows all seven fields of a label, and the command loop waits.
bool FormShows(const TerminalSession& session, const std::array<std::string, 7>& fields) {
    if (session.TextAt(30, 10, 15) != Padded(fields[0], 15) ||
        session.TextAt(64, 10, 10) != Padded(fields[1], 10))
        return false;
    for (int line = 0; line < 5; ++line)
        if (session.TextAt(30, 11 + line, 30) !=
            Padded(fields[2 + static_cast<std::size_t>(line)], 30))
            return false;
    return CommandLoopWaits(session);
}

std::map<std::string, std::string> Environment(const std::filesystem::path& dir, bool utf8,
                                               const std::string& terminal = BenchTerminal) {
    std::string locale = utf8 ? "C.UTF-8" : "C";
    return {{"TERM", terminal},
            {"LANG", locale},
            {"LC_ALL", locale},
            {"LABELDESK_PRINTER", (dir / "printer.out").string()}};
}

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

std::string CellsAndFloor(int bytes, const FloorCount& floor) {
    return std::to_string(bytes) + " bytes, " + std::to_string(floor.ChangedCells) +
           " changed cells, floor " + std::to_string(floor.Bytes) + " bytes";
}

std::string MedianAndP95(const std::vector<double>& times) {
    return Fixed(Percentile(times, 0.5), 2) + " / " + Fixed(Percentile(times, 0.95), 2) + " ms";
}

// Bytes, changed cells and floor added up over a number of steps, and each step's latency.
// The screens a command goes through, one after another as each is seen whole: what changed
// between them and its floor, added up. A command's floor is the sum over the screens it has to
// show, not only the change from its first screen to its last (a print ends where it began).
class Stages {
  public:
    Stages(const TerminalSession& session, bool utf8)
        : Session(session),
          Shown(Snapshot(session)),
          Cursor(session.Cursor()),
          Began(Terminal.Of(session)),
          Written(session.Output().size()),
          Utf8(utf8) {}

    // The screen as it is now is the next stage: what it took, and its floor.
    struct Stage {
        int Bytes;
        FloorCount Floor;
    };
    Stage Next() {
        Screen now = Snapshot(Session);
        FloorCount floor = ScreenFloor(Shown, now, Session.Columns(), Cursor, Session.Cursor(),
                                       Utf8, nullptr, Abilities, Began);
        Cells += floor.ChangedCells;
        Floor += floor.Bytes;
        Shown = std::move(now);
        Cursor = Session.Cursor();
        Began = Terminal.Of(Session);
        const std::size_t written = Session.Output().size();
        const Stage stage{static_cast<int>(written - Written), floor};
        Written = written;
        return stage;
    }

    // Waits until `ready`, lets what is still on its way come, and takes the screen as the next
    // stage, added to `changes` where given; false where it did not come.
    bool SeenWhen(TerminalSession& session, const std::function<bool()>& ready,
                  Changes* changes = nullptr) {
        if (!ReadUntil(session, ready)) return false;
        Settle(session);
        const Stage stage = Next();
        if (changes) changes->Add(stage.Bytes, stage.Floor);
        return true;
    }

    long Cells = 0, Floor = 0;

  private:
    const TerminalSession& Session;
    Screen Shown;
    std::pair<int, int> Cursor;
    FloorStart Began;
    std::size_t Written;  // the output's size at the last stage
    bool Utf8;
};

struct StepCounts {
    std::vector<double> Latencies;
    long Bytes = 0, Cells = 0, Floor = 0;

    // One command done: its latency, and its bytes since `from` with its screens' cells and
    // floor, once what is still on its way has come.
    void Add(TerminalSession& session, Stages& stages, std::size_t from, double latency) {
        Latencies.push_back(latency);
        Settle(session);
        stages.Next();
        Bytes += static_cast<long>(session.Output().size() - from);
        Cells += stages.Cells;
        Floor += stages.Floor;
    }

    int Count() const { return static_cast<int>(Latencies.size()); }
    double Mean(long total) const { return static_cast<double>(total) / Count(); }
    std::string Means() const {
        return Fixed(Mean(Bytes)) + " bytes, " + Fixed(Mean(Cells)) + " changed cells, floor " +
               Fixed(Mean(Floor)) + " bytes";
    }
};

struct StartUp {
    double FirstOutput = 0;
    double Complete = 0;
    std::size_t Bytes = 0;
};

// Start-up of the program in `session`, to its first byte and to the moment `ready` holds.
bool TimeStartUp(TerminalSession& session, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::filesystem::path& dir,
                 const std::string& binary, const std::function<bool()>& ready, StartUp& result) {
    auto start = Clock::now();
    if (!session.Start(args, env, dir, 25, 80, binary)) return false;
    if (!ReadUntil(session, [&] { return !session.Output().empty(); })) return false;
    result.FirstOutput = MillisecondsSince(start);
    if (!ReadUntil(session, ready)) return false;
    result.Complete = MillisecondsSince(start);
    Settle(session);
    result.Bytes = session.Output().size();
    return true;
}

// Types `text` a character at a time, each seen echoed (the cursor one to the right) before
// the next; gives the bytes written for them.
std::size_t TypeEchoed(TerminalSession& session, const std::string& text) {
    std::size_t before = session.Output().size();
    for (char c : text) {
        // Not a structured binding: clang before 16 cannot capture one in a lambda.
        const std::pair<int, int> at = session.Cursor();
        session.Type(std::string(1, c));
        ReadUntil(session, [&] { return session.Cursor() == std::pair{at.first + 1, at.second}; });
    }
    Settle(session);
    return session.Output().size() - before;
}

// Steps back and forth between the labels with codes `back` and `forward`, `count` steps
// starting back, each timed from its key to the byte that completes its screen. With `drawings`,
// the floor's bytes of the first step back and the first step forward.
bool StepBackAndForth(TerminalSession& session, const std::string& back, const std::string& forward,
                      int count, bool utf8, StepCounts& steps,
                      std::array<std::string, 2>* drawings = nullptr) {
    for (int step = 0; step < count; ++step) {
        const bool backwards = step % 2 == 0;
        const std::string& code = backwards ? back : forward;
        Screen shown = Snapshot(session);
        auto cursor = session.Cursor();
        const FloorStart began = Terminal.Of(session);
        std::size_t bytes = session.Output().size();
        auto pressed = Clock::now();
        session.Type(backwards ? "p" : "n");
        if (!ReadUntil(session, [&] { return LabelShown(session, code); })) return false;
        steps.Latencies.push_back(MillisecondsSince(pressed));
        Settle(session);
        std::string* drawing =
            drawings && step < 2 ? &(*drawings)[static_cast<std::size_t>(step)] : nullptr;
        FloorCount floor = ScreenFloor(shown, Snapshot(session), 80, cursor, session.Cursor(), utf8,
                                       drawing, Abilities, began);
        steps.Bytes += static_cast<long>(session.Output().size() - bytes);
        steps.Cells += floor.ChangedCells;
        steps.Floor += floor.Bytes;
    }
    return true;
}

// What the floor program needs to stand in for labeldesk: its start-up screen and the floor's
// bytes of a step back from it and of the step forward again.
struct FloorInputs {
    Screen Start;
    std::pair<int, int> Cursor;
    std::array<std::string, 2> Steps;
};

// Searches for the codes of labels 10, 23, 36 and on, each through its prompt: S, the code typed
// a character at a time, Enter, the notice that it was found, and the label on the form.
void Search(TerminalSession& session, const std::string& fileBytes, bool utf8,
            const std::string& locale) {
    Measured& measured = ResultsFor(utf8);
    StepCounts searches;
    for (int search = 0; search < Searches; ++search) {
        const auto fields = LabelFields(fileBytes, 10 + 13 * search);
        Stages stages(session, utf8);
        const std::size_t bytes = session.Output().size();
        session.Type("s");
        bool ok = stages.SeenWhen(
            session,
            [&] {
                return session.TextAt(19, 9, 44) ==
                           "Enter the Code that You would Like to Locate" &&
                       session.Cell(34, 12).Text == ":" && session.Cell(50, 12).Text == ":" &&
                       session.Cursor() == std::pair{35, 12};
            },
            &measured.Banner);
        for (std::size_t at = 0; ok && at < fields[0].size(); ++at) {
            const std::pair<int, int> typedAt = session.Cursor();
            session.Type(fields[0].substr(at, 1));
            ok = stages.SeenWhen(session, [&] {
                return session.Cursor() == std::pair{typedAt.first + 1, typedAt.second};
            });
        }
        session.Press(e2e::Key::Enter);
        const auto entered = Clock::now();
        ok = ok && stages.SeenWhen(
                       session, [&] { return session.TextAt(36, 11, 11) == "Code Found!"; },
                       &measured.CodeFound);
        ok = ok && ReadUntil(session, [&] { return FormShows(session, fields); });
        if (!ok) {
            Note("search (" + locale + ")", "failed:\n" + session.Dump());
            return;
        }
        searches.Add(session, stages, bytes, MillisecondsSince(entered) - CodeFoundMilliseconds);
    }
    const std::string count = std::to_string(Searches);
    Note("search (" + locale + "): S, a 6-character code, Enter; mean of " + count +
             ", summed over the screens it shows",
         searches.Means());
    Note("S banner (" + locale +
             "): S on the form to the prompt for the code, one frame; mean of " + count,
         measured.Banner.Means());
    Note("\"Code Found!\" (" + locale +
             "): Enter on a code a label has to the notice, that frame alone; mean of " + count,
         measured.CodeFound.Means());
    Note("search (" + locale +
             "): Enter to the label found, less the 1000 ms notice, median / p95 of " + count +
             " (only " + count + ": each search waits out the notice)",
         MedianAndP95(searches.Latencies));
}

// Prints the label on the form, one copy, over and over: L, 1 and Enter at the copies question,
// any key at the printer prompt, and the label back on the form with its lines in the printer
// file.
void Print(TerminalSession& session, const std::filesystem::path& printer,
           const std::array<std::string, 7>& fields, bool utf8, const std::string& locale) {
    std::string printed;
    for (std::size_t line = 2; line < fields.size(); ++line) printed += fields[line] + "\r\n";
    printed += " \r\n";
    StepCounts prints;
    for (int print = 0; print < Prints; ++print) {
        Stages stages(session, utf8);
        const std::size_t bytes = session.Output().size();
        session.Type("l");
        bool ok = stages.SeenWhen(session, [&] {
            return session.TextAt(16, 11, 49) ==
                       "How many times would you like to print this label" &&
                   session.Cursor() == std::pair{39, 15};
        });
        session.Type("1");
        ok = ok && stages.SeenWhen(session, [&] {
            return session.Cell(39, 15).Text == "1" && session.Cursor() == std::pair{40, 15};
        });
        session.Press(e2e::Key::Enter);
        ok = ok && stages.SeenWhen(session, [&] {
            return session.TextAt(18, 11, 46) == "Make Sure Printer is ON-LINE and Press any Key" &&
                   session.Cursor() == std::pair{40, 15};
        });
        const std::string before = ReadFileBytes(printer).value_or("");
        session.Type(" ");
        const auto pressed = Clock::now();
        ok = ok && ReadUntil(session, [&] { return FormShows(session, fields); });
        const double took = MillisecondsSince(pressed);
        if (ok && ReadFileBytes(printer).value_or("") != before + printed) {
            Note("print (" + locale + ")", "the printer file does not end with the label's lines");
            return;
        }
        if (!ok) {
            Note("print (" + locale + ")", "failed:\n" + session.Dump());
            return;
        }
        prints.Add(session, stages, bytes, took);
    }
    const std::string count = std::to_string(Prints);
    Note("print one label, 1 copy (" + locale + "): L, 1, Enter, a key; mean of " + count +
             ", summed over the screens it shows",
         prints.Means());
    Note("print one label (" + locale +
             "): the key at the printer prompt to the label back, median / p95 of " + count,
         MedianAndP95(prints.Latencies));
}

void Interactive(const std::filesystem::path& dir, const std::filesystem::path& file,
                 const std::string& fileBytes, bool utf8, FloorInputs* floorInputs) {
    const std::string locale = utf8 ? "UTF-8" : "C";
    Measured& measured = ResultsFor(utf8);
    TerminalSession session;
    StartUp start;
    if (!TimeStartUp(
            session, {file.string()}, Environment(dir, utf8), dir, {},
            [&] { return CommandLoopWaits(session); }, start)) {
        Note("start-up (" + locale + ")", "failed:\n" + session.Dump());
        return;
    }
    const pid_t pid = session.ProcessId();
    measured.FirstOutput = start.FirstOutput;
    measured.Idle = start.Complete - NoticeMilliseconds;
    measured.PeakKilobytes = static_cast<double>(StatusNumber(pid, "VmHWM"));
    Note("start-up, 300 labels (" + locale + "): bytes until idle", std::to_string(start.Bytes));
    Note("start-up (" + locale + "): exec to first output", Fixed(start.FirstOutput) + " ms");
    Note("start-up (" + locale + "): exec to form complete, less the 500 ms notice",
         Fixed(*measured.Idle) + " ms");
    Note("start-up (" + locale + "): peak memory (VmHWM)", Megabytes(StatusNumber(pid, "VmHWM")));
    if (floorInputs) {
        floorInputs->Start = Snapshot(session);
        floorInputs->Cursor = session.Cursor();
    }

    auto switches = [pid] {
        return StatusNumber(pid, "voluntary_ctxt_switches") +
               StatusNumber(pid, "nonvoluntary_ctxt_switches");
    };
    long before = switches();
    std::this_thread::sleep_for(milliseconds{2000});
    measured.WakeUps = (switches() - before) / 2.0;
    Note("idle wake-ups per second (" + locale + ")", Fixed(*measured.WakeUps));

    // Steps back and forth between the last two labels.
    StepCounts steps;
    if (!StepBackAndForth(session, NarrowCode(299), NarrowCode(300), Steps, utf8, steps,
                          floorInputs ? &floorInputs->Steps : nullptr)) {
        Note("N/P step (" + locale + ")", "failed:\n" + session.Dump());
        return;
    }
    measured.StepBytes = steps.Mean(steps.Bytes);
    measured.StepFloor = steps.Mean(steps.Floor);
    measured.LatencyMedian = Percentile(steps.Latencies, 0.5);
    Note("N/P step (" + locale + "), mean of " + std::to_string(Steps), steps.Means());
    Note("key-to-screen latency (" + locale + "), median / p95", MedianAndP95(steps.Latencies));

    // Held keys: twenty steps back typed at once, as a key held down sends them.
    {
        constexpr int held = 20;
        std::size_t heldFrom = session.Output().size();
        auto pressed = Clock::now();
        session.Type(std::string(held, 'p'));
        if (!ReadUntil(session, [&] { return LabelShown(session, NarrowCode(300 - held)); })) {
            Note("held keys (" + locale + ")", "failed:\n" + session.Dump());
            return;
        }
        double took = MillisecondsSince(pressed);
        Settle(session);
        Note("held keys (" + locale + "): 20 P at once, bytes / time to the last screen",
             std::to_string(session.Output().size() - heldFrom) + " bytes / " + Fixed(took, 2) +
                 " ms");
    }

    // The table is full: one label goes to make room for the one added.
    session.Type("d");
    ReadUntil(session, [&] { return session.TextAt(30, 10, 15) != Padded(NarrowCode(280), 15); });
    Settle(session);
    const std::array<std::string, 7> fields{"BENCH",         "BENCHKEY",        "Benchmark one",
                                            "Benchmark two", "Benchmark three", "Benchmark four",
                                            "Benchmark five"};
    Screen shown = Snapshot(session);
    auto cursor = session.Cursor();
    const FloorStart began = Terminal.Of(session);
    std::size_t bytes = session.Output().size();
    session.Type("a");
    ReadUntil(session, [&] { return session.Cursor() == std::pair{30, 10}; });
    // Where the cursor goes after each field's Enter: the next field, then the command key.
    constexpr std::array<std::pair<int, int>, 7> nextPlaces{
        {{64, 10}, {30, 11}, {30, 12}, {30, 13}, {30, 14}, {30, 15}, {40, 21}}};
    std::size_t typedBytes = 0, typedCharacters = 0;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        typedBytes += TypeEchoed(session, fields[at]);
        typedCharacters += fields[at].size();
        session.Press(e2e::Key::Enter);
        ReadUntil(session, [&] { return session.Cursor() == nextPlaces[at]; });
    }
    if (!ReadUntil(session, [&] { return LabelShown(session, "BENCH"); })) {
        Note("add (" + locale + ")", "failed:\n" + session.Dump());
        return;
    }
    Settle(session);
    FloorCount floor = ScreenFloor(shown, Snapshot(session), 80, cursor, session.Cursor(), utf8,
                                   nullptr, Abilities, began);
    const int addBytes = static_cast<int>(session.Output().size() - bytes);
    measured.AddBytes = addBytes;
    measured.AddFloor = floor.Bytes;
    measured.TypedCharacterBytes =
        static_cast<double>(typedBytes) / static_cast<double>(typedCharacters);
    Note("add with seven typed fields (" + locale + ")", CellsAndFloor(addBytes, floor));
    Note("typing (" + locale + "): bytes per typed character",
         Fixed(*measured.TypedCharacterBytes, 2));

    Search(session, fileBytes, utf8, locale);
    // The label the last search found.
    Print(session, dir / "printer.out", LabelFields(fileBytes, 10 + 13 * (Searches - 1)), utf8,
          locale);
    session.Type("q");
    session.WaitExit(milliseconds{60000});
}

// On a terminal without colours, in `utf8` or the C locale: searches, each seen as its banners and
// the form back, and steps back and forth, every screen change against its floor there.
void WithoutColours(const std::filesystem::path& dir, const std::filesystem::path& file,
                    const std::string& fileBytes, const std::string& terminal, bool utf8) {
    const std::string where = terminal + ", " + (utf8 ? "UTF-8" : "C");
    std::optional<FloorAbilities> can = FloorAbilitiesOf(terminal);
    if (!can) {
        Note("screens on " + where, "infocmp cannot read the description");
        return;
    }
    CountedOn counted(*can);
    PlainTerminal measured{where, {}, {}, {}, {}};
    TerminalSession session;
    if (!session.Start({file.string()}, Environment(dir, utf8, terminal), dir) ||
        !ReadUntil(session, [&] { return CommandLoopWaits(session); })) {
        Note("screens on " + where, "failed:\n" + session.Dump());
        return;
    }
    Settle(session);
    constexpr int searches = 5;
    for (int search = 0; search < searches; ++search) {
        const auto fields = LabelFields(fileBytes, 10 + 13 * search);
        Stages stages(session, utf8);
        session.Type("s");
        bool ok = stages.SeenWhen(
            session,
            [&] {
                return session.TextAt(19, 9, 44) ==
                           "Enter the Code that You would Like to Locate" &&
                       session.Cursor() == std::pair{35, 12};
            },
            &measured.Banner);
        for (std::size_t at = 0; ok && at < fields[0].size(); ++at) {
            const std::pair<int, int> typedAt = session.Cursor();
            session.Type(fields[0].substr(at, 1));
            ok = stages.SeenWhen(session, [&] {
                return session.Cursor() == std::pair{typedAt.first + 1, typedAt.second};
            });
        }
        session.Press(e2e::Key::Enter);
        ok = ok && stages.SeenWhen(
                       session, [&] { return session.TextAt(36, 11, 11) == "Code Found!"; },
                       &measured.CodeFound);
        ok = ok && stages.SeenWhen(
                       session, [&] { return FormShows(session, fields); }, &measured.Back);
        if (!ok) {
            Note("screens on " + where, "failed:\n" + session.Dump());
            return;
        }
    }
    // Steps between two labels, each against its floor.
    const auto last = LabelFields(fileBytes, 10 + 13 * (searches - 1));
    const auto before = LabelFields(fileBytes, 10 + 13 * (searches - 1) - 1);
    for (int step = 0; step < 20; ++step) {
        Stages stages(session, utf8);
        const bool back = step % 2 == 0;
        session.Type(back ? "p" : "n");
        if (!stages.SeenWhen(
                session, [&] { return FormShows(session, back ? before : last); },
                &measured.Steps)) {
            Note("screens on " + where, "failed:\n" + session.Dump());
            return;
        }
    }
    Note("S banner on " + where + ": mean of " + std::to_string(searches), measured.Banner.Means());
    Note("\"Code Found!\" on " + where, measured.CodeFound.Means());
    Note("the form back after a search on " + where, measured.Back.Means());
    Note("N/P step on " + where + ", mean of 20", measured.Steps.Means());
    Results.Plain.push_back(std::move(measured));
    session.Type("q");
    session.WaitExit(milliseconds{60000});
}

// Ten P held down over a 9600-baud line: the keys go out 30 a second, and the program's output
// reaches the screen at 960 bytes a second, handed on in what the line has carried every 10 ms.
// The labels differ from their neighbours in nearly every cell, so every step has much to draw.
void SlowLine(const std::filesystem::path& dir, bool utf8) {
    constexpr long labels = 40;
    constexpr int held = 10;
    constexpr milliseconds keyEvery{33}, look{10};
    const std::string locale = utf8 ? "UTF-8" : "C";
    const std::string what = "held keys over a 9600-baud line (" + locale +
                             "): " + std::to_string(held) +
                             " P 33 ms apart, output at 960 bytes/s in 10 ms chunks, labels whose "
                             "five lines are full and differ from the neighbour's in every "
                             "character, the start-up screen over the same line; bytes / last "
                             "key to the final screen";
    const std::string bytes = DistinctLabelFileBytes(labels);
    const std::filesystem::path file = dir / "DISTINCT.DAT";
    WriteFileBytes(file, bytes);
    const auto first = LabelFields(bytes, labels), last = LabelFields(bytes, labels - held);
    TerminalSession session;
    // The line's speed, as a serial line's modes give it to the program; the start-up screen
    // comes over the line too.
    session.LineSpeed = B9600;
    LinePace line(960);
    bool started = session.Start({file.string()}, Environment(dir, utf8), dir);
    for (auto until = Clock::now() + milliseconds{60000}; started;) {
        std::this_thread::sleep_for(look);
        session.ReadAtMost(line.Take(Clock::now(), session.Unread()));
        if (FormShows(session, first) && session.Unread() == 0) break;
        if (Clock::now() > until || !session.Running()) started = false;
    }
    if (!started) {
        Note(what, "failed:\n" + session.Dump());
        return;
    }

    const std::size_t from = session.Output().size();
    const auto start = Clock::now();
    Clock::time_point lastKey{}, lastChange = start, quietSince = start;
    Screen shown = Snapshot(session);
    auto cursor = session.Cursor();
    int sent = 0;
    for (auto next = start;; next += look) {
        while (sent < held && start + sent * keyEvery <= next) {
            std::this_thread::sleep_until(start + sent * keyEvery);
            session.Type("p");
            lastKey = Clock::now();
            ++sent;
        }
        std::this_thread::sleep_until(next);
        const auto now = Clock::now();
        const std::size_t carried = session.ReadAtMost(line.Take(now, session.Unread()));
        if (carried > 0) {
            quietSince = now;
            Screen screen = Snapshot(session);
            if (screen != shown || session.Cursor() != cursor) lastChange = now;
            shown = std::move(screen);
            cursor = session.Cursor();
        }
        // The screen is final once it shows the label and nothing has come for a second.
        if (sent == held && now - quietSince >= milliseconds{1000} && session.Unread() == 0 &&
            FormShows(session, last))
            break;
        if (now - start > milliseconds{60000} || !session.Running()) {
            Note(what, "failed:\n" + session.Dump());
            return;
        }
    }
    const double settled = std::chrono::duration<double, std::milli>(lastChange - lastKey).count();
    ResultsFor(utf8).SlowLineSettled = settled;
    Note(what, std::to_string(session.Output().size() - from) + " bytes / " +
                   Fixed(settled / 1000.0, 2) + " s");
    session.Type("q");
    session.WaitExit(milliseconds{60000});
}

// Steps over labels whose lines are full of code page 437 glyphs (line drawing, accented letters,
// blocks): from the last of them P down through Cp437Walk labels and N back up, each step seen
// whole before the next key and counted against its floor.
void Cp437Steps(const std::filesystem::path& dir, bool utf8) {
    constexpr long labels = 2 * Cp437Walk;
    const std::string locale = utf8 ? "UTF-8" : "C";
    const std::string what = "N/P step over labels full of code page 437 glyphs (" + locale +
                             "): " + std::to_string(Cp437Walk) + " P and " +
                             std::to_string(Cp437Walk) + " N, each line 30 glyphs in runs";
    const std::filesystem::path file = dir / "CP437.DAT";
    WriteFileBytes(file, Cp437LabelFileBytes(labels));
    Measured& measured = ResultsFor(utf8);
    TerminalSession session;
    if (!session.Start({file.string()}, Environment(dir, utf8), dir) ||
        !ReadUntil(session, [&] { return LabelShown(session, Cp437Code(labels)); })) {
        Note(what, "failed:\n" + session.Dump());
        return;
    }
    Settle(session);
    for (int step = 0; step < 2 * Cp437Walk; ++step) {
        const bool back = step < Cp437Walk;
        const long to = back ? labels - 1 - step : step + 1;
        const Screen shown = Snapshot(session);
        const auto cursor = session.Cursor();
        const FloorStart began = Terminal.Of(session);
        const std::size_t from = session.Output().size();
        session.Type(back ? "p" : "n");
        if (!ReadUntil(session, [&] { return LabelShown(session, Cp437Code(to)); })) {
            Note(what, "failed:\n" + session.Dump());
            return;
        }
        Settle(session);
        const FloorCount floor = ScreenFloor(shown, Snapshot(session), 80, cursor, session.Cursor(),
                                             utf8, nullptr, Abilities, began);
        const int bytes = static_cast<int>(session.Output().size() - from);
        measured.Cp437Steps.Add(bytes, floor);
        measured.Cp437StepBytes.push_back(bytes);
    }
    Note(what, measured.Cp437Steps.Means());
    session.Type("q");
    session.WaitExit(milliseconds{60000});
}

// Runs a program to its end; whether it ended well.
bool RunToEnd(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How long `cp` takes to copy `file`, and with `synced` then `sync` of the copy, which waits until
// the copy is on the disk as a save does: the median of five copies, the page cache as warm as
// labeldesk found it. Nothing where a copy fails.
std::optional<double> CopyTime(const std::filesystem::path& dir, const std::filesystem::path& file,
                               bool synced) {
    const std::string what = synced ? "cp and sync of the copy" : "cp of the same file";
    const std::string copy = (dir / "COPY.DAT").string();
    std::vector<double> copies;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        if (!RunToEnd({"/bin/cp", file.string(), copy}) ||
            (synced && !RunToEnd({"/bin/sync", copy}))) {
            Note(what, "failed");
            return std::nullopt;
        }
        copies.push_back(MillisecondsSince(start));
        std::filesystem::remove(copy);
    }
    const double copied = Percentile(copies, 0.5);
    Note(what + " (median of 5)", Fixed(copied) + " ms");
    return copied;
}

// Starts labeldesk on `file`, types `keys` once the command loop waits (they end with the quit)
// and waits for it to end: the median time of `runs` runs, less the notice, and the peak memory.
// The peak is the process's own from the fork, so it is at least the benchmark's size then.
// Where the keys change the file, `original` is copied over it before each run.
// One such run: its time less the notice and its peak memory; nothing, with a row saying why,
// where it failed.
std::optional<std::pair<double, long>> OneLoadAndQuit(const std::filesystem::path& dir,
                                                      const std::filesystem::path& file,
                                                      const std::string& what,
                                                      const std::string& keys = "q") {
    TerminalSession session;
    auto start = Clock::now();
    if (!session.Start({file.string()}, Environment(dir, true), dir) ||
        !ReadUntil(
            session, [&] { return CommandLoopWaits(session); }, milliseconds{120000})) {
        Note(what, "failed:\n" + session.Dump());
        return std::nullopt;
    }
    session.Type(keys);
    int status = session.WaitExit(milliseconds{120000});
    if (status != 0) {
        Note(what, "exit status " + std::to_string(status));
        return std::nullopt;
    }
    return std::pair{MillisecondsSince(start) - NoticeMilliseconds, session.PeakKilobytes()};
}

std::optional<double> LoadAndQuit(const std::filesystem::path& dir,
                                  const std::filesystem::path& file, const std::string& what,
                                  int runs = 1, const std::string& keys = "q",
                                  const std::filesystem::path* original = nullptr) {
    std::vector<double> times;
    long peak = 0;
    for (int run = 0; run < runs; ++run) {
        // The copy is synced first, so that its writing does not take the disk from the save.
        if (original && (!std::filesystem::copy_file(
                             *original, file, std::filesystem::copy_options::overwrite_existing) ||
                         !RunToEnd({"/bin/sync", file.string()}))) {
            Note(what, "the file could not be put back");
            return std::nullopt;
        }
        const auto ran = OneLoadAndQuit(dir, file, what, keys);
        if (!ran) return std::nullopt;
        times.push_back(ran->first);
        peak = std::max(peak, ran->second);
    }
    const double took = Percentile(times, 0.5);
    Note(what + ": time less the notice" +
             (runs > 1 ? " (median of " + std::to_string(runs) + ")" : "") + " / peak memory",
         Fixed(took) + " ms / " + Megabytes(peak));
    return took;
}

// The 80 MB file: a quit with nothing changed, which leaves a file in saved form as it is, and a
// quit after deleting a label, which writes the whole file anew; each beside cp of the file.
// The benchmark does not hold the file itself: its pages would count in the program's peak.
void LargeFile(const std::filesystem::path& dir) {
    const std::filesystem::path original = dir / "ORIGINAL80M.DAT";
    const std::filesystem::path file = dir / "LABELS80M.DAT";
    labeldesk::WriteFileBytes(original, LabelFileBytes(80'000'000 / 189, true));
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
    const std::string size = Fixed(static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    Results.LargeQuit = LoadAndQuit(dir, file, "load and quit, an 80 MB file (" + size + " MB)", 3);
    Results.LargeRewrite = LoadAndQuit(
        dir, file, "load, delete the 300th label and quit, the same file (the whole file saved)", 3,
        "dq", &original);
    Results.Copy = CopyTime(dir, file, false);
    Results.CopySynced = CopyTime(dir, file, true);
    auto ratio = [](const std::string& what, std::optional<double> took,
                    std::optional<double> copied) {
        if (took && copied) Note(what, Fixed(*took / *copied, 2));
    };
    ratio("load and quit: times the cp", Results.LargeQuit, Results.Copy);
    ratio("load, delete and quit: times the cp", Results.LargeRewrite, Results.Copy);
    ratio("load, delete and quit: times the cp and sync", Results.LargeRewrite, Results.CopySynced);
    std::filesystem::remove(file);
    std::filesystem::remove(original);
}

// The instructions labeldesk runs from its start on `file` to its quit, as callgrind counts them:
// the same from run to run, where times on a busy machine are not. Nothing where valgrind is not
// there or the run failed, with a row saying so.
std::optional<double> Instructions(const std::filesystem::path& dir,
                                   const std::filesystem::path& file, const std::string& what) {
    const std::string valgrind = "/usr/bin/valgrind";
    if (::access(valgrind.c_str(), X_OK) != 0) {
        Note(what, "not measured: valgrind is not installed (scripts/install-deps.sh --bench)");
        return std::nullopt;
    }
    const std::filesystem::path counts = dir / "callgrind.out";
    std::filesystem::remove(counts);
    TerminalSession session;
    if (!session.Start({"--tool=callgrind", "--callgrind-out-file=" + counts.string(),
                        LABELDESK_BINARY, file.string()},
                       Environment(dir, true), dir, 25, 80, valgrind) ||
        !ReadUntil(
            session, [&] { return CommandLoopWaits(session); }, milliseconds{300000})) {
        Note(what, "failed under callgrind:\n" + session.Dump());
        return std::nullopt;
    }
    session.Type("q");
    if (const int status = session.WaitExit(milliseconds{300000}); status != 0) {
        Note(what, "exit status " + std::to_string(status) + " under callgrind");
        return std::nullopt;
    }
    std::ifstream out(counts);
    std::string line;
    while (std::getline(out, line))
        if (line.rfind("totals:", 0) == 0) return std::stod(line.substr(7));
    Note(what, "callgrind wrote no count");
    return std::nullopt;
}

std::string Millions(double count) { return Fixed(count / 1e6) + " M"; }

std::string TimesAsMuch(double value, double to) { return Fixed(value / to, 2) + "\u00D7"; }

// Accented labels held both ways, in a UTF-8 file and in its code page 437 twin, and what each
// costs beside the other and beside nano.
struct {
    std::optional<double> IdleUtf8, IdleTwin, IdleNano;  // exec to idle, ms
    std::optional<double> PeakUtf8, PeakTwin, PeakNano;  // kilobytes
    std::optional<double> StartUtf8, StartTwin;          // instructions from start to quit
    std::optional<double> LargeUtf8, LargeTwin;          // the 80 MB files loaded and quit, ms
} Accented;

// The same 300 labels of names and addresses with accented letters in a UTF-8 file and in its code
// page 437 twin: start-up to the command loop (exec to idle, less the notice) and peak memory,
// beside nano without its rc file on the UTF-8 file as it shows its first screen, the three taken
// in turn so that a busy moment of the machine falls on each alike; the instructions from start to
// quit; and 80 MB of such labels each way loaded and quit, in turn too.
void Utf8BesideCp437(const std::filesystem::path& dir) {
    constexpr int Runs = 7;
    const std::filesystem::path utf8 = dir / "ACCENTED300.DAT", twin = dir / "ACCENTED300-437.DAT";
    const std::string utf8Bytes = AccentedLabelFileBytes(300, true);
    const std::string twinBytes = AccentedLabelFileBytes(300, false);
    const std::string nano = "/usr/bin/nano";
    const bool withNano = ::access(nano.c_str(), X_OK) == 0;
    const std::string started = "start-up, 300 accented labels";
    std::vector<double> idle[3], peak[3];
    for (int run = 0; run < Runs; ++run)
        for (int kind = 0; kind < 3; ++kind) {
            if (kind == 2 && !withNano) continue;
            labeldesk::WriteFileBytes(utf8, utf8Bytes);
            labeldesk::WriteFileBytes(twin, twinBytes);
            TerminalSession session;
            StartUp start;
            const auto before = Clock::now();
            bool ok = false;
            double took = 0;
            if (kind < 2) {
                ok = TimeStartUp(
                    session, {(kind == 0 ? utf8 : twin).string()}, Environment(dir, true), dir, {},
                    [&] { return CommandLoopWaits(session); }, start);
                took = start.Complete - NoticeMilliseconds;
            } else {
                // nano's first screen is whole once its output has paused for 100 ms; it was
                // idle from its last byte on.
                std::size_t seen = 0;
                Clock::time_point lastByte = before;
                auto paused = [&] {
                    auto grew = [&] {
                        if (session.Output().size() == seen) return false;
                        seen = session.Output().size();
                        lastByte = Clock::now();
                        return true;
                    };
                    grew();
                    if (seen == 0) return false;
                    session.ReadFor(milliseconds{100});
                    return !grew();
                };
                ok = TimeStartUp(session, {"-I", utf8.string()}, Environment(dir, true), dir, nano,
                                 paused, start);
                took = std::chrono::duration<double, std::milli>(lastByte - before).count();
            }
            if (!ok) {
                Note(started, "failed:\n" + session.Dump());
                return;
            }
            idle[kind].push_back(took);
            peak[kind].push_back(static_cast<double>(StatusNumber(session.ProcessId(), "VmHWM")));
            if (kind < 2) {
                session.Type("q");
                session.WaitExit(milliseconds{60000});
            } else {
                session.SendSignal(SIGKILL);
                session.WaitExit(milliseconds{5000});
            }
        }
    auto median = [](const std::vector<double>& values) -> std::optional<double> {
        if (values.empty()) return std::nullopt;
        return Percentile(values, 0.5);
    };
    Accented.IdleUtf8 = median(idle[0]);
    Accented.IdleTwin = median(idle[1]);
    Accented.IdleNano = median(idle[2]);
    Accented.PeakUtf8 = median(peak[0]);
    Accented.PeakTwin = median(peak[1]);
    Accented.PeakNano = median(peak[2]);
    auto three = [](std::optional<double> a, std::optional<double> b, std::optional<double> c,
                    const std::function<std::string(double)>& shown) {
        auto one = [&](std::optional<double> v) { return v ? shown(*v) : std::string("-"); };
        return one(a) + " / " + one(b) + " / " + one(c);
    };
    const std::string beside = ", median of " + std::to_string(Runs) +
                               " taken in turn: the UTF-8 file / its code page 437 twin / nano -I "
                               "(without its rc file) on the UTF-8 file";
    Note(started +
             ": exec to idle (the form complete less the 500 ms notice; nano's first screen)" +
             beside,
         three(Accented.IdleUtf8, Accented.IdleTwin, Accented.IdleNano, [](double v) {
             return Fixed(v);
         }) + " ms");
    Note(started + ": peak memory (VmHWM)" + beside,
         three(Accented.PeakUtf8, Accented.PeakTwin, Accented.PeakNano, [](double v) {
             return Fixed(v / 1024.0, 2);
         }) + " MB");

    labeldesk::WriteFileBytes(utf8, utf8Bytes);
    labeldesk::WriteFileBytes(twin, twinBytes);
    const std::string counted = "start to quit, 300 accented labels: instructions (callgrind)";
    Accented.StartUtf8 = Instructions(dir, utf8, counted + ", the UTF-8 file");
    Accented.StartTwin = Instructions(dir, twin, counted + ", its code page 437 twin");
    if (Accented.StartUtf8 && Accented.StartTwin)
        Note(counted + ": the UTF-8 file / its code page 437 twin",
             Millions(*Accented.StartUtf8) + " / " + Millions(*Accented.StartTwin) + ", " +
                 TimesAsMuch(*Accented.StartUtf8, *Accented.StartTwin));
    std::filesystem::remove(utf8);
    std::filesystem::remove(twin);

    // Wide labels fill every field, about 200 bytes a label in UTF-8.
    constexpr long LargeLabels = 400'000;
    const std::filesystem::path largeUtf8 = dir / "ACCENTED80M.DAT";
    const std::filesystem::path largeTwin = dir / "ACCENTED80M-437.DAT";
    labeldesk::WriteFileBytes(largeUtf8, AccentedLabelFileBytes(LargeLabels, true, true));
    labeldesk::WriteFileBytes(largeTwin, AccentedLabelFileBytes(LargeLabels, false, true));
    auto megabytes = [](const std::filesystem::path& file) {
        return Fixed(static_cast<double>(std::filesystem::file_size(file)) / 1e6) + " MB";
    };
    const std::string large = "load and quit, 80 MB of accented labels";
    constexpr int LargeRuns = 5;
    std::vector<double> times[2];
    for (int run = 0; run < LargeRuns; ++run)
        for (int kind = 0; kind < 2; ++kind) {
            const auto ran = OneLoadAndQuit(dir, kind == 0 ? largeUtf8 : largeTwin, large);
            if (!ran) {
                std::filesystem::remove(largeUtf8);
                std::filesystem::remove(largeTwin);
                return;
            }
            times[kind].push_back(ran->first);
        }
    Accented.LargeUtf8 = median(times[0]);
    Accented.LargeTwin = median(times[1]);
    Note(large + ": time less the notice, median of " + std::to_string(LargeRuns) +
             " taken in turn: the UTF-8 file (" + megabytes(largeUtf8) +
             ") / its code page 437 twin (" + megabytes(largeTwin) + ")",
         Fixed(*Accented.LargeUtf8) + " / " + Fixed(*Accented.LargeTwin) + " ms, " +
             TimesAsMuch(*Accented.LargeUtf8, *Accented.LargeTwin));
    const std::string largeCounted = large + ": instructions (callgrind)";
    const auto largeUtf8Count = Instructions(dir, largeUtf8, largeCounted + ", the UTF-8 file");
    const auto largeTwinCount =
        Instructions(dir, largeTwin, largeCounted + ", its code page 437 twin");
    if (largeUtf8Count && largeTwinCount)
        Note(largeCounted + ": the UTF-8 file / its code page 437 twin",
             Millions(*largeUtf8Count) + " / " + Millions(*largeTwinCount) + ", " +
                 TimesAsMuch(*largeUtf8Count, *largeTwinCount));
    std::filesystem::remove(largeUtf8);
    std::filesystem::remove(largeTwin);
}

std::optional<PeerStart> Peer(const std::filesystem::path& dir, const std::string& name,
                              const std::string& binary, const std::vector<std::string>& args) {
    if (::access(binary.c_str(), X_OK) != 0) {
        Note(name, "not installed (scripts/install-deps.sh --bench)");
        return std::nullopt;
    }
    TerminalSession session;
    StartUp start;
    std::size_t last = 0;
    // The first screen is complete once the output has paused for 100 ms.
    auto paused = [&] {
        if (session.Output().empty()) return false;
        last = session.Output().size();
        session.ReadFor(milliseconds{100});
        return session.Output().size() == last;
    };
    if (!TimeStartUp(session, args, Environment(dir, true), dir, binary, paused, start)) {
        Note(name, "failed:\n" + session.Dump());
        return std::nullopt;
    }
    const long peak = StatusNumber(session.ProcessId(), "VmHWM");
    Note(name + ": exec to first output / peak memory / bytes of the first screen",
         Fixed(start.FirstOutput) + " ms / " + Megabytes(peak) + " / " +
             std::to_string(start.Bytes));
    session.SendSignal(SIGKILL);
    session.WaitExit(milliseconds{5000});
    return PeerStart{start.FirstOutput, peak};
}

std::string Ratio(std::optional<double> value, double to) {
    return value ? Fixed(*value / to, 1) + "\u00D7" : "not measured";
}

// The floor program on the start-up screen, answering each key with the floor's bytes of the
// N/P step, in turn back and forward: the floor for labeldesk's key-to-screen latency.
void FloorUpdate(const std::filesystem::path& dir, const FloorInputs& inputs) {
    const std::string what =
        "floor program's update (an N/P step's floor bytes in one write a key): key-to-screen "
        "latency, median / p95 of " +
        std::to_string(Steps);
    std::vector<std::string> args;
    args.push_back((dir / "update-screen.bin").string());
    WriteFileBytes(args.back(), DrawingOf(inputs.Start, inputs.Cursor));
    for (std::size_t step = 0; step < inputs.Steps.size(); ++step) {
        args.push_back((dir / ("step" + std::to_string(step) + ".bin")).string());
        WriteFileBytes(args.back(), inputs.Steps[step]);
    }
    TerminalSession session;
    StepCounts steps;
    if (!session.Start(args, Environment(dir, true), dir, 25, 80, FLOOR_BINARY) ||
        !ReadUntil(session, [&] { return LabelShown(session, NarrowCode(300)); }) ||
        (Settle(session),
         !StepBackAndForth(session, NarrowCode(299), NarrowCode(300), Steps, true, steps))) {
        Note(what, "failed:\n" + session.Dump());
        return;
    }
    const double median = Percentile(steps.Latencies, 0.5);
    Results.FloorUpdateMedian = median;
    Note(what, MedianAndP95(steps.Latencies) + ", " + Fixed(steps.Mean(steps.Bytes)) +
                   " bytes a step; labeldesk's median is " +
                   Ratio(Results.Utf8.LatencyMedian, median) + " this (UTF-8), " +
                   Ratio(Results.C.LatencyMedian, median) + " (C)");
    session.SendSignal(SIGKILL);
    session.WaitExit(milliseconds{5000});
}

struct TargetRow {
    std::string What, Value, Limit, Verdict;
};
std::vector<TargetRow> TargetTable;

// One target: met when `value` is at most `limit`; either may be missing where its row failed.
void Target(const std::string& what, std::optional<double> value, std::optional<double> limit,
            const std::string& unit, int decimals) {
    auto shown = [&](std::optional<double> number) {
        return number ? Fixed(*number, decimals) + unit : std::string("not measured");
    };
    TargetTable.push_back({what, shown(value), shown(limit),
                           !value || !limit   ? "not measured"
                           : *value <= *limit ? "met"
                                              : "missed"});
}

std::optional<double> Times(double factor, std::optional<double> value) {
    if (!value) return std::nullopt;
    return factor * *value;
}

// Every change of `changes` at most `factor` times its floor: checked on the dearest of them.
void EveryWithin(const std::string& what, const Changes& changes, double factor) {
    std::optional<double> bytes, limit;
    if (changes.Count > 0) {
        bytes = changes.DearestBytes;
        limit = factor * changes.DearestFloor;
    }
    Target(what, bytes, limit, " bytes", 1);
}

// No step in the C locale dearer than the same step in UTF-8: checked on the step that costs the
// most in C beside UTF-8.
void NeverDearerInC(const std::string& what) {
    const std::vector<int>& c = Results.C.Cp437StepBytes;
    const std::vector<int>& utf8 = Results.Utf8.Cp437StepBytes;
    std::optional<double> bytes, limit;
    for (std::size_t step = 0; step < c.size() && c.size() == utf8.size(); ++step)
        if (!bytes || c[step] - utf8[step] > *bytes - *limit) {
            bytes = c[step];
            limit = utf8[step];
        }
    Target(what, bytes, limit, " bytes", 0);
}

void Targets() {
    for (bool utf8 : {true, false}) {
        const Measured& m = ResultsFor(utf8);
        const std::string locale = utf8 ? " (UTF-8)" : " (C)";
        Target("typed character" + locale + ": at most 8 bytes", m.TypedCharacterBytes, 8.0,
               " bytes", 2);
        Target("add" + locale + ": at most 2\u00D7 its floor", m.AddBytes, Times(2, m.AddFloor),
               " bytes", 0);
        if (!utf8)
            Target("N/P step" + locale + ": at most 2\u00D7 its floor", m.StepBytes,
                   Times(2, m.StepFloor), " bytes", 1);
        Target("key-to-screen median" + locale + ": at most 1.5\u00D7 the floor program's update",
               m.LatencyMedian, Times(1.5, Results.FloorUpdateMedian), " ms", 2);
        std::optional<double> nanoFirst, nanoPeak, floorFirst;
        if (Results.Nano) {
            nanoFirst = Results.Nano->FirstOutput;
            nanoPeak = Results.Nano->PeakKilobytes / 1024.0;
        }
        if (Results.FloorStart) floorFirst = Results.FloorStart->FirstOutput;
        Target("exec to first output" + locale + ": at most 1.2\u00D7 nano's", m.FirstOutput,
               Times(1.2, nanoFirst), " ms", 1);
        Target("exec to idle" + locale +
                   ": form complete less the notice, at most 2\u00D7 the floor program's exec to "
                   "first output",
               m.Idle, Times(2, floorFirst), " ms", 1);
        Target("peak memory" + locale + ": at most 1.1\u00D7 nano's",
               Times(1 / 1024.0, m.PeakKilobytes), Times(1.1, nanoPeak), " MB", 3);
        Target("idle wake-ups per second" + locale + ": none", m.WakeUps, 0.0, "", 1);
        Target("held keys over 9600 baud" + locale + ": at most 1.5 s after the last key",
               Times(1 / 1000.0, m.SlowLineSettled), 1.5, " s", 2);
        EveryWithin("S banner" + locale + ": every one at most 1.2\u00D7 its floor", m.Banner, 1.2);
        EveryWithin("\"Code Found!\"" + locale + ": every one at most 1.2\u00D7 its floor",
                    m.CodeFound, 1.2);
        EveryWithin("N/P step over code page 437 glyphs" + locale +
                        ": every one at most 1.2\u00D7 its floor",
                    m.Cp437Steps, 1.2);
    }
    NeverDearerInC(
        "N/P step over code page 437 glyphs (C): none dearer than the same step in UTF-8");
    for (const PlainTerminal& plain : Results.Plain) {
        const std::string within = " on " + plain.Name + ": every one at most 1.2\u00D7 its floor";
        EveryWithin("S banner" + within, plain.Banner, 1.2);
        EveryWithin("\"Code Found!\"" + within, plain.CodeFound, 1.2);
        EveryWithin("the form back after a search" + within, plain.Back, 1.2);
        EveryWithin("N/P step" + within, plain.Steps, 1.2);
    }
    Target("load and quit, 80 MB: at most 3\u00D7 cp of the file", Results.LargeQuit,
           Times(3, Results.Copy), " ms", 0);
    Target("load, delete and quit, 80 MB: at most 3\u00D7 cp of the file", Results.LargeRewrite,
           Times(3, Results.Copy), " ms", 0);
    // A save waits until the new file is on the disk; cp does not wait for its copy.
    Target("load, delete and quit, 80 MB: at most 3\u00D7 cp and sync of the copy",
           Results.LargeRewrite, Times(3, Results.CopySynced), " ms", 0);
}

// The same labels in UTF-8 cost what they cost in code page 437, and no more than nano.
void AccentedTargets() {
    Target(
        "start to quit, 300 accented labels (UTF-8): instructions at most 1.3\u00D7 its code "
        "page 437 twin's",
        Times(1e-6, Accented.StartUtf8), Times(1.3e-6, Accented.StartTwin), " M", 1);
    Target(
        "load and quit, 80 MB of accented labels (UTF-8): at most 1.5\u00D7 its code page 437 "
        "twin's time",
        Accented.LargeUtf8, Times(1.5, Accented.LargeTwin), " ms", 1);
    for (bool utf8 : {true, false}) {
        const std::string file = utf8 ? " (UTF-8)" : " (its code page 437 twin)";
        Target("exec to idle, 300 accented labels" + file + ": at most 1.0\u00D7 nano -I's",
               utf8 ? Accented.IdleUtf8 : Accented.IdleTwin, Accented.IdleNano, " ms", 1);
        Target("peak memory, 300 accented labels" + file + ": at most 1.1\u00D7 nano -I's",
               Times(1 / 1024.0, utf8 ? Accented.PeakUtf8 : Accented.PeakTwin),
               Times(1.1 / 1024.0, Accented.PeakNano), " MB", 3);
    }
}

// labeldesk-csv and labeldesk-sheet beside their peers, each program run to its end.

// What a program run to its end took, from its start to its end, and its peak memory.
struct ToolRun {
    double Milliseconds = 0;
    long PeakKilobytes = 0;
};

// The benchmark started again as `labeldesk_bench --run OUT PROGRAM ARG...` is a launcher:
// PROGRAM run with standard output to OUT, and its exit status, time in milliseconds and peak
// memory in kilobytes printed. A program's peak counts the pages of the process it was forked
// from, so it is forked from this small one, not from the benchmark, which holds far more.
constexpr std::string_view LauncherOption = "--run";

int Launch(char** argv) {
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return 2;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::execve(argv[3], argv + 3, environ);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 2;
    const double took = MillisecondsSince(start);
    std::printf("%d %.3f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                took, usage.ru_maxrss);
    return 0;
}

// Runs `args` (the program first) through the launcher in the tests' clean world, standard input
// empty and standard output to `out`; nothing, with a row saying why, where it did not end well.
std::optional<ToolRun> RunTool(const std::filesystem::path& dir,
                               const std::vector<std::string>& args,
                               const std::filesystem::path& out, const std::string& what) {
    std::vector<std::string> line{std::filesystem::read_symlink("/proc/self/exe").string(),
                                  std::string(LauncherOption), out.string()};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::filesystem::create_directories(dir / "home");
    std::vector<std::string> entries = EnvironmentEntries(CleanEnvironment(dir / "home"));
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string report = (dir / "launcher.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = 0;
    const bool ran =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0 &&
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int exit = -1;
    ToolRun run;
    if (ran) std::ifstream(report) >> exit >> run.Milliseconds >> run.PeakKilobytes;
    if (exit != 0) {
        Note(what, ran ? "exit status " + std::to_string(exit) : "the launcher failed");
        return std::nullopt;
    }
    return run;
}

// Python's csv module beside labeldesk-csv: export writes a data file's labels under the same
// header row (the rows come out the same, byte for byte), import reads the rows below it into a
// data file of seven CR LF lines a label, each in the encoding named.
constexpr const char* PythonExport = R"(import csv, sys
path, encoding = sys.argv[1], sys.argv[2]
with open(path, 'rb') as data:
    lines = data.read().decode(encoding).split('\r\n')
if lines and lines[-1] == '':
    lines.pop()
out = open(sys.stdout.fileno(), 'w', encoding='utf-8', newline='', closefd=False)
writer = csv.writer(out, lineterminator='\n')
writer.writerow(['code', 'sort_key', 'line1', 'line2', 'line3', 'line4', 'line5'])
writer.writerows(lines[at:at + 7] for at in range(0, len(lines), 7))
out.flush()
)";
constexpr const char* PythonImport = R"(import csv, sys
source, target, encoding = sys.argv[1:4]
with open(source, newline='', encoding='utf-8') as text:
    rows = csv.reader(text)
    next(rows)
    with open(target, 'w', encoding=encoding, newline='') as data:
        for row in rows:
            data.write(''.join(field + '\r\n' for field in row))
)";

// The tools' rows, each beside its peer, and what the targets are checked against.
struct PeerPair {
    std::optional<double> Own, Peer;  // median times, ms
    long OwnPeak = 0, PeerPeak = 0;   // the highest peaks, kilobytes
};
struct {
    PeerPair Export[2], Import[2];  // the UTF-8 file, its code page 437 twin
    PeerPair Mailing;               // with QR codes (Own), without barcodes (Peer)
} Tools;

// `runs` turns of each command of `commands` (program and arguments, standard output to the file
// beside it), taken in turn; `before` runs ahead of each. The median time and highest peak of
// each, in order; nothing where a run failed.
std::optional<std::vector<std::pair<double, long>>> InTurn(
    const std::filesystem::path& dir,
    const std::vector<std::pair<std::vector<std::string>, std::filesystem::path>>& commands,
    int runs, const std::string& what, const std::function<void()>& before = {}) {
    std::vector<std::vector<double>> times(commands.size());
    std::vector<long> peaks(commands.size(), 0);
    // A first turn unmeasured: the page cache, Python's compiled modules and the font cache warm.
    for (int run = -1; run < runs; ++run)
        for (std::size_t k = 0; k < commands.size(); ++k) {
            if (before) before();
            const auto ran = RunTool(dir, commands[k].first, commands[k].second, what);
            if (!ran) return std::nullopt;
            if (run < 0) continue;
            times[k].push_back(ran->Milliseconds);
            peaks[k] = std::max(peaks[k], ran->PeakKilobytes);
        }
    std::vector<std::pair<double, long>> results;
    for (std::size_t k = 0; k < commands.size(); ++k)
        results.emplace_back(Percentile(times[k], 0.5), peaks[k]);
    return results;
}

std::string Pair(const PeerPair& pair, const std::string& own, const std::string& peer) {
    return Fixed(*pair.Own) + " / " + Fixed(*pair.Peer) + " ms, " +
           TimesAsMuch(*pair.Own, *pair.Peer) + "; peak memory " + Megabytes(pair.OwnPeak) + " / " +
           Megabytes(pair.PeerPeak) + " (" + own + " / " + peer + ")";
}

// labeldesk-csv export of 100 000 accented labels, and import of 300 rows of them, each beside
// Python's csv module doing the same, in a UTF-8 data file and in its code page 437 twin; and a
// mailing of 10 000 rows through labeldesk-sheet --csv with QR codes beside the same without.
void ToolsBesidePeers(const std::filesystem::path& dir) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) {
        Note("labeldesk-csv beside Python's csv module",
             "not measured: python3 is not installed (scripts/install-deps.sh --bench)");
    } else {
        WriteFileBytes(dir / "export.py", PythonExport);
        WriteFileBytes(dir / "import.py", PythonImport);
        constexpr int ExportRuns = 7, ImportRuns = 21;
        for (bool utf8 : {true, false}) {
            const std::string kind = utf8 ? "the UTF-8 file" : "its code page 437 twin";
            const std::string encoding = utf8 ? "utf-8" : "cp437";
            const std::filesystem::path data = dir / (utf8 ? "EXPORT.DAT" : "EXPORT-437.DAT");
            WriteFileBytes(data, AccentedLabelFileBytes(100'000, utf8));
            const std::string exported =
                "labeldesk-csv export, 100 000 accented labels (" + kind + ")";
            const auto exports =
                InTurn(dir,
                       {{{CSV_BINARY, "export", data.string()}, dir / "own.csv"},
                        {{python, (dir / "export.py").string(), data.string(), encoding},
                         dir / "python.csv"}},
                       ExportRuns, exported);
            std::filesystem::remove(data);
            if (exports) {
                PeerPair& pair = Tools.Export[utf8 ? 0 : 1];
                pair = {(*exports)[0].first, (*exports)[1].first, (*exports)[0].second,
                        (*exports)[1].second};
                const bool same =
                    ReadFileBytes(dir / "own.csv") == ReadFileBytes(dir / "python.csv");
                Note(exported + " beside Python's csv module writing the same rows" +
                         (same ? "" : " (the rows differ!)") + ", median of " +
                         std::to_string(ExportRuns) + " taken in turn: time",
                     Pair(pair, "labeldesk-csv", "Python"));
            }
        }
        // The rows to import: export's of 300 accented labels.
        const std::filesystem::path labels = dir / "IMPORT-FROM.DAT", rows = dir / "import.csv";
        WriteFileBytes(labels, AccentedLabelFileBytes(300, true));
        if (RunTool(dir, {CSV_BINARY, "export", labels.string()}, rows, "import's rows"))
            for (bool utf8 : {true, false}) {
                const std::string kind = utf8 ? "a UTF-8 file" : "a code page 437 file";
                const std::string encoding = utf8 ? "utf-8" : "cp437";
                const std::filesystem::path own = dir / "OWN.DAT", peer = dir / "PYTHON.DAT";
                const std::string imported =
                    "labeldesk-csv import, 300 rows of accented labels into " + kind;
                const auto imports = InTurn(
                    dir,
                    {{{CSV_BINARY, "import", "--encoding", encoding, rows.string(), own.string()},
                      "/dev/null"},
                     {{python, (dir / "import.py").string(), rows.string(), peer.string(),
                       encoding},
                      "/dev/null"}},
                    ImportRuns, imported, [&] {
                        std::filesystem::remove(own);
                        std::filesystem::remove(peer);
                    });
                if (!imports) continue;
                PeerPair& pair = Tools.Import[utf8 ? 0 : 1];
                pair = {(*imports)[0].first, (*imports)[1].first, (*imports)[0].second,
                        (*imports)[1].second};
                const bool same = ReadFileBytes(own) == ReadFileBytes(peer);
                Note(imported + " beside Python's csv module reading them" +
                         (same ? " (the same data file)" : "") + ", median of " +
                         std::to_string(ImportRuns) + " taken in turn: time",
                     Pair(pair, "labeldesk-csv", "Python"));
            }
    }

    // A mailing: the rows of 10 000 accented labels, their codes ASCII.
    const std::filesystem::path labels = dir / "MAILING.DAT", rows = dir / "mailing.csv";
    WriteFileBytes(labels, AccentedLabelFileBytes(10'000, true));
    if (!RunTool(dir, {CSV_BINARY, "export", labels.string()}, rows, "the mailing's rows")) return;
    std::filesystem::remove(labels);
    const std::string pdf = (dir / "mailing.pdf").string();
    const std::string mailed = "labeldesk-sheet --csv, a mailing of 10 000 rows (a4-3x7)";
    constexpr int MailingRuns = 3;
    const auto mailings =
        InTurn(dir,
               {{{SHEET_BINARY, "--csv", rows.string(), "--barcode", "qr", "-o", pdf}, "/dev/null"},
                {{SHEET_BINARY, "--csv", rows.string(), "-o", pdf}, "/dev/null"}},
               MailingRuns, mailed);
    if (!mailings) return;
    Tools.Mailing = {(*mailings)[0].first, (*mailings)[1].first, (*mailings)[0].second,
                     (*mailings)[1].second};
    Note(mailed + ", median of " + std::to_string(MailingRuns) +
             " taken in turn: with a QR code a label / without barcodes",
         Pair(Tools.Mailing, "with QR codes", "without"));
    std::filesystem::remove(pdf);
}

// labeldesk-csv well under Python's csv module; QR codes on a mailing cost little beside it.
void ToolTargets() {
    for (int k = 0; k < 2; ++k) {
        const std::string file = k == 0 ? " (UTF-8)" : " (its code page 437 twin)";
        Target("labeldesk-csv export, 100 000 accented labels" + file +
                   ": at most 0.6\u00D7 Python's csv module",
               Tools.Export[k].Own, Times(0.6, Tools.Export[k].Peer), " ms", 1);
        Target("labeldesk-csv import, 300 rows" + file + ": at most 0.5\u00D7 Python's csv module",
               Tools.Import[k].Own, Times(0.5, Tools.Import[k].Peer), " ms", 1);
    }
    const PeerPair& mailing = Tools.Mailing;
    std::optional<double> peak, without;
    if (mailing.Own) {
        peak = mailing.OwnPeak / 1024.0;
        without = mailing.PeerPeak / 1024.0;
    }
    Target(
        "mailing of 10 000 rows with QR codes: peak memory at most 2\u00D7 the same without "
        "barcodes",
        peak, Times(2, without), " MB", 1);
    Target("mailing of 10 000 rows with QR codes: time at most 1.1\u00D7 the same without barcodes",
           mailing.Own, Times(1.1, mailing.Peer), " ms", 0);
}

// Prints the rows and the targets as Markdown tables, and writes them to `file` where it is named.
int PrintTables(const char* file) {
    std::ostringstream table;
    table << "| measure | value |\n| --- | --- |\n";
    for (const Row& row : Table) table << "| " << row.What << " | " << row.Value << " |\n";
    table << "\nTargets, met or missed in this run:\n\n| target | measured | limit | result |\n"
             "| --- | --- | --- | --- |\n";
    for (const TargetRow& row : TargetTable)
        table << "| " << row.What << " | " << row.Value << " | " << row.Limit << " | "
              << row.Verdict << " |\n";
    std::cout << table.str();
    if (file) std::ofstream(file) << table.str();
    return 0;
}

// `labeldesk_bench FILE PART...` runs only the parts named, to look at them alone: "tools"
// (labeldesk-csv and labeldesk-sheet beside their peers), "accented" (the UTF-8 data files beside
// their code page 437 twins and nano). Its table is no whole run's.
int OnlyParts(int argc, char** argv) {
    labeldesk::TempDir dir;
    for (int at = 2; at < argc; ++at) {
        const std::string part = argv[at];
        if (part == "tools") {
            ToolsBesidePeers(dir.Path());
            ToolTargets();
        } else if (part == "accented") {
            Utf8BesideCp437(dir.Path());
            AccentedTargets();
        } else {
            std::cerr << "labeldesk_bench: no part " << part << ": tools or accented\n";
            return 2;
        }
    }
    return PrintTables(argv[1]);
}

}  // namespace
}  // namespace labeldesk::bench

int main(int argc, char** argv) {
    using namespace labeldesk::bench;
    if (argc > 3 && argv[1] == LauncherOption) return Launch(argv);
    if (argc > 2) return OnlyParts(argc, argv);
    std::optional<FloorAbilities> can = FloorAbilitiesOf(BenchTerminal);
    if (!can) {
        std::cerr << "labeldesk_bench: infocmp cannot read the terminal description of "
                  << BenchTerminal << ", which the floor is counted on\n";
        return 1;
    }
    Abilities = *can;
    labeldesk::TempDir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        labeldesk::WriteFileBytes(dir / name, bytes);
        return dir / name;
    };
    const std::string labels300 = LabelFileBytes(300);
    auto file300 = write("LABELS300.DAT", labels300);

    FloorInputs floorInputs;
    Interactive(dir.Path(), file300, labels300, true, &floorInputs);
    SlowLine(dir.Path(), true);
    write("LABELS300.DAT", labels300);
    Interactive(dir.Path(), file300, labels300, false, nullptr);
    SlowLine(dir.Path(), false);
    Cp437Steps(dir.Path(), true);
    Cp437Steps(dir.Path(), false);
    for (const char* terminal : TerminalsWithoutColours)
        for (bool utf8 : {true, false}) {
            write("LABELS300.DAT", labels300);
            WithoutColours(dir.Path(), file300, labels300, terminal, utf8);
        }

    write("LABELS300.DAT", labels300);
    LoadAndQuit(dir.Path(), file300, "load and quit, 300 labels");
    auto file10k = write("LABELS10K.DAT", LabelFileBytes(10000));
    LoadAndQuit(dir.Path(), file10k, "load and quit, 10 000 labels");
    LargeFile(dir.Path());
    Utf8BesideCp437(dir.Path());
    ToolsBesidePeers(dir.Path());

    Results.Nano = Peer(dir.Path(), "nano", "/usr/bin/nano", {file300.string()});
    Peer(dir.Path(), "less", "/usr/bin/less", {file300.string()});
    if (!floorInputs.Start.empty()) {
        auto prepared = write("screen.bin", DrawingOf(floorInputs.Start, floorInputs.Cursor));
        Results.FloorStart = Peer(dir.Path(), "floor program (the start-up screen in one write)",
                                  FLOOR_BINARY, {prepared.string()});
        FloorUpdate(dir.Path(), floorInputs);
    }
    Targets();
    AccentedTargets();
    ToolTargets();
    return PrintTables(argc > 1 ? argv[1] : nullptr);
}
