// The benchmark's floor on fixed screens, so that its counts can be trusted.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vterm.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <random>

#include "bench/screen_floor.h"
#include "console/screen_model.h"
#include "console/utf8.h"

namespace labeldesk::bench {
namespace {

using Screen = std::vector<e2e::CellView>;

Screen Blank() { return Screen(80 * 25); }

void Put(Screen& screen, int col, int row, const std::string& text) {
    screen[static_cast<std::size_t>((row - 1) * 80 + col - 1)].Text = text;
}

TEST(ScreenFloor, NothingChangedCostsNothing) {
    FloorCount floor = ScreenFloor(Blank(), Blank(), 80, {40, 21}, {40, 21}, true);
    EXPECT_EQ(floor.ChangedCells, 0);
    EXPECT_EQ(floor.Bytes, 0);
}

TEST(ScreenFloor, GlyphsAndCheapestMoves) {
    Screen after = Blank();
    Put(after, 30, 10, "A");
    Put(after, 31, 10, "B");
    Put(after, 33, 10, "\xE2\x94\x80");  // one box glyph of three bytes, one blank between
    Put(after, 1, 11, "C");
    // From (40,21): ESC[10;30H (8), AB (2), the blank over (1), the glyph (3), CR LF (2), C (1),
    // then ESC[21;40H (8).
    FloorCount floor = ScreenFloor(Blank(), after, 80, {40, 21}, {40, 21}, true);
    EXPECT_EQ(floor.ChangedCells, 4);
    EXPECT_EQ(floor.Bytes, 8 + 2 + 1 + 3 + 2 + 1 + 8);
    // A terminal of single-byte glyphs takes the box glyph as one byte.
    EXPECT_EQ(ScreenFloor(Blank(), after, 80, {40, 21}, {40, 21}, false).Bytes, 23);
}

// A blank that only turns blue is a changed cell: its blank, and the blue.
TEST(ScreenFloor, ColourAloneIsAChangedCell) {
    Screen after = Blank();
    after[0].Background = Blue;
    std::optional<FloorAbilities> can = FloorAbilitiesOf("xterm-256color");
    ASSERT_TRUE(can.has_value());
    FloorCount floor = ScreenFloor(Blank(), after, 80, {1, 1}, {2, 1}, true, nullptr, *can);
    EXPECT_EQ(floor.ChangedCells, 1);
    EXPECT_EQ(floor.Bytes, 5 + 1);
}

// Puts `text` from (col, row) on, a glyph a cell; the glyphs are ASCII or three-byte UTF-8.
void PutText(Screen& screen, int col, int row, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++col) {
        std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 3;
        Put(screen, col, row, text.substr(at, length));
        at += length;
    }
}

// The cells a terminal shows after `bytes` (colours as PC numbers, as a session reads them), and
// its cursor.
std::pair<Screen, std::pair<int, int>> Played(const std::string& bytes) {
    VTerm* term = vterm_new(25, 80);
    vterm_set_utf8(term, 1);
    VTermScreen* screen = vterm_obtain_screen(term);
    vterm_screen_reset(screen, 1);
    vterm_input_write(term, bytes.data(), bytes.size());
    auto colour = [](const VTermColor& c, bool foreground) {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
            return e2e::DefaultColour;
        if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return e2e::OtherColour;
        return AnsiColour(c.indexed.idx);
    };
    Screen cells;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            e2e::CellView view;
            if (cell.chars[0] != 0) view.Text = Utf8Of(cell.chars[0]);
            view.Foreground = colour(cell.fg, true);
            view.Background = colour(cell.bg, false);
            if (cell.attrs.reverse) std::swap(view.Foreground, view.Background);
            view.Bold = cell.attrs.bold;
            cells.push_back(view);
        }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(term), &cursor);
    vterm_free(term);
    return {cells, {cursor.col + 1, cursor.row + 1}};
}

// A cell for failure messages: its glyph, colours (PC numbers, -1 the terminal's own) and bold.
std::string Described(const e2e::CellView& cell) {
    return "\"" + cell.Text + "\" " + std::to_string(cell.Foreground) + " on " +
           std::to_string(cell.Background) + (cell.Bold ? " bold" : "");
}

