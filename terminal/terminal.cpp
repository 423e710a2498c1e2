#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "system/signals.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminfo.h"

namespace labeldesk {

namespace {

// The program keeps row 25 blank on its own screens, so a terminal of 24 height still serves.
constexpr int MinimumColumns = ScreenColumns;
constexpr int MinimumRows = ScreenRows - 1;
// How long one wait lasts before the break flag is looked at again, where no descriptor wakes
// the wait at a break.
constexpr int BreakPollMilliseconds = 50;
// How long the terminal is waited for where it must not hold the program: to take its restore at
// the end before it is left as it is, or to carry what went before a change of its modes; and
// how often a line still carrying output is looked at meanwhile.
constexpr std::chrono::milliseconds TerminalWaitBound{300};
constexpr int DrainPollMilliseconds = 10;
// Long enough for the rest of an escape sequence over a slow remote login, short enough that
// Escape still feels immediate. The ESCDELAY environment variable sets another.
constexpr int EscapeDelayMilliseconds = 100;
constexpr std::uint8_t CtrlC = 3;

// A serial line of 19200 baud or less, as the terminal's modes give its speed, takes its time
// over each frame: its bytes a second (ten bits to a byte), 0 for a faster line. A
// pseudo-terminal says 38400 unless whoever holds it sets the speed of the line behind it.
int SlowLineBytesPerSecond(const termios& modes) {
    struct Speed {
        speed_t Code;
        int Baud;
    };
    static constexpr Speed Speeds[] = {{B50, 50},     {B75, 75},      {B110, 110},   {B134, 134},
                                       {B150, 150},   {B200, 200},    {B300, 300},   {B600, 600},
                                       {B1200, 1200}, {B1800, 1800},  {B2400, 2400}, {B4800, 4800},
                                       {B9600, 9600}, {B19200, 19200}};
    const speed_t speed = cfgetospeed(&modes);
    for (const Speed& known : Speeds)
        if (known.Code == speed) return known.Baud / 10;
    return 0;
}

struct WindowSize {
    int Rows = 0;
    int Columns = 0;
};

// The terminal's size as the terminal has it, else as LINES and COLUMNS or its description say,
// else 24 x 80, as the terminal library takes a terminal whose description has no size.
WindowSize SizeOfWindow(const TerminalDescription& terminal) {
    WindowSize size;
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0) {
        size.Rows = window.ws_row;
        size.Columns = window.ws_col;
    }
    auto fallback = [](int& value, const char* variable, int described) {
        if (value > 0) return;
        if (const char* text = std::getenv(variable)) value = std::atoi(text);
        if (value <= 0) value = described;
    };
    fallback(size.Rows, "LINES", terminal.Lines > 0 ? terminal.Lines : 24);
    fallback(size.Columns, "COLUMNS", terminal.Columns > 0 ? terminal.Columns : 80);
    return size;
}

// The program's own descriptor on the terminal, opened without blocking, so that a terminal that
// takes nothing more never holds a write while standard output, whose open file the shell
// shares, keeps its modes; -1 where the terminal cannot be opened again (another user's, say).
int OwnOutput = -1;

// Opens the descriptor above, and leaves in `guard` how to close it once all is given back.
void OpenOwnOutput(TerminalGuard& guard) {
    struct stat standard {};
    const char* name = ttyname(STDOUT_FILENO);
    if (name == nullptr || fstat(STDOUT_FILENO, &standard) != 0) return;
    const int own = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    struct stat opened {};
    if (fstat(own, &opened) != 0 || opened.st_rdev != standard.st_rdev) {
        close(own);
        return;
    }
    OwnOutput = own;
    guard.Push([own] {
        OwnOutput = -1;
        close(own);
    });
}

int TerminalOutput() { return OwnOutput >= 0 ? OwnOutput : STDOUT_FILENO; }

// One write of what the terminal takes at once, EAGAIN when it takes nothing more. Without a
// descriptor of its own, standard output is made not to block for the write alone, so the shell
// never finds it so.
ssize_t WriteWithoutWaiting(std::string_view bytes) {
    if (OwnOutput >= 0) return write(OwnOutput, bytes.data(), bytes.size());
    const int modes = fcntl(STDOUT_FILENO, F_GETFL);
    if (modes >= 0 && (modes & O_NONBLOCK) == 0) fcntl(STDOUT_FILENO, F_SETFL, modes | O_NONBLOCK);
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    const int error = errno;
    if (modes >= 0 && (modes & O_NONBLOCK) == 0) fcntl(STDOUT_FILENO, F_SETFL, modes);
    errno = error;
    return written;
}

// Blocks until the terminal takes more output or a break comes; while a write must run to its
// end whatever comes, on the terminal alone.
void AwaitRoomOrBreak() {
    pollfd waits[2] = {{TerminalOutput(), POLLOUT, 0}, {BreakWakeDescriptor(), POLLIN, 0}};
    if (BreakRequested()) waits[1].fd = -1;
    poll(waits, 2, waits[1].fd < 0 ? BreakPollMilliseconds : -1);
}

// Writes all of a frame to the terminal. A terminal that takes no more keeps the program
// waiting, but a break ends it at once, the rest of the frame given up.
void WriteToTerminal(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = WriteWithoutWaiting(bytes);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            const bool full = errno == EAGAIN;
            EndIfBreakRequested();
            if (full) AwaitRoomOrBreak();
            continue;
        }
        // The terminal has hung up: the program ends as a break does.
        RequestBreak();
        return;
    }
}

