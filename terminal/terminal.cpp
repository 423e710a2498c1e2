#include "terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>

#include "console/cp437.h"
#include "console/terminal_colours.h"
#include "system/signals.h"
#include "terminal/terminal_keys.h"

namespace labeldesk {

namespace {

// The program keeps row 25 blank on its own screens, so a terminal of 24 rows still serves.
constexpr int MinimumColumns = ScreenColumns;
constexpr int MinimumRows = ScreenRows - 1;
// How long one wait lasts before the break flag is looked at again, where no descriptor wakes
// the wait at a break.
constexpr int BreakPollMilliseconds = 50;
// Long enough for the rest of an escape sequence over a slow remote login, short enough that
// Escape still feels immediate. The ESCDELAY environment variable sets another.
constexpr int EscapeDelayMilliseconds = 100;
constexpr std::uint8_t CtrlC = 3;

class CursesTerminal final : public TerminalPort {
  public:
    CursesTerminal(bool unicode, int colours, bool defaultColours)
        : Unicode(unicode), Colours(colours), DefaultColours(defaultColours) {}

    KeyEvent WaitKey(const ScreenModel& screen) override {
        // With a key already waiting this screen is out of date before it could be seen: it is
        // shown only if the wait comes to block after all.
        bool presented = false;
        if (!KeyWaiting()) {
            Present(screen);
            presented = true;
        }
        for (;;) {
            EndIfBreakRequested();
            if (Resized) {
                Resized = false;
                bool wasTooSmall = ShowingRequest;
                clearok(curscr, TRUE);
                ShownValid = false;
                Present(screen);
                presented = true;
                // Keys typed at the enlarge request were typed blind: none of them is a command.
                if (wasTooSmall && !TooSmall()) {
                    flushinp();
                    Typed.clear();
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
            std::optional<KeyEvent> key;
            if (!ReadKeyNow(key)) {
                if (!presented) {
                    Present(screen);
                    presented = true;
                    continue;
                }
                AwaitInput();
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

    // Reads what has been typed without waiting: false when nothing is there; otherwise `key` is
    // the keystroke, or none for input that is no key (a resize, which is noted, or a key the PC
    // has no counterpart of).
    bool ReadKeyNow(std::optional<KeyEvent>& key) {
        key.reset();
        wint_t input = 0;
        int kind = ReadInput(input);
        if (kind == ERR) return false;
        if (kind == KEY_CODE_YES && input == KEY_RESIZE) {
            Resized = true;
            return true;
        }
        key = kind == KEY_CODE_YES ? KeyFromCursesKey(static_cast<int>(input))
                                   : KeyFromCharacter(static_cast<char32_t>(input));
        if (key == CharKey(EntryKey::Escape)) key = AltKeyOrEscape();
        return true;
    }

    // One input: a character (OK), a key code (KEY_CODE_YES), or ERR while there is none.
    // Outside a UTF-8 locale the input is read a byte at a time: curses' own multibyte reading
    // there gives up at a byte the locale has no character for, and the rest of a paste with it.
    int ReadInput(wint_t& input) const {
        if (Unicode) return wget_wch(stdscr, &input);
        int byte = wgetch(stdscr);
        if (byte == ERR) return ERR;
        input = static_cast<wint_t>(byte);
        if (byte >= KEY_MIN) return KEY_CODE_YES;
        if (byte >= 0x80) {
            char raw = static_cast<char>(byte);
            wchar_t wide = 0;
            std::mbstate_t state{};
            // A byte the locale cannot read stands for a character without a code page form.
            input = std::mbrtowc(&wide, &raw, 1, &state) == 1 ? static_cast<wint_t>(wide) : 0xFFFD;
        }
        return OK;
    }

    // Escape with a letter or digit right behind it, in the same burst of input, is Alt and that
    // key: a key without a character, as on the PC, and not an Escape that erases a line and then
    // a letter that runs a command.
    KeyEvent AltKeyOrEscape() const {
        if (!Unicode) {
            int next = wgetch(stdscr);
            if (next == ERR) return CharKey(EntryKey::Escape);
            if (next < 0x80)
                if (std::optional<KeyEvent> alt = AltKeyFor(static_cast<char32_t>(next)))
                    return *alt;
            ungetch(next);
            return CharKey(EntryKey::Escape);
        }
        wint_t next = 0;
        int kind = wget_wch(stdscr, &next);
        if (kind == OK) {
            if (std::optional<KeyEvent> alt = AltKeyFor(static_cast<char32_t>(next))) return *alt;
            unget_wch(static_cast<wchar_t>(next));
        } else if (kind == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));
        }
        return CharKey(EntryKey::Escape);
    }

    // A key read ahead, or input on the terminal that curses has not read yet.
    bool KeyWaiting() const {
        if (!Typed.empty()) return true;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
    }

    static bool TooSmall() { return COLS < MinimumColumns || LINES < MinimumRows; }

    // Blocks until input arrives or a break comes, with no timeout, so an idle program stays
    // asleep. A terminal that has hung up ends the program as a break does, instead of spinning
    // on reads that fail at once.
    static void AwaitInput() {
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {BreakWakeDescriptor(), POLLIN, 0}};
        const int timeout = waits[1].fd >= 0 ? -1 : BreakPollMilliseconds;
        if (poll(waits, 2, timeout) > 0 &&
            (waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            RequestBreak();
        }
    }

    void Present(const ScreenModel& screen) {
        if (TooSmall()) {
            ShowEnlargeRequest();
        } else {
            if (ShowingRequest) werase(stdscr);
            ShowingRequest = false;
            int rows = std::min(LINES, ScreenRows);
            // curses is given only the cells that changed since it was last given the model:
            // the rest it holds already, and comparing them again would cost it each key.
            for (int row = 1; row <= rows; ++row)
                for (int column = 1; column <= ScreenColumns; ++column) {
                    const Cell& cell = screen.At(column, row);
                    Cell& shown = Shown.Cells[row - 1][column - 1];
                    if (ShownValid && shown == cell) continue;
                    PutCell(row - 1, column - 1, cell);
                    shown = cell;
                }
            ShownValid = true;
            wmove(stdscr, std::min(screen.CursorRow, rows) - 1, screen.CursorColumn - 1);
        }
        wrefresh(stdscr);
        RingBells(screen.BellsRung);
    }

    void ShowEnlargeRequest() {
        ShowingRequest = true;
        ShownValid = false;
        std::string request = "Please make the terminal at least " +
                              std::to_string(MinimumColumns) + " x " + std::to_string(MinimumRows) +
                              " (now " + std::to_string(COLS) + " x " + std::to_string(LINES) + ")";
        werase(stdscr);
        wattrset(stdscr, A_NORMAL);
        mvwaddstr(stdscr, 0, 0, request.c_str());
        mvwaddstr(stdscr, std::min(2, LINES - 1), 0, "or press Ctrl-C to leave");
    }

    void RingBells(int bellsRung) {
        // A count below the last one belongs to a fresh screen model; it has rung nothing new.
        for (int bell = BellsShown; bell < bellsRung; ++bell) beep();
        BellsShown = bellsRung;
    }

    void PutCell(int y, int x, Cell cell) {
        CellLook look = LookOf(cell.Attr, Colours);
        attr_t attributes = (look.Bold ? A_BOLD : A_NORMAL) | (look.Blink ? A_BLINK : A_NORMAL);
        short pair = PairFor(look.Foreground, look.Background);
        if (Unicode) {
            wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Char)), L'\0'};
            cchar_t shown;
            setcchar(&shown, text, attributes, pair, nullptr);
            // The bottom-right cell reports an error for the cursor that cannot advance; the
            // cell itself is written.
            mvwadd_wch(stdscr, y, x, &shown);
        } else {
            PlainGlyph glyph = PlainGlyphOf(cell.Char);
            chtype shape = glyph.LineDrawing != 0 ? NCURSES_ACS(glyph.LineDrawing)
                                                  : static_cast<unsigned char>(glyph.Ascii);
            if (glyph.Reverse) attributes |= A_REVERSE;
            mvwaddch(stdscr, y, x, shape | attributes | COLOR_PAIR(pair));
        }
    }

