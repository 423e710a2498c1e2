#include "terminal/screen_writer.h"

#include <gtest/gtest.h>
// Before the terminfo header, whose names of abilities would otherwise clash with libvterm's.
#include <vterm.h>
#include <curses.h>
#include <term.h>

#include <memory>
#include <random>
#include <string>

#include "console/cp437.h"

namespace labeldesk {
namespace {

// A terminal of 25 x 80 to write the frames to, read back cell by cell.
class Vterm {
  public:
    Vterm() : Term(vterm_new(ScreenRows, ScreenColumns)) {
        vterm_set_utf8(Term, 1);
        Screen = vterm_obtain_screen(Term);
        vterm_screen_reset(Screen, 1);
    }
    ~Vterm() { vterm_free(Term); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;

    void Write(const std::string& bytes) { vterm_input_write(Term, bytes.data(), bytes.size()); }

    struct Seen {
        char32_t Glyph = U' ';
        int Foreground = TerminalDefaultColour;
        int Background = TerminalDefaultColour;
        bool Bold = false;
        bool Blink = false;
        bool Reverse = false;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    Seen At(int column, int row) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(Screen, VTermPos{row - 1, column - 1}, &cell);
        Seen seen;
        if (cell.chars[0] != 0) seen.Glyph = cell.chars[0];
        auto colour = [](const VTermColor& c, bool foreground) {
            if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
                return TerminalDefaultColour;
            return VTERM_COLOR_IS_INDEXED(&c) ? static_cast<int>(c.indexed.idx) : -2;
        };
        seen.Foreground = colour(cell.fg, true);
        seen.Background = colour(cell.bg, false);
        seen.Bold = cell.attrs.bold;
        seen.Blink = cell.attrs.blink;
        seen.Reverse = cell.attrs.reverse;
        return seen;
    }
    std::pair<int, int> Cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(Term), &pos);
        return {pos.col + 1, pos.row + 1};
    }