// Whether `shown` is `want`, and where not, the first cell that differs.
::testing::AssertionResult SameCells(const Screen& shown, const Screen& want) {
    for (std::size_t at = 0; at < want.size(); ++at)
        if (shown[at] != want[at])
            return ::testing::AssertionFailure()
                   << "column " << at % 80 + 1 << " row " << at / 80 + 1 << " shows "
                   << Described(shown[at]) << ", not " << Described(want[at]);
    return ::testing::AssertionSuccess();
}

struct Change {
    int Col;
    int Row;
    std::string Text;
};

struct DrawingCase {
    std::string What;
    std::vector<Change> Before;
    std::vector<Change> After;  // put over the screen before
    std::pair<int, int> CursorBefore;
    std::pair<int, int> CursorAfter;
    std::string Takes;  // the cheapest way, which the drawing must hold
};

// The floor's own bytes, written to a terminal that shows the screen before, make it show the
// screen after, and they are as many as the floor counts.
TEST(ScreenFloor, DrawingMakesTheChangeInTheCountedBytes) {
    const std::string box = "\xE2\x94\x80";
    const std::vector<DrawingCase> cases = {
        {"unchanged glyphs written over",
         {{1, 5, "Hello"}},
         {{1, 5, "J"}, {5, 5, "y"}},
         {40, 21},
         {40, 21},
         "\x1b[5HJelly\x1b[21;40H"},
        {"a long step right", {}, {{10, 5, "A"}, {30, 5, "B"}}, {40, 21}, {40, 21}, "A\x1b[19CB"},
        {"a step right over wide glyphs",
         {{11, 5, box + box}},
         {{10, 5, "A"}, {13, 5, "B"}},
         {40, 21},
         {40, 21},
         "A\x1b[2CB"},
        {"a line feed", {}, {{20, 7, "A"}, {21, 8, "B"}}, {40, 21}, {40, 21}, "A\nB"},
        {"CR LF", {}, {{79, 3, "A"}, {1, 4, "B"}}, {40, 21}, {40, 21}, "A\r\nB"},
        {"the last column, then the next row",
         {},
         {{80, 6, "A"}, {1, 7, "B"}},
         {40, 21},
         {40, 21},
         "A\r\nB"},
        {"the last column, then below it",
         {},
         {{80, 6, "A"}, {80, 7, "B"}},
         {40, 21},
         {40, 21},
         "A\nB"},
        {"row 1 without its number", {}, {{5, 1, "A"}}, {40, 21}, {40, 21}, "\x1b[;5HA"},
        {"column 1 without its number", {}, {{1, 12, "A"}}, {40, 21}, {40, 21}, "\x1b[12HA"},
        {"back one", {}, {{50, 10, "A"}}, {40, 10}, {50, 10}, "\x1b[10CA\b"},
        {"back several", {}, {{50, 10, "A"}}, {40, 10}, {45, 10}, "A\x1b[6D"},
        {"back to column 1", {}, {{50, 10, "A"}}, {40, 10}, {1, 10}, "A\r"},
        {"a blank over a glyph",
         {{30, 10, "XYZ"}},
         {{31, 10, " "}},
         {40, 21},
         {40, 21},
         "\x1b[10;31H "},
    };
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.What);
        Screen before = Blank();
        for (const Change& change : c.Before) PutText(before, change.Col, change.Row, change.Text);
        Screen after = before;
        for (const Change& change : c.After) PutText(after, change.Col, change.Row, change.Text);
        std::string drawing;
        FloorCount floor =
            ScreenFloor(before, after, 80, c.CursorBefore, c.CursorAfter, true, &drawing);
        EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
        EXPECT_NE(drawing.find(c.Takes), std::string::npos) << drawing;
        auto [shown, cursor] = Played(DrawingOf(before, c.CursorBefore) + drawing);
        EXPECT_TRUE(SameCells(shown, after));
        EXPECT_EQ(cursor, c.CursorAfter);
    }
}