using Deadline = std::chrono::steady_clock::time_point;

int MillisecondsUntil(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Writes as much of `bytes` as the terminal takes before `deadline`; true when it took them all.
bool WriteBefore(std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        ssize_t written = WriteWithoutWaiting(bytes);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            const int left = MillisecondsUntil(deadline);
            if (left == 0) return false;
            pollfd out{TerminalOutput(), POLLOUT, 0};
            poll(&out, 1, left);
            continue;
        }
        return false;
    }
    return true;
}

// Waits until the line has carried what was written to it, or `deadline`; true when it has. A
// serial line takes its time; a pseudo-terminal counts its output carried once it is written.
bool DrainedBefore(Deadline deadline) {
    for (;;) {
        int queued = 0;
        if (ioctl(TerminalOutput(), TIOCOUTQ, &queued) != 0 || queued == 0) return true;
        const int left = MillisecondsUntil(deadline);
        if (left == 0) return false;
        poll(nullptr, 0, std::min(left, DrainPollMilliseconds));
    }
}

// Sets the terminal's modes once the line has carried what went before them, so those bytes go
// out as they were meant; but a line that carries nothing is not waited for past `deadline`
// (tcsetattr's own wait for the line has no end).
void SetModesBefore(const termios& modes, Deadline deadline) {
    DrainedBefore(deadline);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// Gives the terminal its screen and modes back within TerminalWaitBound, so that a terminal that
// reads nothing cannot keep the program from ending. Output the terminal has not taken by then
// it has never shown: it is thrown away and the restore put in its place, for whenever the
// terminal reads again, which leaves room for what the program says after it.
void GiveBackTerminal(std::string_view restore, const termios& modes) {
    const Deadline deadline = std::chrono::steady_clock::now() + TerminalWaitBound;
    if (!WriteBefore(restore, deadline) || !DrainedBefore(deadline)) {
        tcflush(TerminalOutput(), TCOFLUSH);
        WriteBefore(restore, std::chrono::steady_clock::now());
    }
    SetModesBefore(modes, deadline);
}

class TerminfoTerminal final : public TerminalPort {
  public:
    TerminfoTerminal(const TerminalDescription& terminal, bool unicode, int escapeDelay,
                     int lineBytesPerSecond)
        : Terminal(terminal),
          UnicodeTerminal(unicode),
          Size(SizeOfWindow(terminal)),
          Writer(terminal, unicode, Size.Rows, Size.Columns),
          Decoder(TerminalKeySequences(terminal), unicode),
          EscapeDelay(escapeDelay),
          LineBytesPerSecond(lineBytesPerSecond),
          Bell(terminal.Bell) {
        if (Bell.empty()) Bell = "\a";
    }

    KeyEvent WaitKey(const ScreenModel& screen) override {
        // With a key already waiting this screen is out of date before it could be seen: it is
        // shown only if the wait comes to block after all.
        bool presented = PresentUnlessOutOfDate(screen);
        // Nothing was waiting just before a screen was shown: the wait for input comes first.
        bool justShown = presented;
        for (;;) {
            EndIfBreakRequested();
            if (TakeWindowChange()) {
                bool wasTooSmall = TooSmall();
                Size = SizeOfWindow(Terminal);
                Writer.Forget(Size.Rows, Size.Columns);
                Present(screen);
                presented = true;
                justShown = true;
                // Keys typed at the enlarge request were typed blind: none of them is a command.
                if (wasTooSmall && !TooSmall()) {
                    tcflush(STDIN_FILENO, TCIFLUSH);
                    Typed.clear();
                    Decoder = KeyDecoder(TerminalKeySequences(Terminal), UnicodeTerminal);
                }
                continue;
            }
            if (!Typed.empty()) {
                KeyEvent key = Typed.front();
                Typed.pop_front();
                if (TooSmall()) {
                    KeyAtEnlargeRequest(key);
                    continue;
                }
                return key;
            }
            if (justShown) {
                justShown = false;
                if (!Decoder.Holding()) {
                    AwaitInput(-1);
                    continue;
                }
            }
            std::optional<KeyEvent> key;
            if (!ReadKeyNow(key)) {
                if (!presented) {
                    presented = justShown = PresentUnlessOutOfDate(screen);
                    continue;
                }
                AwaitInput(-1);
                continue;
            }
            if (key && TooSmall()) KeyAtEnlargeRequest(*key);
            if (key && !TooSmall()) return *key;
        }
    }

    bool TakeEscape() override {
        std::optional<KeyEvent> key;
        while (ReadKeyNow(key))
            if (key) Typed.push_back(*key);
        auto escape = std::find(Typed.begin(), Typed.end(), CharKey(EntryKey::Escape));
        if (escape == Typed.end()) return false;
        Typed.erase(escape);
        return true;
    }

    // Sleeps rather than reading, so keys typed meanwhile stay queued for the next read.
    void Wait(const ScreenModel& screen, int milliseconds) override {
        Present(screen);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            EndIfBreakRequested();
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd wake{BreakWakeDescriptor(), POLLIN, 0};
            long long most = wake.fd >= 0 ? left.count() : BreakPollMilliseconds;
            poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), most)));
        }
    }

  private:
    // Nothing typed at a screen the user cannot see is taken, but for the way out the request
    // names: Ctrl-C there ends the program as a hang-up does, the labels saved.
    static void KeyAtEnlargeRequest(KeyEvent key) {
        if (key == CharKey(CtrlC)) RequestBreak();
    }

    // Takes what has been typed without waiting, but for the rest of a sequence already begun:
    // false when nothing is there; otherwise `key` is the keystroke, or none for input that is
    // no key the PC has a counterpart of.
    bool ReadKeyNow(std::optional<KeyEvent>& key) {
        key.reset();
        for (;;) {
            ReadWhatIsThere();
            KeyDecoder::Result next = Decoder.Next(false);
            if (next.What == KeyDecoder::Outcome::Unfinished) {
                // The rest of a sequence comes at once or not at all.
                if (AwaitInput(EscapeDelay)) continue;
                next = Decoder.Next(true);
            }
            switch (next.What) {
                case KeyDecoder::Outcome::Nothing:
                    return false;
                case KeyDecoder::Outcome::Key:
                    key = next.Key;
                    return true;
                default:
                    return true;
            }
        }
    }

    // Moves what the terminal has sent to the decoder, without waiting.
    void ReadWhatIsThere() {
        for (;;) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0) return;
            if ((input.revents & POLLIN) == 0) {
                if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) RequestBreak();
                return;
            }
            char bytes[4096];
            ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
            if (got > 0) {
                Decoder.Take(std::string_view(bytes, static_cast<std::size_t>(got)));
                if (static_cast<std::size_t>(got) < sizeof bytes) return;
                continue;
            }
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
            // The end of input, or a read that fails: the terminal has hung up.
            RequestBreak();
            return;
        }
    }

    // A key read ahead, or input on the terminal not read yet.
    bool KeyWaiting() const {
        if (!Typed.empty() || Decoder.Holding()) return true;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
    }

    bool TooSmall() const { return Size.Columns < MinimumColumns || Size.Rows < MinimumRows; }

    // Blocks until input arrives, the window changes or a break comes; with a negative timeout
    // for as long as that takes, so an idle program stays asleep. True when input arrived. A
    // terminal that has hung up ends the program as a break does, instead of spinning on reads
    // that fail at once.
    static bool AwaitInput(int timeout) {
        pollfd waits[3] = {{STDIN_FILENO, POLLIN, 0},
                           {BreakWakeDescriptor(), POLLIN, 0},
                           {WindowChangeDescriptor(), POLLIN, 0}};
        if (waits[1].fd < 0 && (timeout < 0 || timeout > BreakPollMilliseconds))
            timeout = BreakPollMilliseconds;
        if (poll(waits, 3, timeout) <= 0) return false;
        if ((waits[0].revents & POLLIN) != 0) return true;
        if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) RequestBreak();
        return false;
    }

    // Shows `screen` unless it is out of date before it could be seen: a key is waiting already,
    // or comes while a slow line is still carrying the last frame. False when it was not shown.
    bool PresentUnlessOutOfDate(const ScreenModel& screen) {
        if (KeyWaiting()) return false;
        if (LineBytesPerSecond > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                LineBusyUntil - std::chrono::steady_clock::now());
            if (left.count() > 0 && AwaitInput(static_cast<int>(left.count()))) return false;
        }
        Present(screen);
        return true;
    }

    void Present(const ScreenModel& screen) {
        std::string out;
        if (TooSmall()) {
            out = EnlargeRequest();
        } else {
            if (ShowingRequest) Writer.Forget(Size.Rows, Size.Columns);
            ShowingRequest = false;
            out = Writer.Frame(screen);
        }
        // A count below the last one belongs to a fresh screen model; it has rung nothing new.
        for (int ring = BellsShown; ring < screen.BellsRung; ++ring) out += Bell;
        BellsShown = screen.BellsRung;
        WriteToTerminal(out);
        if (LineBytesPerSecond > 0) {
            const auto now = std::chrono::steady_clock::now();
            LineBusyUntil = std::max(LineBusyUntil, now) +
                            std::chrono::microseconds(static_cast<long long>(out.size()) *
                                                      1'000'000 / LineBytesPerSecond);
        }
    }

    std::string EnlargeRequest() {
        ShowingRequest = true;
        std::string request = "Please make the terminal at least " +
                              std::to_string(MinimumColumns) + " x " + std::to_string(MinimumRows) +
                              " (now " + std::to_string(Size.Columns) + " x " +
                              std::to_string(Size.Rows) + ")";
        // The cursor stays after the request's last line, where writing it left the cursor.
        ScreenModel plain;
        plain.GoToXY(1, 1);
        plain.WriteText(request.substr(0, ScreenColumns));
        plain.GoToXY(1, std::clamp(Size.Rows, 1, 3));
        plain.WriteText("or press Ctrl-C to leave");
        Writer.Forget(Size.Rows, Size.Columns);
        std::string out = Writer.Frame(plain);
        Writer.Forget(Size.Rows, Size.Columns);
        return out;
    }

    // The terminal as its description has it, read once at start.
    const TerminalDescription Terminal;
    const bool UnicodeTerminal;
    WindowSize Size;
    ScreenWriter Writer;
    KeyDecoder Decoder;
    const int EscapeDelay;
    // A slow line's pace, 0 for a line that takes each frame at once; and when it will have
    // carried all that was written.
    const int LineBytesPerSecond;
    std::chrono::steady_clock::time_point LineBusyUntil{};
    std::string Bell;
    int BellsShown = 0;
    bool ShowingRequest = false;
    // Keys read ahead while the program looked for an Escape, in the order they were typed.
    std::deque<KeyEvent> Typed;
};

}  // namespace