  private:
    VTerm* Term;
    VTermScreen* Screen;
};

TerminalAbilities AbilitiesOf(const char* terminal) {
    int status = 0;
    EXPECT_EQ(setupterm(terminal, -1, &status), OK) << terminal;
    TerminalAbilities can = AbilitiesFromTerminfo();
    del_curterm(cur_term);
    return can;
}

// Screens that change as the program's do: boxes of one colour, text, single cells and the
// cursor, over every byte and attribute.
void Change(ScreenModel& screen, std::mt19937& random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    switch (pick(0, 3)) {
        case 0: {
            const int left = pick(1, ScreenColumns), top = pick(1, ScreenRows);
            const int right = pick(left, ScreenColumns), bottom = pick(top, ScreenRows);
            const auto attr = static_cast<std::uint8_t>(pick(0, 255));
            const auto glyph = static_cast<std::uint8_t>(pick(0, 255));
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    screen.Cells[row - 1][column - 1] = Cell{glyph, attr};
            break;
        }
        case 1:
            for (int n = pick(1, 30); n > 0; --n)
                screen.Cells[pick(0, ScreenRows - 1)][pick(0, ScreenColumns - 1)] =
                    Cell{static_cast<std::uint8_t>(pick(0, 255)),
                         static_cast<std::uint8_t>(pick(0, 255))};
            break;
        case 2: {
            // A line typed along a row, as a field's entry echoes it.
            const int row = pick(1, ScreenRows), from = pick(1, ScreenColumns);
            const auto attr = static_cast<std::uint8_t>(pick(0, 255));
            for (int column = from; column <= std::min(ScreenColumns, from + pick(0, 30));
                 ++column)
                screen.Cells[row - 1][column - 1] =
                    Cell{static_cast<std::uint8_t>(pick(32, 126)), attr};
            break;
        }
        default:
            break;
    }
    screen.CursorColumn = pick(1, ScreenColumns);
    screen.CursorRow = pick(1, ScreenRows);
}

// What the terminal must show for a cell: on a UTF-8 terminal the code page's glyph in the
// attribute's colours.
Vterm::Seen Expected(const Cell& cell, int colours) {
    const CellLook look = LookOf(cell.Attr, colours);
    return {Cp437ToUnicode(cell.Char), look.Foreground, look.Background, look.Bold, look.Blink,
            false};
}

TEST(ScreenWriterTest, EveryFrameLeavesTheTerminalShowingTheScreenModel) {
    const TerminalAbilities can = AbilitiesOf("xterm-256color");
    ScreenWriter writer(can, true, ScreenRows, ScreenColumns);
    Vterm terminal;
    std::mt19937 random(11);
    ScreenModel screen;
    for (int frame = 0; frame < 150; ++frame) {
        Change(screen, random);
        terminal.Write(writer.Frame(screen));
        for (int row = 1; row <= ScreenRows; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) {
                const Cell& cell = screen.At(column, row);
                // The terminal's bottom-right cell is written too; the cursor then waits.
                ASSERT_EQ(terminal.At(column, row), Expected(cell, can.Colours))
                    << "frame " << frame << " at " << column << "," << row << " byte "
                    << int{cell.Char} << " attribute " << int{cell.Attr};
            }
        ASSERT_EQ(terminal.Cursor(), (std::pair{screen.CursorColumn, screen.CursorRow}))
            << "frame " << frame;
    }
}

// Outside UTF-8 (line drawing, reverse-video blocks, 8 colours with bold) the frames one after
// another show what one frame of the last screen alone shows.
TEST(ScreenWriterTest, FramesOneAfterAnotherShowWhatTheLastScreenDrawnAloneShows) {
    for (const char* type : {"xterm", "xterm-256color", "vt100", "linux"}) {
        const TerminalAbilities can = AbilitiesOf(type);
        ScreenWriter writer(can, false, ScreenRows, ScreenColumns);
        Vterm terminal;
        std::mt19937 random(7);
        ScreenModel screen;
        for (int frame = 0; frame < 60; ++frame) {
            Change(screen, random);
            terminal.Write(writer.Frame(screen));
            ScreenWriter fresh(can, false, ScreenRows, ScreenColumns);
            Vterm alone;
            alone.Write(fresh.Frame(screen));
            for (int row = 1; row <= ScreenRows; ++row)
                for (int column = 1; column <= ScreenColumns; ++column) {
                    // A terminal that would scroll for its bottom-right cell never gets it.
                    if (row == ScreenRows && column == ScreenColumns && can.AutoMargins &&
                        !can.LateWrap)
                        continue;
                    ASSERT_EQ(terminal.At(column, row), alone.At(column, row))
                        << type << " frame " << frame << " at " << column << "," << row;
                }
            ASSERT_EQ(terminal.Cursor(), alone.Cursor()) << type << " frame " << frame;
        }
    }
}

// The colours stay set between frames: a character typed into a field costs its glyph alone, and
// the cursor that moved on with it needs no move.
TEST(ScreenWriterTest, ATypedCharacterCostsItsGlyphAlone) {
    for (bool unicode : {true, false}) {
        ScreenWriter writer(AbilitiesOf("xterm-256color"), unicode, ScreenRows, ScreenColumns);
        ScreenModel screen;
        const std::uint8_t field = MakeAttribute(Yellow, Blue);
        for (int column = 30; column < 45; ++column) screen.Cells[9][column - 1] = {'.', field};
        screen.GoToXY(30, 10);
        writer.Frame(screen);
        std::string typed;
        for (char c : std::string("Label")) {
            screen.Cells[9][screen.CursorColumn - 1] = {static_cast<std::uint8_t>(c), field};
            ++screen.CursorColumn;
            typed += writer.Frame(screen);
        }
        EXPECT_EQ(typed, "Label") << (unicode ? "UTF-8" : "plain");
        EXPECT_EQ(writer.Frame(screen), "") << "an unchanged screen sends nothing";
    }
}

TEST(ScreenWriterTest, PaddingOfOldTerminalsIsNeverSentAsText) {
    ScreenWriter writer(AbilitiesOf("vt100"), false, ScreenRows, ScreenColumns);
    ScreenModel screen;
    screen.GoToXY(10, 5);
    screen.WriteText("padding");
    screen.GoToXY(70, 20);
    EXPECT_EQ(writer.Frame(screen).find("$<"), std::string::npos);
}

// After Forget (a resize) everything is drawn again on a cleared screen.
TEST(ScreenWriterTest, AForgottenScreenIsDrawnWhole) {
    ScreenWriter writer(AbilitiesOf("xterm-256color"), true, ScreenRows, ScreenColumns);
    ScreenModel screen;
    screen.GoToXY(5, 5);
    screen.SetBackground(Blue);
    screen.WriteText("kept");
    writer.Frame(screen);
    Vterm terminal;
    terminal.Write("garbage everywhere");
    writer.Forget(ScreenRows, ScreenColumns);
    terminal.Write(writer.Frame(screen));
    EXPECT_EQ(terminal.At(1, 1).Glyph, U' ');
    EXPECT_EQ(terminal.At(5, 5).Glyph, U'k');
    EXPECT_EQ(terminal.At(5, 5).Background, 4);
}

}  // namespace
}  // namespace labeldesk