// What `tput -T terminal` writes for `arguments`; nothing where it fails (an ability the
// terminal lacks, a flag that is false).
std::optional<std::string> Tput(const std::string& terminal, const std::string& arguments) {
    std::FILE* pipe = ::popen(("env -u TERMINFO -u TERMINFO_DIRS HOME=/nonexistent tput -T " +
                               terminal + " " + arguments + " 2>/dev/null")
                                  .c_str(),
                              "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char chunk[256];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, got);
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

const std::vector<std::string> Terminals = {
    "xterm-256color", "xterm", "tmux-256color", "screen", "rxvt-unicode-256color",
    "st-256color",    "vt100", "vt220",         "linux"};

// The floor reads each terminal's description and puts in parameters as the terminal library
// does: every string as tput writes it (which leaves the padding out), parameters and all, for
// the abilities the floor uses and for cup, setaf and setab, whose parameters take the rest of
// the terminfo language (%i, conditionals, arithmetic).
TEST(FloorAbilities, ReadAndExpandedAsTheTerminalLibraryDoes) {
    struct Use {
        std::string Name;
        std::array<int, 9> Parameters;
        std::string Arguments;
    };
    const std::vector<Use> uses = {{"el", {}, ""},           {"ed", {}, ""},
                                   {"ech", {1}, "1"},        {"ech", {9}, "9"},
                                   {"ech", {10}, "10"},      {"ech", {80}, "80"},
                                   {"rep", {65, 2}, "65 2"}, {"rep", {65, 80}, "65 80"},
                                   {"cup", {0, 0}, "0 0"},   {"cup", {24, 79}, "24 79"},
                                   {"setaf", {1}, "1"},      {"setaf", {12}, "12"},
                                   {"setaf", {200}, "200"},  {"setab", {4}, "4"},
                                   {"setab", {15}, "15"}};
    for (const std::string& terminal : Terminals) {
        SCOPED_TRACE(terminal);
        std::optional<TerminalDescription> description = DescriptionOf(terminal);
        ASSERT_TRUE(description.has_value());
        FloorAbilities can = FloorAbilitiesFrom(*description);
        EXPECT_EQ(can.BackgroundErase, Tput(terminal, "bce").has_value());
        for (const Use& use : uses) {
            SCOPED_TRACE(use.Name + " " + use.Arguments);
            const std::string_view found = StringNamed(*description, use.Name);
            std::optional<std::string> expanded;
            if (!found.empty()) expanded = FilledIn(found, use.Parameters[0], use.Parameters[1]);
            ASSERT_EQ(!found.empty(), Tput(terminal, use.Name).has_value());
            EXPECT_EQ(expanded, Tput(terminal, use.Name + " " + use.Arguments));
        }
        EXPECT_EQ(can.Colours, std::max(0, std::stoi(Tput(terminal, "colors").value_or("0"))));
        EXPECT_EQ(can.EraseLine, Tput(terminal, "el").value_or(""));
        EXPECT_EQ(can.EraseBelow, Tput(terminal, "ed").value_or(""));
    }
    EXPECT_FALSE(DescriptionOf("no-such-terminal").has_value());
    EXPECT_FALSE(DescriptionOf("xterm; true").has_value());
}

struct EraseCase {
    std::string What;
    std::string Terminal;                        // whose description the floor reads
    std::function<void(Screen&, Screen&)> Make;  // the screens before and after
    int Bytes;
    std::string Takes;
};

Screen Filled(const std::string& glyph) {
    Screen screen = Blank();
    for (e2e::CellView& cell : screen) cell.Text = glyph;
    return screen;
}

void Blanks(Screen& screen, int col, int row, int count, int background = e2e::DefaultColour) {
    for (int at = 0; at < count; ++at) {
        e2e::CellView& cell = screen[static_cast<std::size_t>((row - 1) * 80 + col - 1 + at)];
        cell = e2e::CellView{};
        cell.Background = background;
    }
}

// Blank cells in one colour are erased where the terminal can and where that is cheaper than
// the blanks; a repeated glyph is repeated. The drawing, played on a terminal showing the screen
// before, shows the screen after, and is as long as the floor counts. The cursor starts and ends
// at the command key's place.
TEST(ScreenFloor, ErasesAndRepeatsWhereTheTerminalCan) {
    const std::string box = "\xE2\x94\x80";
    const std::vector<EraseCase> cases = {
        {"a row of blanks: el", "xterm-256color",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = before;
             Blanks(after, 1, 5, 80);
         },
         4 + 3 + 8, "\x1b[5H\x1b[K\x1b[21;40H"},
        {"a run in the middle of a row: ech, and the move after it from where it began",
         "xterm-256color",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = before;
             Blanks(after, 11, 5, 20);
             after[static_cast<std::size_t>(4 * 80 + 34)].Text = "y";
         },
         7 + 5 + 5 + 1 + 8, "\x1b[5;11H\x1b[20X\x1b[24Cy"},
        {"a short run stays blanks", "xterm-256color",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = before;
             Blanks(after, 11, 5, 3);
         },
         7 + 3 + 8, "\x1b[5;11H   \x1b[21;40H"},
        {"blanks in two colours are two runs: ech and el", "linux",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = before;
             Blanks(after, 1, 5, 40, 1);
             Blanks(after, 41, 5, 40, 4);
         },
         4 + 5 + 5 + 5 + 5 + 3 + 8, "\x1b[5H\x1b[44m\x1b[40X\x1b[40C\x1b[41m\x1b[K"},
        {"blanks in two colours are two runs: rep and el", "xterm-256color",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = before;
             Blanks(after, 1, 5, 40, 1);
             Blanks(after, 41, 5, 40, 4);
         },
         4 + 5 + 6 + 5 + 3 + 8, "\x1b[5H\x1b[44m \x1b[39b\x1b[41m\x1b[K"},
        {"a whole screen: ed from the top, then the text", "xterm-256color",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = Blank();
             PutText(after, 36, 11, "Code Found!");
         },
         3 + 3 + 8 + 11 + 8, "\x1b[H\x1b[J\x1b[11;36HCode Found!"},
        {"a repeated glyph: rep", "xterm-256color",
         [&](Screen& before, Screen& after) {
             before = Blank();
             after = before;
             for (int col = 1; col <= 30; ++col) Put(after, col, 5, "=");
         },
         4 + 1 + 5 + 8, "=\x1b[29b"},
        // rep takes its glyph as one byte (terminfo's %c), and tmux repeats no UTF-8 glyph.
        {"a glyph of more than one byte is never repeated", "xterm-256color",
         [&](Screen& before, Screen& after) {
             before = Blank();
             after = before;
             for (int col = 1; col <= 30; ++col) Put(after, col, 5, box);
         },
         4 + 30 * 3 + 8, box + box + box + box},
        {"erases also where rep is missing", "linux",
         [](Screen& before, Screen& after) {
             before = Filled("x");
             after = Blank();
             PutText(after, 36, 11, "Code Found!");
         },
         3 + 3 + 8 + 11 + 8, "\x1b[H\x1b[J"},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::optional<FloorAbilities> can = FloorAbilitiesOf(c.Terminal);
        ASSERT_TRUE(can.has_value());
        Screen before, after;
        c.Make(before, after);
        std::string drawing;
        FloorCount floor = ScreenFloor(before, after, 80, {40, 21}, {40, 21}, true, &drawing, *can);
        EXPECT_EQ(floor.Bytes, c.Bytes) << drawing;
        EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
        EXPECT_NE(drawing.find(c.Takes), std::string::npos) << drawing;
        auto [shown, cursor] = Played(DrawingOf(before, {40, 21}) + drawing);
        EXPECT_TRUE(SameCells(shown, after));
        EXPECT_EQ(cursor, std::pair(40, 21));
    }
}