std::unique_ptr<TerminalPort> StartTerminal(TerminalGuard& guard) {
    // The character set (the terminal's encoding, how typed bytes read outside UTF-8) and the
    // language of the system's messages come from the locale; nothing else is used, and loading
    // the rest would only slow the start.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw TerminalRefusal{"standard input and standard output must be a terminal"};
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        throw TerminalRefusal{"cannot use the terminal: TERM is not set"};
    std::string named = std::string("cannot use the terminal \"") + type + "\": ";
    const std::optional<TerminalDescription> described = ReadTerminfo(type, STDOUT_FILENO);
    if (!described) throw TerminalRefusal{named + "unknown terminal type"};
    const TerminalDescription& terminal = *described;
    if (terminal.MoveCursor.empty()) throw TerminalRefusal{named + "it cannot move the cursor"};

    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        throw TerminalRefusal{named + "its modes cannot be read"};
    OpenOwnOutput(guard);
    // Ctrl-C, Ctrl-S and Ctrl-Q are characters of the program, Enter arrives as 13, nothing is
    // echoed, and a byte is read as soon as it comes.
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    SetModesBefore(raw, std::chrono::steady_clock::now() + TerminalWaitBound);
    CatchWindowChanges();

    const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    int escapeDelay = EscapeDelayMilliseconds;
    if (const char* delay = std::getenv("ESCDELAY"); delay != nullptr && *delay != '\0')
        escapeDelay = std::max(0, std::atoi(delay));
    auto port = std::make_unique<TerminfoTerminal>(terminal, unicode, escapeDelay,
                                                   SlowLineBytesPerSecond(saved));

    // The program's own screen, the keypad sending its keys, the cursor shown; and back.
    const std::string start = terminal.ScreenOwnOn + terminal.KeypadOn + terminal.CursorShown;
    const std::string modesOff = terminal.LineDrawingOff + terminal.AttributesOff;
    const std::string end = terminal.KeypadOff + terminal.CursorShown + terminal.ScreenOwnOff;
    guard.Push([saved, modesOff, end, terminal] {
        // Ctrl-Break empties the keyboard queue before the program ends.
        if (BreakRequested()) tcflush(STDIN_FILENO, TCIFLUSH);
        // The cursor goes to the bottom row, where the shell's prompt is to come.
        const std::string bottom =
            FilledIn(terminal.MoveCursor, SizeOfWindow(terminal).Rows - 1, 0);
        GiveBackTerminal(modesOff + bottom + end, saved);
    });
    WriteToTerminal(start);
    return port;
}

}  // namespace labeldesk