    // Colour pairs are made as combinations first appear; a program uses a handful of them.
    short PairFor(int foreground, int background) {
        if (Colours == 0) return 0;
        if (foreground == TerminalDefaultColour && background == TerminalDefaultColour &&
            DefaultColours)
            return 0;
        if (!DefaultColours) {
            if (foreground == TerminalDefaultColour) foreground = COLOR_WHITE;
            if (background == TerminalDefaultColour) background = COLOR_BLACK;
        }
        short& pair = Pairs[(foreground + 1) * PairColumns + background + 1];
        // COLOR_PAIR() holds pair numbers below 256.
        if (pair == 0 && NextPair < std::min(COLOR_PAIRS, 256)) {
            init_pair(NextPair, static_cast<short>(foreground), static_cast<short>(background));
            pair = NextPair++;
        }
        return pair;
    }

    const bool Unicode;
    const int Colours;
    const bool DefaultColours;
    // Indexed by foreground (-1..15) and background (-1..7), each moved up by one.
    static constexpr int PairColumns = 9;
    std::array<short, 17 * PairColumns> Pairs{};
    short NextPair = 1;
    int BellsShown = 0;
    bool ShowingRequest = false;
    bool Resized = false;
    // The model as curses was last given it; not valid while curses holds anything else.
    ScreenModel Shown;
    bool ShownValid = false;
    // Keys read ahead while the program looked for an Escape, in the order they were typed.
    std::deque<KeyEvent> Typed;
};

}  // namespace

std::unique_ptr<TerminalPort> StartTerminal(TerminalGuard& guard) {
    // Before curses starts, so it reads the terminal's character set from the locale.
    std::setlocale(LC_ALL, "");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw TerminalRefusal{"standard input and standard output must be a terminal"};
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        throw TerminalRefusal{"cannot use the terminal: TERM is not set"};
    std::string named = std::string("cannot use the terminal \"") + type + "\": ";
    SCREEN* terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) throw TerminalRefusal{named + "unknown terminal type"};
    set_term(terminal);
    guard.Push([terminal] {
        // Ctrl-Break empties the keyboard queue before the program ends.
        if (BreakRequested()) flushinp();
        endwin();
        std::fflush(stdout);
        delscreen(terminal);
    });

    char* moveCursor = tigetstr("cup");
    if (moveCursor == nullptr || moveCursor == reinterpret_cast<char*>(-1))
        throw TerminalRefusal{named + "it cannot move the cursor"};

    // Ctrl-C, Ctrl-S and Ctrl-Q are characters of the program, Enter arrives as 13.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(EscapeDelayMilliseconds);
    for (std::size_t at = 0; at < EscapeSequences().size(); ++at)
        define_key(EscapeSequences()[at].Bytes.c_str(), EscapeSequenceCode(at));
    curs_set(1);

    int colours = 0;
    bool defaultColours = false;
    if (has_colors() && start_color() == OK) {
        colours = COLORS;
        defaultColours = use_default_colors() == OK;
    }
    bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    werase(stdscr);
    wrefresh(stdscr);
    return std::make_unique<CursesTerminal>(unicode, colours, defaultColours);
}

}  // namespace labeldesk