// Puts `text` from (col, row) on in the given colours (PC numbers) and boldness.
void PutLook(Screen& screen, int col, int row, const std::string& text, int foreground,
             int background, bool bold = false) {
    PutText(screen, col, row, text);
    for (std::size_t at = 0, cells = 0; at < text.size(); ++cells) {
        e2e::CellView& cell = screen[static_cast<std::size_t>((row - 1) * 80 + col - 1) + cells];
        cell.Foreground = foreground;
        cell.Background = background;
        cell.Bold = bold;
        at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 3;
    }
}

struct LookCase {
    std::string What;
    std::string Terminal;
    bool Utf8;
    bool Fresh;  // the first frame: nothing sent before, the screen before blank
    std::function<void(Screen&, Screen&)> Make;
    std::pair<int, int> CursorBefore, CursorAfter;
    int Bytes;
    std::string Takes;
    std::string Never;  // what the drawing must not hold, where given
};

// Each written cell takes its look by the terminal's own strings for what differs from the pen
// before it (or the pen the terminal had, the screen before's last cell's here), bold going off
// only with sgr0, and blanks are erased only once the pen has their look; with single-byte
// glyphs, a run of lines is written in the line-drawing set, switched to once and back once, and
// a first frame sends enacs once. The drawing, played on a terminal showing the screen before,
// shows the screen after, colours and all, in the bytes counted.
TEST(ScreenFloor, LooksAndLineDrawingInTheTerminalsOwnStrings) {
    const std::string corner = "\xE2\x94\x8C", line = "\xE2\x94\x80", end = "\xE2\x94\x90";
    auto lines = [&](Screen&, Screen& after) {
        std::string run = corner;
        for (int at = 0; at < 8; ++at) run += line;
        PutText(after, 10, 3, run + end);
        PutText(after, 21, 3, "abc");
    };
    const std::vector<LookCase> cases = {
        {"a colour change mid-row",
         "xterm-256color",
         true,
         false,
         [](Screen&, Screen& after) {
             PutText(after, 10, 5, "abc");
             PutLook(after, 13, 5, "def", Red, e2e::DefaultColour);
         },
         {40, 21},
         {40, 21},
         7 + 3 + 5 + 3 + 8,
         "\x1b[5;10Habc\x1b[31mdef\x1b[21;40H",
         ""},
        {"a banner's bar: black on cyan, then blanks black on blue, erased in blue",
         "xterm-256color",
         true,
         false,
         [](Screen&, Screen& after) {
             PutLook(after, 20, 9, "Enter Code", Black, Cyan);
             PutLook(after, 30, 9, std::string(10, ' '), Black, Blue);
         },
         {40, 21},
         {40, 21},
         7 + 10 + 10 + 5 + 5 + 8,
         "\x1b[9;20H\x1b[30m\x1b[46mEnter Code\x1b[44m\x1b[10X",
         ""},
        {"the pen the terminal has: a typed character costs its glyph",
         "xterm-256color",
         true,
         false,
         [](Screen& before, Screen& after) {
             before.back().Foreground = White;
             before.back().Background = Blue;
             after = before;
             PutLook(after, 30, 10, "A", White, Blue);
         },
         {30, 10},
         {31, 10},
         1,
         "A",
         ""},
        {"a typed character in another pen",
         "xterm-256color",
         true,
         false,
         [](Screen&, Screen& after) { PutLook(after, 30, 10, "A", White, Blue); },
         {30, 10},
         {31, 10},
         5 + 5 + 1,
         "\x1b[97m\x1b[44mA",
         ""},
        {"a bright foreground on an 8-colour terminal is bold, and goes off with sgr0",
         "linux",
         false,
         false,
         [](Screen&, Screen& after) {
             PutLook(after, 10, 5, "Hi", Brown, e2e::DefaultColour, true);
             PutLook(after, 12, 5, "Lo", Brown, e2e::DefaultColour);
         },
         {40, 21},
         {40, 21},
         7 + 4 + 5 + 2 + 4 + 5 + 2 + 8,
         "\x1b[1m\x1b[33mHi\x1b[m\x0f\x1b[33mLo",
         ""},
        {"a run of lines by Shift Out, a blank inside it, then letters",
         "tmux-256color",
         false,
         false,
         lines,
         {40, 21},
         {40, 21},
         7 + 1 + 10 + 1 + 1 + 3 + 8,
         "\x1b[3;10H\x0elqqqqqqqqk \x0f"
         "abc",
         ""},
        {"a run of lines by xterm's escapes, repeated",
         "xterm-256color",
         false,
         false,
         lines,
         {40, 21},
         {40, 21},
         7 + 3 + 1 + 5 + 1 + 1 + 3 + 3 + 8,
         "\x1b(0lq\x1b[7bk \x1b(B"
         "abc",
         ""},
        {"the same lines in UTF-8: no switches, and no repeat of a glyph of three bytes",
         "xterm-256color",
         true,
         false,
         lines,
         {40, 21},
         {40, 21},
         7 + 3 + 8 * 3 + 3 + 1 + 3 + 8,
         corner + line + line + line + line + line + line + line + line + end,
         "\x1b(0"},
        // The set stays on at the end: the next change finds it so.
        {"a first frame by Shift Out sends enacs once",
         "tmux-256color",
         false,
         true,
         [&](Screen&, Screen& after) {
             PutText(after, 1, 1, corner + line);
             PutText(after, 1, 2, line);
         },
         {1, 1},
         {1, 3},
         6 + 1 + 2 + 2 + 1 + 2,
         "\x1b(B\x1b)0\x0elq\r\nq\r\n",
         ""},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::optional<FloorAbilities> can = FloorAbilitiesOf(c.Terminal);
        ASSERT_TRUE(can.has_value());
        Screen before = Blank(), after = Blank();
        c.Make(before, after);
        FloorStart start{PenOf(before.back()), false, c.Fresh};
        std::string drawing;
        FloorCount floor = ScreenFloor(before, after, 80, c.CursorBefore, c.CursorAfter, c.Utf8,
                                       &drawing, *can, start);
        EXPECT_EQ(floor.Bytes, c.Bytes) << drawing;
        EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
        EXPECT_NE(drawing.find(c.Takes), std::string::npos) << drawing;
        if (!c.Never.empty()) {
            EXPECT_EQ(drawing.find(c.Never), std::string::npos) << drawing;
        }
        const std::string setUp =
            c.Fresh ? std::string() : can->LineDrawingStart + DrawingOf(before, c.CursorBefore);
        auto [shown, cursor] = Played(setUp + drawing);
        EXPECT_TRUE(SameCells(shown, after));
        EXPECT_EQ(cursor, c.CursorAfter);
    }
}

