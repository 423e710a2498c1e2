// Runs the real labeldesk in an 80x25 pseudo-terminal read through libvterm, drives it with keys
// and counts what it writes: start-up, memory, idle wake-ups, one step, an added label, key
// latency, and load and quit of small and large files; nano, less and a floor program on the same
// data file beside it. Prints a Markdown table, also written to the file named by the argument.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/labels_data.h"
#include "bench/screen_floor.h"
#include "e2e/terminal_session.h"

namespace labeldesk::bench {
namespace {

using e2e::CellView;
using e2e::Clock;
using e2e::TerminalSession;
using std::chrono::milliseconds;

// The start-up notice stays this long; the program spends it waiting, not working.
constexpr double NoticeMilliseconds = 500.0;
constexpr int Steps = 200;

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

using Screen = std::vector<CellView>;

Screen Snapshot(const TerminalSession& session) {
    Screen cells;
    for (int row = 1; row <= session.Rows(); ++row)
        for (int col = 1; col <= session.Columns(); ++col) cells.push_back(session.Cell(col, row));
    return cells;
}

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

std::map<std::string, std::string> Environment(const std::filesystem::path& dir, bool utf8) {
    std::string locale = utf8 ? "C.UTF-8" : "C";
    return {{"LANG", locale},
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

// The screen as the fewest bytes that draw it on a cleared terminal, for the floor program.
std::string DrawingOf(const Screen& screen, std::pair<int, int> cursor) {
    auto ansi = [](int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); };
    std::string bytes = "\x1b[H\x1b[2J";
    std::string current;
    for (const CellView& cell : screen) {
        std::string look = "\x1b[0";
        if (cell.Bold) look += ";1";
        if (cell.Foreground >= 0)
            look += ";" + std::to_string(cell.Foreground < 8 ? 30 + ansi(cell.Foreground)
                                                             : 90 + ansi(cell.Foreground) - 8);
        if (cell.Background >= 0)
            look += ";" + std::to_string(cell.Background < 8 ? 40 + ansi(cell.Background)
                                                             : 100 + ansi(cell.Background) - 8);
        look += "m";
        if (look != current) bytes += current = look;
        bytes += cell.Text;
    }
    bytes += "\x1b[" + std::to_string(cursor.second) + ";" + std::to_string(cursor.first) + "H";
    return bytes;
}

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
        auto [col, row] = session.Cursor();
        session.Type(std::string(1, c));
        ReadUntil(session, [&] { return session.Cursor() == std::pair{col + 1, row}; });
    }
    Settle(session);
    return session.Output().size() - before;
}

void Interactive(const std::filesystem::path& dir, const std::filesystem::path& file, bool utf8,
                 Screen* startScreen, std::pair<int, int>* startCursor) {
    const std::string locale = utf8 ? "UTF-8" : "C";
    TerminalSession session;
    StartUp start;
    if (!TimeStartUp(
            session, {file.string()}, Environment(dir, utf8), dir, {},
            [&] { return CommandLoopWaits(session); }, start)) {
        Note("start-up (" + locale + ")", "failed:\n" + session.Dump());
        return;
    }
    const pid_t pid = session.ProcessId();
    Note("start-up, 300 labels (" + locale + "): bytes until idle", std::to_string(start.Bytes));
    Note("start-up (" + locale + "): exec to first output", Fixed(start.FirstOutput) + " ms");
    Note("start-up (" + locale + "): exec to form complete, less the 500 ms notice",
         Fixed(start.Complete - NoticeMilliseconds) + " ms");
    Note("start-up (" + locale + "): peak memory (VmHWM)", Megabytes(StatusNumber(pid, "VmHWM")));
    if (startScreen) {
        *startScreen = Snapshot(session);
        *startCursor = session.Cursor();
    }

    auto switches = [pid] {
        return StatusNumber(pid, "voluntary_ctxt_switches") +
               StatusNumber(pid, "nonvoluntary_ctxt_switches");
    };
    long before = switches();
    std::this_thread::sleep_for(milliseconds{2000});
    Note("idle wake-ups per second (" + locale + ")", Fixed((switches() - before) / 2.0));

    // Steps back and forth between the last two labels.
    std::vector<double> latencies;
    long stepBytes = 0, stepCells = 0, stepFloor = 0;
    for (int step = 0; step < Steps; ++step) {
        const bool back = step % 2 == 0;
        const std::string code = NarrowCode(back ? 299 : 300);
        Screen shown = Snapshot(session);
        auto cursor = session.Cursor();
        std::size_t bytes = session.Output().size();
        auto pressed = Clock::now();
        session.Type(back ? "p" : "n");
        if (!ReadUntil(session, [&] { return LabelShown(session, code); })) {
            Note("N/P step (" + locale + ")", "failed:\n" + session.Dump());
            return;
        }
        latencies.push_back(MillisecondsSince(pressed));
        Settle(session);
        FloorCount floor =
            ScreenFloor(shown, Snapshot(session), 80, cursor, session.Cursor(), utf8);
        stepBytes += static_cast<long>(session.Output().size() - bytes);
        stepCells += floor.ChangedCells;
        stepFloor += floor.Bytes;
    }
    Note("N/P step (" + locale + "), mean of " + std::to_string(Steps),
         Fixed(static_cast<double>(stepBytes) / Steps) + " bytes, " +
             Fixed(static_cast<double>(stepCells) / Steps) + " changed cells, floor " +
             Fixed(static_cast<double>(stepFloor) / Steps) + " bytes");
    Note("key-to-screen latency (" + locale + "), median / p95",
         Fixed(Percentile(latencies, 0.5), 2) + " / " + Fixed(Percentile(latencies, 0.95), 2) +
             " ms");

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
    FloorCount floor = ScreenFloor(shown, Snapshot(session), 80, cursor, session.Cursor(), utf8);
    Note("add with seven typed fields (" + locale + ")",
         CellsAndFloor(static_cast<int>(session.Output().size() - bytes), floor));
    Note("typing (" + locale + "): bytes per typed character",
         Fixed(static_cast<double>(typedBytes) / static_cast<double>(typedCharacters), 2));
    session.Type("q");
    session.WaitExit(milliseconds{60000});
}

// Load and quit, the median of `runs` runs. With `againstCopy`, `/bin/cp` copies the same file in
// the same run (the median of five copies, the page cache as warm as labeldesk found it), and
// load and quit is given as a multiple of that.
void LoadAndQuit(const std::filesystem::path& dir, const std::filesystem::path& file,
                 const std::string& name, int runs = 1, bool againstCopy = false) {
    const std::string what = "load and quit, " + name;
    std::vector<double> times;
    long peak = 0;
    for (int run = 0; run < runs; ++run) {
        TerminalSession session;
        auto start = Clock::now();
        if (!session.Start({file.string()}, Environment(dir, true), dir) ||
            !ReadUntil(
                session, [&] { return CommandLoopWaits(session); }, milliseconds{120000})) {
            Note(what, "failed:\n" + session.Dump());
            return;
        }
        session.Type("q");
        int status = session.WaitExit(milliseconds{120000});
        if (status != 0) {
            Note(what, "exit status " + std::to_string(status));
            return;
        }
        times.push_back(MillisecondsSince(start) - NoticeMilliseconds);
        peak = std::max(peak, session.PeakKilobytes());
    }
    const double took = Percentile(times, 0.5);
    Note(what + ": time less the notice" +
             (runs > 1 ? " (median of " + std::to_string(runs) + ")" : "") + " / peak memory",
         Fixed(took) + " ms / " + Megabytes(peak));
    if (!againstCopy) return;

    const std::filesystem::path copy = dir / "COPY.DAT";
    std::vector<double> copies;
    for (int run = 0; run < 5; ++run) {
        const std::string source = file.string(), target = copy.string();
        const char* argv[] = {"/bin/cp", source.c_str(), target.c_str(), nullptr};
        pid_t pid = 0;
        int status = 0;
        auto start = Clock::now();
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv),
                          environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Note("cp of the same file", "failed");
            return;
        }
        copies.push_back(MillisecondsSince(start));
        std::filesystem::remove(copy);
    }
    const double copied = Percentile(copies, 0.5);
    Note("cp of the same file (median of 5)", Fixed(copied) + " ms");
    Note(what + ": times the cp", Fixed(took / copied, 2));
}

