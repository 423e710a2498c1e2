/*
 * Runs a program as a test's child on a pseudo-terminal and turns what it writes into a screen the
 * test can query. Start keeps two non-blocking descriptors, the pty's master side and a pipe for
 * standard error. ReadAvailable moves their bytes into Transcript and Errors and feeds the pty's
 * share to libvterm, from which Cell and the text searches read. Keys go the other way, queued in
 * PendingKeys until FlushKeys can write them. The screen changes only while a reading method runs,
 * so WaitFor and WaitExit repeat Pump until their condition, the program's end or a deadline.
 */
#include "support/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "console/utf8.h"
#include "support/environment.h"
#include "support/processes.h"

namespace labeldesk::e2e {

namespace {

// Output that arrives within this gap belongs to the same screen update.
constexpr milliseconds SettleGap{30};

// The characters of a test's own text, which must be UTF-8 to mean anything.
std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
    std::vector<std::uint32_t> points;
    while (!utf8.empty()) {
        const Utf8Character read = DecodeUtf8(utf8);
        // The prefix read so far has been removed, so the message shows the text from the first
        // bad byte on.
        if (read.How != Utf8Character::Read::Whole)
            throw std::invalid_argument("a text to type or find is no UTF-8: " + std::string(utf8));
        points.push_back(read.Character);
        utf8.remove_prefix(read.Length);
    }
    return points;
}

// ANSI orders colour bits RGB, the PC BGR: red and blue trade places on the way back.
int PcColour(const VTermColor& colour, bool foreground) {
    // The default test comes first because libvterm marks a default with a flag beside the
    // colour's type: a default colour also carries an ordinary value, which would otherwise be
    // reported as a real one.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return DefaultColour;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return OtherColour;
    int ansi = colour.indexed.idx;
    // Bits 1 (green) and 3 (bright) stay, bits 0 and 2 change places. ANSI 9, bright red, is 1001:
    // it keeps 1000 and moves its low bit to 0100, which gives 12. ANSI 4, blue, becomes 1.
    return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
}

}  // namespace