// Random changes of runs of glyphs and of blanks in a few looks, with every erase and rep the
// terminal has, in UTF-8 and with single-byte glyphs whose lines come from the line-drawing set
// (by its own escape on xterm, by Shift Out on tmux and the Linux console, whose bright colours
// are bold ones): the drawing makes each change, colours and all, in the bytes counted, never
// more than the blanks and glyphs alone would take. The terminal starts with the pen the screen
// before left and, where the set is reached by Shift Out, with enacs long sent.
TEST(ScreenFloor, RandomChangesAreDrawnInTheCountedBytes) {
    struct Setup {
        std::string Terminal;
        bool Utf8;
        std::vector<std::string> Glyphs;
        std::vector<int> Foregrounds;
    };
    const std::string line = "\xE2\x94\x80", upright = "\xE2\x94\x82", doubled = "\xE2\x95\x90";
    const std::vector<Setup> setups = {
        {"xterm-256color", true, {"a", "b", line, doubled, " "}, {-1, 4, 12}},
        {"xterm-256color", false, {"a", "B", line, upright, " "}, {-1, 4, 12}},
        {"tmux-256color", false, {"q", "B", line, upright, " "}, {-1, 4, 12}},
        {"linux", false, {"a", "B", line, upright, " "}, {-1, 4}},
        // No colours and no bce: blanks are the terminal's own, erased by el, ed and clear.
        {"vt100", false, {"a", "B", line, upright, " "}, {-1}},
        {"vt220", true, {"a", "B", line, " ", " "}, {-1}},
    };
    std::mt19937 random(437);
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.Terminal + (setup.Utf8 ? " in UTF-8" : " in C"));
        std::optional<TerminalDescription> description = DescriptionOf(setup.Terminal);
        ASSERT_TRUE(description.has_value());
        const FloorAbilities can = FloorAbilitiesFrom(*description);
        FloorAbilities glyphsAlone = can;
        glyphsAlone.BackgroundErase = false;
        glyphsAlone.EraseLine.clear();
        glyphsAlone.EraseBelow.clear();
        glyphsAlone.ClearScreen.clear();
        glyphsAlone.EraseCharacters.clear();
        glyphsAlone.RepeatGlyph.clear();
        auto scatter = [&](Screen& screen, int runs) {
            for (int run = 0; run < runs; ++run) {
                const int start = static_cast<int>(random() % (80 * 25));
                const int length = static_cast<int>(random() % 90) + 1;
                e2e::CellView cell;
                cell.Text = setup.Glyphs[random() % setup.Glyphs.size()];
                cell.Foreground = setup.Foregrounds[random() % setup.Foregrounds.size()];
                cell.Background = can.Colours > 0 ? static_cast<int>(random() % 3) - 1 : -1;
                cell.Bold = random() % 4 == 0;
                for (int at = start; at < std::min(start + length, 80 * 25); ++at)
                    screen[static_cast<std::size_t>(at)] = cell;
            }
        };
        for (int change = 0; change < 300; ++change) {
            SCOPED_TRACE("change " + std::to_string(change));
            Screen before = Blank();
            scatter(before, 40);
            Screen after = before;
            scatter(after, static_cast<int>(random() % 30) + 1);
            const std::pair<int, int> from{random() % 80 + 1, random() % 25 + 1};
            const std::pair<int, int> to{random() % 80 + 1, random() % 25 + 1};
            const FloorStart start{PenOf(before.back())};
            std::string drawing;
            FloorCount floor =
                ScreenFloor(before, after, 80, from, to, setup.Utf8, &drawing, can, start);
            EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
            EXPECT_LE(floor.Bytes, ScreenFloor(before, after, 80, from, to, setup.Utf8, nullptr,
                                               glyphsAlone, start)
                                       .Bytes);
            auto [shown, cursor] = Played(can.LineDrawingStart + DrawingOf(before, from) + drawing);
            ASSERT_TRUE(SameCells(shown, after)) << drawing;
            EXPECT_EQ(cursor, to);
        }
    }
}