void Peer(const std::filesystem::path& dir, const std::string& name, const std::string& binary,
          const std::vector<std::string>& args) {
    if (::access(binary.c_str(), X_OK) != 0) {
        Note(name, "not installed (scripts/install-deps.sh --bench)");
        return;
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
        return;
    }
    Note(name + ": exec to first output / peak memory / bytes of the first screen",
         Fixed(start.FirstOutput) + " ms / " +
             Megabytes(StatusNumber(session.ProcessId(), "VmHWM")) + " / " +
             std::to_string(start.Bytes));
    session.SendSignal(SIGKILL);
    session.WaitExit(milliseconds{5000});
}

}  // namespace
}  // namespace labeldesk::bench

int main(int argc, char** argv) {
    using namespace labeldesk::bench;
    labeldesk::e2e::TempDir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        labeldesk::e2e::WriteFileBytes(dir / name, bytes);
        return dir / name;
    };
    const std::string labels300 = LabelFileBytes(300);
    auto file300 = write("LABELS300.DAT", labels300);

    Screen startScreen;
    std::pair<int, int> startCursor;
    Interactive(dir.Path(), file300, true, &startScreen, &startCursor);
    write("LABELS300.DAT", labels300);
    Interactive(dir.Path(), file300, false, nullptr, nullptr);

    write("LABELS300.DAT", labels300);
    LoadAndQuit(dir.Path(), file300, "300 labels");
    auto file10k = write("LABELS10K.DAT", LabelFileBytes(10000));
    LoadAndQuit(dir.Path(), file10k, "10 000 labels");
    auto file80 = write("LABELS80M.DAT", LabelFileBytes(80'000'000 / 189, true));
    LoadAndQuit(dir.Path(), file80,
                "an 80 MB file (" + Fixed(std::filesystem::file_size(file80) / 1e6) + " MB)", 3,
                true);
    std::filesystem::remove(file80);

    Peer(dir.Path(), "nano", "/usr/bin/nano", {file300.string()});
    Peer(dir.Path(), "less", "/usr/bin/less", {file300.string()});
    if (!startScreen.empty()) {
        auto prepared = write("screen.bin", DrawingOf(startScreen, startCursor));
        Peer(dir.Path(), "floor program (the start-up screen in one write)", FLOOR_BINARY,
             {prepared.string()});
    }

    std::ostringstream table;
    table << "| measure | value |\n| --- | --- |\n";
    for (const Row& row : Table) table << "| " << row.What << " | " << row.Value << " |\n";
    std::cout << table.str();
    if (argc > 1) std::ofstream(argv[1]) << table.str();
    return 0;
}
