// Runs the real labeldesk binary in a pseudo-terminal and reads its screen through libvterm, the
// way a user's terminal emulator would. Colours are given back as PC colour numbers (0 Black ..
// 15 White), the numbers of tests/expected_colours.h.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_folder.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace labeldesk::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Generous enough for a sanitizer build on a busy machine; a passing wait returns at once.
constexpr milliseconds DefaultTimeout{10000};

// Colour numbers that are not PC colours.
constexpr int DefaultColour = -1;  // the terminal's own default foreground or background
constexpr int OtherColour = -2;    // a direct RGB colour or a palette entry above 15

// What a user sees in one cell.
struct CellView {
    std::string Text = " ";  // the glyph as UTF-8; an empty cell is a blank
    int Foreground = DefaultColour;
    int Background = DefaultColour;
    bool Bold = false;
    friend bool operator==(const CellView&, const CellView&) = default;
};

// "15", "1" or "default".
std::string ColourName(int colour);

// The cell a glyph written now makes on a libvterm terminal in `state`, its text a blank: the
// pen's colours, swapped where it writes in reverse video, and its boldness.
CellView PenCell(VTermState* state);

enum class Key {
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// Returned by WaitExit when the program was still running at the deadline.
constexpr int StillRunning = -1000;

class TerminalSession {
  public:
    TerminalSession();
    // Kills the program if it runs still, and whatever it left running in its session (a sheet
    // program it could not end, that program's own children), passed or failed.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The speed the pty's modes give the program for its line (B9600 for a slow serial line);
    // B0 leaves the pty's own. Set before Start.
    speed_t LineSpeed = B0;

    // Starts `binary` (LABELDESK_BINARY when empty) with `args` in `cwd` on a fresh pty of the
    // given size, in a session of its own. The child's environment is CleanEnvironment with HOME
    // at `cwd` and TERM xterm-256color, then `env`. Standard error goes to a pipe of its own
    // (ErrorOutput), so the pty carries only stdout.
    ::testing::AssertionResult Start(const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     const std::filesystem::path& cwd, int rows = 25, int cols = 80,
                                     const std::string& binary = {});

    // Reads whatever the program has written, waiting up to `wait` for the first bytes and then
    // until the output pauses, so that a screen update is seen whole.
    void Pump(milliseconds wait = milliseconds{0});
    // One read of what has come within `wait`, with no wait for the output to pause: true when
    // something came. For timing a screen update to the byte that completes it.
    bool ReadFor(milliseconds wait);
    // What the program has written that is not read yet, as far as the pty tells (a few
    // kilobytes at most), and a read of at most `most` of it, without waiting: for a relay that
    // hands the output on at the pace of a slow line. ReadAtMost gives the bytes it read.
    std::size_t Unread() const;
    std::size_t ReadAtMost(std::size_t most);
    // A terminal that stops reading: from StopReading on, nothing the program writes is read
    // (its standard error still is), so the pty's buffer fills and its writes find no room.
    // ResumeReading reads again from where it stopped.
    void StopReading() { Reading = false; }
    void ResumeReading() { Reading = true; }

    // 1-based column and row.
    CellView Cell(int col, int row) const;
    // The glyphs of `length` cells from (col, row) on, as UTF-8.
    std::string TextAt(int col, int row, int length) const;
    std::string RowText(int row) const;
    // True when `text` stands somewhere on the screen.
    bool ScreenContains(std::string_view text) const;
    std::pair<int, int> Cursor() const;  // (column, row), 1-based
    int Rows() const { return RowCount; }
    int Columns() const { return ColumnCount; }

    // The whole screen: its text with a ruler, the cursor, the colours as runs per row, and what
    // the program wrote to standard error. For failure messages.
    std::string Dump() const;

    // Pumps until `ready` holds; on failure, says what was awaited and dumps the screen. Gives up
    // early once the program has ended and its output is drained.
    ::testing::AssertionResult WaitFor(const std::function<bool()>& ready, std::string_view what,
                                       milliseconds timeout = DefaultTimeout);
    // Waits until the cells from (col, row) on show `text`.
    ::testing::AssertionResult WaitForText(int col, int row, std::string_view text,
                                           milliseconds timeout = DefaultTimeout);
    // Waits until `text` stands anywhere on the screen.
    ::testing::AssertionResult WaitForScreenText(std::string_view text,
                                                 milliseconds timeout = DefaultTimeout);

    // Keys go through libvterm's keyboard, so they arrive in the modes the program has set
    // (application cursor keys and the like), exactly as from a terminal emulator.
    void Type(std::string_view utf8);
    void Press(Key key);
    // Control-letter: sends the control byte itself (Ctrl-G is 7).
    void Ctrl(char letter);
    // Bytes sent to the program as they are, bypassing libvterm.
    void SendRaw(std::string_view bytes);

    // Resizes the emulator and the pty; the kernel sends SIGWINCH to the program.
    void Resize(int rows, int cols);
    void SendSignal(int signal);

    // Waits for the program to end and collects the rest of its output. Gives the exit status,
    // minus the signal number when a signal ended it, or StillRunning at the deadline.
    int WaitExit(milliseconds timeout = DefaultTimeout);
    bool Running() const { return Pid > 0 && !Reaped; }
    // The program's process id, for what /proc tells of it; -1 before Start.
    pid_t ProcessId() const { return Pid; }
    // The most memory the program held, in kilobytes, once it has been reaped; 0 before.
    long PeakKilobytes() const { return MaxResident; }

    // Everything the program wrote to the terminal, escape sequences included.
    const std::string& Output() const { return Transcript; }
    const std::string& ErrorOutput() const { return Errors; }
    // The terminal as the program left it: line editing and echo on, as a shell needs them, and
    // the alternate screen left if it was ever entered.
    ::testing::AssertionResult TerminalGivenBack() const;
    // Looks at the pty's modes without a pause until line editing and echo are on again, so that
    // what the program does just after giving its modes back has not happened yet.
    ::testing::AssertionResult WaitForModesGivenBack(milliseconds timeout = DefaultTimeout) const;

  private:
    void FlushKeys();
    // False when nothing more can come from the program; reads at most `most` of the output.
    bool ReadAvailable(std::size_t most = static_cast<std::size_t>(-1));
    void Reap(bool block);
    static void OnVTermOutput(const char* bytes, std::size_t length, void* self);

    VTerm* Term = nullptr;
    VTermScreen* Screen = nullptr;
    int RowCount = 25;
    int ColumnCount = 80;
    pid_t Pid = -1;
    int Master = -1;
    int ErrorPipe = -1;
    bool MasterClosed = false;
    bool Reading = true;
    bool Reaped = false;
    int Status = 0;
    long MaxResident = 0;
    std::string Transcript;
    std::string Errors;
    std::string PendingKeys;
};

}  // namespace labeldesk::e2e