// Where erased cells do not take the current background (no bce), they take the terminal's own:
// blanks in it are erased, as on a terminal without colours, whose every blank is one, bold or
// not; blanks in another colour are written, as on a terminal that can erase nothing.
TEST(ScreenFloor, WithoutBackgroundEraseOnlyTheTerminalsOwnBlanksAreErased) {
    Screen before = Filled("x");
    for (const std::string terminal : {"tmux-256color", "screen", "vt100", "vt220"}) {
        SCOPED_TRACE(terminal);
        std::optional<FloorAbilities> can = FloorAbilitiesOf(terminal);
        ASSERT_TRUE(can.has_value());
        ASSERT_FALSE(can->BackgroundErase);
        FloorAbilities noErase = *can;
        noErase.EraseLine.clear();
        noErase.EraseBelow.clear();
        noErase.ClearScreen.clear();
        noErase.EraseCharacters.clear();
        for (bool own : {true, false}) {
            SCOPED_TRACE(own ? "the terminal's own blanks" : "blue blanks");
            if (!own && can->Colours == 0) continue;
            Screen after = Blank();
            for (e2e::CellView& cell : after) {
                cell.Background = own ? e2e::DefaultColour : Blue;
                cell.Bold = own && can->Colours == 0;
            }
            PutLook(after, 36, 11, "Code Found!", e2e::DefaultColour, after[0].Background);
            std::string drawing;
            FloorCount floor =
                ScreenFloor(before, after, 80, {40, 21}, {40, 21}, true, &drawing, *can);
            EXPECT_EQ(static_cast<int>(drawing.size()), floor.Bytes);
            auto [shown, cursor] = Played(DrawingOf(before, {40, 21}) + drawing);
            EXPECT_TRUE(SameCells(shown, after)) << drawing;
            if (own) {
                EXPECT_NE(drawing.find("\x1b[J"), std::string::npos) << drawing;
                EXPECT_LT(floor.Bytes, 50) << drawing;
            } else {
                EXPECT_EQ(floor.Bytes,
                          ScreenFloor(before, after, 80, {40, 21}, {40, 21}, true, nullptr, noErase)
                              .Bytes);
                EXPECT_GT(floor.Bytes, 80 * 25 - 11);
            }
        }
    }
}

}  // namespace
}  // namespace labeldesk::bench