CellView PenCell(VTermState* state) {
    VTermValue value;
    CellView pen;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    pen.Foreground = PcColour(value.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    pen.Background = PcColour(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    pen.Bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
    // The pen holds its colours unswapped and reverse as an attribute of its own. Swapping here,
    // as Cell does, lets the two results be compared directly.
    if (value.boolean) std::swap(pen.Foreground, pen.Background);
    return pen;
}

namespace {

// libvterm's keys for those of Key before F1, in the same order.
constexpr VTermKey KeysBeforeF1[] = {
    VTERM_KEY_ENTER, VTERM_KEY_TAB,  VTERM_KEY_BACKSPACE, VTERM_KEY_ESCAPE,   VTERM_KEY_UP,
    VTERM_KEY_DOWN,  VTERM_KEY_LEFT, VTERM_KEY_RIGHT,     VTERM_KEY_INS,      VTERM_KEY_DEL,
    VTERM_KEY_HOME,  VTERM_KEY_END,  VTERM_KEY_PAGEUP,    VTERM_KEY_PAGEDOWN,
};
// Catches a key added to or dropped from one list before F1, which would shift the lookups in
// VTermKeyOf. It checks the count alone, so two entries in the wrong order still compile.
static_assert(std::size(KeysBeforeF1) == static_cast<std::size_t>(Key::F1));

VTermKey VTermKeyOf(Key key) {
    const int index = static_cast<int>(key);
    const int f1 = static_cast<int>(Key::F1);
    if (index < f1) return KeysBeforeF1[index];
    // Function keys are numbered from 1 in libvterm: F1 gives 1 + 0, F5 gives 1 + 4. This relies
    // on F1 to F12 being consecutive and last in Key.
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(1 + index - f1));
}

std::string DescribeStatus(int status) {
    // StillRunning is negative too, so it must be tested before the signals, or it would read as
    // signal 1000.
    if (status == StillRunning) return "still running";
    if (status < 0) return "killed by signal " + std::to_string(-status);
    return "exit status " + std::to_string(status);
}

}  // namespace

std::string ColourName(int colour) {
    if (colour == DefaultColour) return "default";
    if (colour == OtherColour) return "other";
    return std::to_string(colour);
}

TerminalSession::TerminalSession() = default;

TerminalSession::~TerminalSession() {
    if (Pid > 0) {
        // Before the program is reaped its session's id is its own; after, no other session can
        // have taken the id while a process of this one is left.
        if (Running()) ::kill(Pid, SIGKILL);
        KillProcessesLedBy(Pid);
        // The blocking wait can end because SIGKILL has been sent. When the status was collected
        // earlier, Reap returns at once.
        Reap(true);
    }
    if (Master >= 0) ::close(Master);
    if (ErrorPipe >= 0) ::close(ErrorPipe);
    if (Term) vterm_free(Term);
}

::testing::AssertionResult TerminalSession::Start(const std::vector<std::string>& args,
                                                  const std::map<std::string, std::string>& env,
                                                  const std::filesystem::path& cwd, int rows,
                                                  int cols, const std::string& binary) {
    // Pid keeps its value after the program has ended, so a session runs one program in its life.
    if (Pid > 0) return ::testing::AssertionFailure() << "session already started";
    std::string program = binary.empty() ? std::string(LABELDESK_BINARY) : binary;
    if (::access(program.c_str(), X_OK) != 0)
        return ::testing::AssertionFailure() << "no program to run at " << program;

    RowCount = rows;
    ColumnCount = cols;
    Term = vterm_new(rows, cols);
    vterm_set_utf8(Term, 1);
    // libvterm keeps this object's address for the callback, so the session must stay where it is
    // while Term lives; the deleted copy operations see to that.
    vterm_output_set_callback(Term, &TerminalSession::OnVTermOutput, this);
    Screen = vterm_obtain_screen(Term);
    // With the alternate screen, what the program prints once it has given the terminal back
    // lands on the normal screen, as it would in a terminal emulator.
    vterm_screen_enable_altscreen(Screen, 1);
    // A screen from libvterm has to be reset before use; the 1 asks for a hard reset, which also
    // clears it.
    vterm_screen_reset(Screen, 1);

    Variables given = env;
    // try_emplace leaves a TERM given by the test as it is.
    given.try_emplace("TERM", "xterm-256color");

    // Everything the child needs is built before the fork.
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv and envp point into the strings of argStrings and envStrings, so neither vector may
    // change once the pointers are taken. Both arrays end in a null pointer, as execve requires.
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = EnvironmentEntries(CleanEnvironment(cwd, given));
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string directory = cwd.string();

    int errorPipe[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program. The copy that dup2 puts
    // on standard error does not inherit the flag and survives the exec.
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return ::testing::AssertionFailure() << "pipe: " << std::strerror(errno);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    const pid_t test = ::getpid();
    Pid = ::forkpty(&Master, nullptr, nullptr, &size);
    if (Pid < 0) {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return ::testing::AssertionFailure() << "forkpty: " << std::strerror(errno);
    }
    // The child leaves by execve or _exit, never by return, so it runs none of the test's
    // destructors or exit handlers. Status 126 means the folder could not be entered, 127 that the
    // session could not be set up or the program not executed.
    if (Pid == 0) {
        // forkpty made it the leader of a session of its own, on the pty.
        if (!LeadOwnSession(test)) ::_exit(127);
        if (LineSpeed != B0) {
            termios modes{};
            ::tcgetattr(STDIN_FILENO, &modes);
            ::cfsetospeed(&modes, LineSpeed);
            ::cfsetispeed(&modes, LineSpeed);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        }
        ::dup2(errorPipe[1], STDERR_FILENO);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    // With the parent's copy of the write end closed, a read gives 0 once the last writer is gone.
    // That end of file is how ReadAvailable learns that standard error is finished.
    ErrorPipe = errorPipe[0];
    ::fcntl(Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    ::fcntl(ErrorPipe, F_SETFL, ::fcntl(ErrorPipe, F_GETFL) | O_NONBLOCK);
    return ::testing::AssertionSuccess();
}

// Only queues the bytes. libvterm calls this from inside its keyboard functions and
// vterm_input_write, so answers to a program's queries wait here for the next FlushKeys.
void TerminalSession::OnVTermOutput(const char* bytes, std::size_t length, void* self) {
    // Key sequences and the emulator's answers to queries, on their way to the program.
    static_cast<TerminalSession*>(self)->PendingKeys.append(bytes, length);
}

void TerminalSession::FlushKeys() {
    while (!PendingKeys.empty() && !MasterClosed) {
        ssize_t n = ::write(Master, PendingKeys.data(), PendingKeys.size());
        if (n > 0) {
            // A write may take only part of the queue. The rest stays at the front, so keys reach
            // the program in the order they were sent.
            PendingKeys.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;  // the program is not reading; the next pump tries again
        } else {
            return;
        }
    }
}

// Standard error is drained first and does not count towards `most`, and it is read even while
// Reading is off. A true result means the pty is still open, not that something was read.
bool TerminalSession::ReadAvailable(std::size_t most) {
    char buffer[8192];
    if (ErrorPipe >= 0) {
        for (;;) {
            ssize_t n = ::read(ErrorPipe, buffer, sizeof buffer);
            if (n > 0) {
                Errors.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) {
                ::close(ErrorPipe);
                // Other methods take -1 as the sign that standard error has ended, and the
                // destructor then does not close the descriptor twice.
                ErrorPipe = -1;
            }
            break;
        }
    }
    if (MasterClosed) return false;
    while (Reading && most > 0) {
        // With `most` at 10000 the first read asks for 8192 bytes; if it gets them all, the next
        // asks for 1808.
        ssize_t n = ::read(Master, buffer, std::min(most, sizeof buffer));
        if (n > 0) {
            Transcript.append(buffer, static_cast<std::size_t>(n));
            // Parsing may call OnVTermOutput, so PendingKeys can grow during a read.
            vterm_input_write(Term, buffer, static_cast<std::size_t>(n));
            most -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        // EIO: every holder of the pty's other side has closed it; the program is gone.
        MasterClosed = true;
        return false;
    }
    return true;
}

// Waits in two phases: up to `wait` for the first output, then until SettleGap passes in silence.
// With a wait of 100 ms and output at 40 ms, it returns at about 70 ms if nothing follows, and
// each later burst starts the gap anew.
void TerminalSession::Pump(milliseconds wait) {
    if (Pid <= 0) return;
    FlushKeys();
    auto until = Clock::now() + wait;
    // A program that never stops drawing must not hold the test forever.
    auto settleLimit = until + milliseconds{2000};
    bool sawOutput = false;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        // While reading is stopped the master is left out of the poll; its unread output would
        // make every poll return at once. POLLOUT is asked for only when keys are queued, for the
        // same reason: a pty with room is ready for writing at once.
        if (!MasterClosed && Reading) {
            fds[count++] = {Master,
                            static_cast<short>(POLLIN | (PendingKeys.empty() ? 0 : POLLOUT)), 0};
        }
        if (ErrorPipe >= 0) fds[count++] = {ErrorPipe, POLLIN, 0};
        if (count == 0) break;
        auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        // Time already used up gives 0, not a negative number, which poll would take as waiting
        // without end.
        int timeout =
            static_cast<int>(sawOutput ? SettleGap.count() : std::max<long long>(0, left.count()));
        int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || Clock::now() > settleLimit) break;
        std::size_t before = Transcript.size() + Errors.size();
        FlushKeys();
        bool open = ReadAvailable();
        // Growth of either text counts as output. A wake-up that only let keys be written does
        // not, so the first phase goes on with the time left.
        if (Transcript.size() + Errors.size() > before) sawOutput = true;
        // A closed pty alone does not end the loop once output was seen, since the last of
        // standard error may still be on its way.
        if (!open && ErrorPipe < 0) break;
        if (!open && !sawOutput) break;
    }
    // Does not block, because a program can close its terminal some time before it exits.
    if (MasterClosed) Reap(false);
}

// Only output on the pty counts. Bytes on standard error are collected on the way but neither end
// the wait nor make the result true.
bool TerminalSession::ReadFor(milliseconds wait) {
    if (Pid <= 0 || MasterClosed) return false;
    FlushKeys();
    pollfd input{Master, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&input, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    std::size_t before = Transcript.size();
    ReadAvailable();
    return Transcript.size() > before;
}

// Gives 0 before Start, after the pty has closed and when the count cannot be had, so 0 alone does
// not mean that the program has ended.
std::size_t TerminalSession::Unread() const {
    int count = 0;
    if (Pid <= 0 || MasterClosed || ::ioctl(Master, FIONREAD, &count) != 0) return 0;
    return static_cast<std::size_t>(count);
}

std::size_t TerminalSession::ReadAtMost(std::size_t most) {
    if (Pid <= 0 || MasterClosed) return 0;
    FlushKeys();
    std::size_t before = Transcript.size();
    ReadAvailable(most);
    return Transcript.size() - before;
}

void TerminalSession::Reap(bool block) {
    // The status can be collected once. After that the kernel may give the process id to another
    // process, so it is not waited for again.
    if (Pid <= 0 || Reaped) return;
    int raw = 0;
    rusage usage{};
    pid_t got;
    do {
        // wait4 gives the resource usage of this one child together with its status. With WNOHANG
        // it returns 0 while the program runs, and the fields below stay untouched.
        got = ::wait4(Pid, &raw, block ? 0 : WNOHANG, &usage);
    } while (got < 0 && errno == EINTR);
    if (got != Pid) return;
    Reaped = true;
    MaxResident = usage.ru_maxrss;
    // Exit codes are 0 to 255 and signals are stored negated, so the two cannot collide: exit 3 is
    // 3, death by SIGKILL is -9.
    Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? -WTERMSIG(raw) : raw;
}

CellView TerminalSession::Cell(int col, int row) const {
    CellView view;
    // A position off the screen, or any before Start, reads as a blank in default colours. TextAt
    // can therefore run past the right edge and get spaces.
    if (!Screen || col < 1 || col > ColumnCount || row < 1 || row > RowCount) return view;
    VTermScreenCell cell;
    // libvterm counts rows and columns from 0 and takes the row first.
    vterm_screen_get_cell(Screen, VTermPos{row - 1, col - 1}, &cell);
    if (cell.chars[0] != 0) {
        view.Text.clear();
        // A cell holds a base character and its combining marks. The list ends at a 0 or, when
        // full, at the array's end, so both limits are needed.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            AppendUtf8(view.Text, cell.chars[i]);
    }
    view.Foreground = PcColour(cell.fg, true);
    view.Background = PcColour(cell.bg, false);
    // Reverse video is what the user sees swapped.
    if (cell.attrs.reverse) std::swap(view.Foreground, view.Background);
    view.Bold = cell.attrs.bold;
    return view;
}

std::string TerminalSession::TextAt(int col, int row, int length) const {
    std::string text;
    for (int c = col; c < col + length; ++c) text += Cell(c, row).Text;
    return text;
}

std::string TerminalSession::RowText(int row) const { return TextAt(1, row, ColumnCount); }

// Looks at one row at a time, so a text that wraps onto the next row is not found.
bool TerminalSession::ScreenContains(std::string_view text) const {
    for (int row = 1; row <= RowCount; ++row)
        if (RowText(row).find(text) != std::string::npos) return true;
    return false;
}

std::pair<int, int> TerminalSession::Cursor() const {
    if (!Term) return {0, 0};
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(Term), &pos);
    return {pos.col + 1, pos.row + 1};
}

std::string TerminalSession::Dump() const {
    std::ostringstream out;
    auto [cursorCol, cursorRow] = Cursor();
    out << "screen " << ColumnCount << "x" << RowCount << ", cursor at column " << cursorCol
        << " row " << cursorRow << "; program " << DescribeStatus(Running() ? StillRunning : Status)
        << "\n    ";
    // The upper ruler line has the tens digit above every tenth column, the lower one the units:
    // column 40 shows 4 over 0, column 120 shows 2 over 0.
    for (int c = 1; c <= ColumnCount; ++c) out << (c % 10 == 0 ? char('0' + c / 10 % 10) : ' ');
    out << "\n    ";
    for (int c = 1; c <= ColumnCount; ++c) out << char('0' + c % 10);
    out << "\n";
    for (int row = 1; row <= RowCount; ++row) {
        out << (row < 10 ? " " : "") << row << " |" << RowText(row) << "|\n";
    }
    out << "colours per row as first-last fg/bg (foreground of blanks included):\n";
    for (int row = 1; row <= RowCount; ++row) {
        out << (row < 10 ? " " : "") << row << ":";
        int start = 1;
        CellView first = Cell(1, row);
        // Goes one column past the edge, where `same` is false, so that the last run is printed as
        // well. A row of one colour on 80 columns comes out at col 81 as 1-80.
        for (int col = 2; col <= ColumnCount + 1; ++col) {
            CellView here = col <= ColumnCount ? Cell(col, row) : CellView{};
            bool same = col <= ColumnCount && here.Foreground == first.Foreground &&
                        here.Background == first.Background && here.Bold == first.Bold;
            if (same) continue;
            out << " " << start << "-" << col - 1 << " " << ColourName(first.Foreground) << "/"
                << ColourName(first.Background) << (first.Bold ? "+bold" : "");
            start = col;
            first = here;
        }
        out << "\n";
    }
    if (!Errors.empty()) out << "standard error:\n" << Errors << "\n";
    return out.str();
}

::testing::AssertionResult TerminalSession::WaitFor(const std::function<bool()>& ready,
                                                    std::string_view what, milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    Pump();
    for (;;) {
        // The condition is tried before the end and the deadline are looked at, so a last screen
        // drawn by a program that then exited still passes, as does a timeout of 0 when the
        // condition already holds.
        if (ready()) return ::testing::AssertionSuccess();
        bool drained = MasterClosed && ErrorPipe < 0;
        // Collects the status so that Dump can tell how the program ended.
        if (drained) Reap(true);
        auto now = Clock::now();
        if (drained || now >= deadline) {
            return ::testing::AssertionFailure() << (drained ? "the program ended" : "timed out")
                                                 << " while waiting for " << what << "\n"
                                                 << Dump();
        }
        // Waits in slices of at most 100 ms, so a condition that depends on something other than
        // the output is tried again too.
        Pump(std::min(std::chrono::duration_cast<milliseconds>(deadline - now), milliseconds{100}));
    }
}

::testing::AssertionResult TerminalSession::WaitForText(int col, int row, std::string_view text,
                                                        milliseconds timeout) {
    // The comparison covers one cell per code point, not per byte: "é" is two bytes but one cell.
    // Text that is not UTF-8 throws here, before any waiting.
    int length = static_cast<int>(CodePoints(text).size());
    std::ostringstream what;
    what << "\"" << text << "\" at column " << col << " row " << row;
    return WaitFor([&] { return TextAt(col, row, length) == text; }, what.str(), timeout);
}

::testing::AssertionResult TerminalSession::WaitForScreenText(std::string_view text,
                                                              milliseconds timeout) {
    return WaitFor([&] { return ScreenContains(text); },
                   "\"" + std::string(text) + "\" on the screen", timeout);
}

void TerminalSession::Type(std::string_view utf8) {
    if (!Term) return;
    // libvterm encodes each character and hands it to OnVTermOutput, which queues it; the flush
    // after the loop sends them together.
    for (std::uint32_t c : CodePoints(utf8)) vterm_keyboard_unichar(Term, c, VTERM_MOD_NONE);
    FlushKeys();
}

void TerminalSession::Press(Key key) {
    if (!Term) return;
    vterm_keyboard_key(Term, VTermKeyOf(key), VTERM_MOD_NONE);
    FlushKeys();
}

void TerminalSession::Ctrl(char letter) {
    // Keeping the low five bits makes the case irrelevant: 'C' (0x43) and 'c' (0x63) both give 3.
    SendRaw(std::string(1, static_cast<char>(letter & 0x1F)));
}

void TerminalSession::SendRaw(std::string_view bytes) {
    // Joins the queue behind keys that are not written yet, so raw bytes do not overtake them.
    PendingKeys.append(bytes);
    FlushKeys();
}

void TerminalSession::Resize(int rows, int cols) {
    if (!Term) return;
    RowCount = rows;
    ColumnCount = cols;
    // The emulator changes size before the pty does, so what the program draws in answer to
    // SIGWINCH lands on a screen of the new size.
    vterm_set_size(Term, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    if (Master >= 0) ::ioctl(Master, TIOCSWINSZ, &size);
}

void TerminalSession::SendSignal(int signal) {
    // Once the program is reaped its id may belong to another process, so nothing is sent.
    if (Running()) ::kill(Pid, signal);
}

::testing::AssertionResult TerminalSession::TerminalGivenBack() const {
    termios modes{};
    if (Master < 0 || ::tcgetattr(Master, &modes) != 0)
        return ::testing::AssertionFailure() << "the terminal's modes cannot be read";
    if ((modes.c_lflag & ICANON) == 0 || (modes.c_lflag & ECHO) == 0)
        return ::testing::AssertionFailure() << "line editing or echo left off";
    // Looks for the last switch to the alternate screen and then for a switch back after it, so an
    // earlier pair does not hide a later one left open. It searches Transcript, so output not read
    // yet is not taken into account.
    const std::size_t entered = Transcript.rfind("\x1b[?1049h");
    if (entered != std::string::npos &&
        Transcript.find("\x1b[?1049l", entered) == std::string::npos)
        return ::testing::AssertionFailure() << "the alternate screen is still shown";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalSession::WaitForModesGivenBack(milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    termios modes{};
    // Neither reads output nor sends keys: what the program writes meanwhile stays in the pty for
    // a later Pump. The modes are looked at before the deadline, so they are checked at least once
    // even with a timeout of 0.
    while (Master >= 0 && ::tcgetattr(Master, &modes) == 0) {
        if ((modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0)
            return ::testing::AssertionSuccess();
        if (Clock::now() >= deadline) break;
    }
    return ::testing::AssertionFailure() << "line editing and echo are not on again\n" << Dump();
}

int TerminalSession::WaitExit(milliseconds timeout) {
    if (Pid <= 0) return StillRunning;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Pump(milliseconds{50});
        // With both of its outputs closed (or the one that is read) the program is on its way
        // out.
        const bool outputsClosed = (MasterClosed || !Reading) && ErrorPipe < 0;
        // Blocks only when the outputs that are read have closed; otherwise it just asks, since
        // the program may run on.
        Reap(outputsClosed);
        // Once the program is gone its pty side is closed, so the rest of its output is
        // already waiting to be read.
        if (Reaped && outputsClosed) return Status;
        // Reached when the program has ended but a process it started still holds one of its
        // outputs open. The status is known, so it is returned in place of StillRunning.
        if (Reaped && Clock::now() >= deadline) return Status;
        if (!Reaped && Clock::now() >= deadline) return StillRunning;
    }
}

}  // namespace labeldesk::e2e
