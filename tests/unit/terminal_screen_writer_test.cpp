#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/text_encoding.h"
#include "terminal/screen_writer.h"
#include "terminal_descriptions.h"

namespace labeldesk {

[[maybe_unused]] static void PrintTo(const FrameCount& count, std::ostream* out) {
    *out << "{skipped " << count.CellsSkipped << ", written " << count.CellsWritten << ", erased "
         << count.CellsErased << ", repeated " << count.CellsRepeated << "; clear " << count.Clears
         << ", el " << count.LineErases << ", ech " << count.CharErases << ", ed "
         << count.BelowErases << ", rep " << count.Repeats << ", moves " << count.Moves << ", pens "
         << count.PenChanges << "}";
}

namespace {

constexpr int Anything = -100;

// A terminal to write the frames to, read back cell by cell, with libvterm's own character sets:
// Shift Out and Shift In and the designations of ESC ( and ESC ) as a VT100 has them.
class Vterm {
  public:
    explicit Vterm(int height = ScreenRows, int width = ScreenColumns, bool utf8 = true)
        : Term(vterm_new(height, width)) {
        vterm_set_utf8(Term, utf8 ? 1 : 0);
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
        // A foreground of Anything matches every foreground: a blank's does not show.
        friend bool operator==(const Seen& a, const Seen& b) {
            const bool foreground = a.Foreground == b.Foreground || a.Foreground == Anything ||
                                    b.Foreground == Anything;
            return foreground && a.Glyph == b.Glyph && a.Background == b.Background &&
                   a.Bold == b.Bold && a.Blink == b.Blink && a.Reverse == b.Reverse;
        }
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
    // As the user sees the cell: reverse video swaps its colours.
    Seen Looked(int column, int row) const {
        Seen seen = At(column, row);
        if (seen.Reverse) std::swap(seen.Foreground, seen.Background);
        seen.Reverse = false;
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

// The terminals the frames are drawn for, from their descriptions written out
// (terminal_descriptions.h), which are checked against the installed terminfo.
TerminalDescription AbilitiesOf(const char* terminal) { return LiteralDescription(terminal); }

// Screens that change as the program's do: boxes of one colour, text, single cells and the
// cursor, over every byte and attribute; blanks in runs of one colour (to the end of a row, to the
// end of the screen, in its middle), frames of line drawing with text inside them, and blocks.
// A cell of a code page 437 byte, as the program's own texts put it.
Cell Cp(std::uint8_t byte, std::uint8_t attribute) {
    return Cell{byte == 0 ? char32_t{0} : Cp437ToUnicode(byte), attribute};
}

void Change(ScreenModel& screen, std::mt19937& random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto anyAttribute = [&] { return static_cast<std::uint8_t>(pick(0, 255)); };
    // Blanks come as the code page has them: space, NUL and 255.
    auto blank = [&] { return std::array<std::uint8_t, 3>{' ', 0, 0xFF}[pick(0, 2)]; };
    switch (pick(0, 9)) {
        case 0: {
            const int left = pick(1, ScreenColumns), top = pick(1, ScreenRows);
            const int right = pick(left, ScreenColumns), bottom = pick(top, ScreenRows);
            const auto attr = anyAttribute();
            const auto glyph = pick(0, 1) ? blank() : static_cast<std::uint8_t>(pick(0, 255));
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column)
                    screen.Cells[row - 1][column - 1] = Cp(glyph, attr);
            break;
        }
        case 1:
            for (int n = pick(1, 30); n > 0; --n)
                screen.Cells[pick(0, ScreenRows - 1)][pick(0, ScreenColumns - 1)] =
                    Cp(static_cast<std::uint8_t>(pick(0, 255)), anyAttribute());
            break;
        case 2: {
            // A line typed along a row, as a field's entry echoes it.
            const int row = pick(1, ScreenRows), from = pick(1, ScreenColumns);
            const auto attr = anyAttribute();
            for (int column = from; column <= std::min(ScreenColumns, from + pick(0, 30)); ++column)
                screen.Cells[row - 1][column - 1] =
                    Cp(static_cast<std::uint8_t>(pick(32, 126)), attr);
            break;
        }
        case 3: {
            // Blanks of one colour from a cell to the end of its row, or of the screen.
            const int row = pick(1, ScreenRows), from = pick(1, ScreenColumns);
            const Cell cell = Cp(blank(), anyAttribute());
            const int last = pick(0, 1) ? row : ScreenRows;
            for (int at = row; at <= last; ++at)
                for (int column = at == row ? from : 1; column <= ScreenColumns; ++column)
                    screen.Cells[at - 1][column - 1] = cell;
            break;
        }
        case 4: {
            // A box of line drawing, single or double, with blanks and text inside.
            const int left = pick(1, ScreenColumns - 2), top = pick(1, ScreenRows - 2);
            const int right = pick(left + 2, ScreenColumns), bottom = pick(top + 2, ScreenRows);
            const auto attr = anyAttribute();
            const bool twice = pick(0, 1);
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column) {
                    const bool side = column == left || column == right;
                    const bool edge = row == top || row == bottom;
                    std::uint8_t glyph = ' ';
                    if (side && edge)
                        glyph = row == top ? (column == left ? 0xDA : 0xBF)
                                           : (column == left ? 0xC0 : 0xD9);
                    else if (edge)
                        glyph = twice ? 0xCD : 0xC4;
                    else if (side)
                        glyph = twice ? 0xBA : 0xB3;
                    else if (pick(0, 3) == 0)
                        glyph = static_cast<std::uint8_t>(pick(32, 126));
                    screen.Cells[row - 1][column - 1] = Cp(glyph, attr);
                }
            break;
        }
        case 5: {
            // Blocks and glyphs of the code page side by side, as a label full of them has.
            const int row = pick(1, ScreenRows), from = pick(1, ScreenColumns);
            const auto attr = anyAttribute();
            for (int column = from; column <= std::min(ScreenColumns, from + pick(0, 40)); ++column)
                screen.Cells[row - 1][column - 1] =
                    Cp(static_cast<std::uint8_t>(pick(0, 2) ? pick(0xB0, 0xDF) : pick(32, 126)),
                       pick(0, 4) ? attr : anyAttribute());
            break;
        }
        case 6: {
            // A few changes in the middle of blanks of one colour, as a step over a banner.
            const int row = pick(1, ScreenRows);
            const Cell cell = Cp(' ', anyAttribute());
            for (int column = 1; column <= ScreenColumns; ++column)
                screen.Cells[row - 1][column - 1] = cell;
            for (int n = pick(0, 3); n > 0; --n)
                screen.Cells[row - 1][pick(0, ScreenColumns - 1)] =
                    Cp(static_cast<std::uint8_t>(pick(33, 126)), cell.Attr);
            break;
        }
        case 7: {
            // A screen all new: blanks of one colour and a bar of text, as a banner over the form.
            const Cell blankCell = Cp(blank(), anyAttribute());
            for (auto& line : screen.Cells) line.fill(blankCell);
            const int row = pick(1, ScreenRows), from = pick(1, ScreenColumns);
            const auto attr = anyAttribute();
            for (int column = from; column <= std::min(ScreenColumns, from + pick(0, 50)); ++column)
                screen.Cells[row - 1][column - 1] =
                    Cp(static_cast<std::uint8_t>(pick(32, 255)), attr);
            break;
        }
        case 8: {
            // Letters the code page lacks and characters of two cells, as a UTF-8 file's fields
            // show them, written over whatever stands there.
            static constexpr std::u32string_view Letters = U"ŁódźÆrøΕλλάδαМосква東京北京😀€ñ";
            screen.CurrentAttribute = anyAttribute();
            screen.GoToXY(pick(1, ScreenColumns), pick(1, ScreenRows));
            std::u32string text;
            for (int n = pick(1, 20); n > 0; --n)
                text += Letters[static_cast<std::size_t>(pick(0, int(Letters.size()) - 1))];
            screen.WriteCharacters(text);
            break;
        }
        default:
            break;
    }
    // Cells set one by one above may have cut a two-cell character in half: what is left of it
    // is a blank, as the screen model leaves it.
    for (auto& line : screen.Cells)
        for (int column = 0; column < ScreenColumns; ++column) {
            const bool wide = CellWidth(line[column].Char) == 2;
            const bool second = line[column].Char == SecondHalf;
            if (wide && (column + 1 == ScreenColumns || line[column + 1].Char != SecondHalf))
                line[column].Char = U' ';
            if (second && (column == 0 || CellWidth(line[column - 1].Char) != 2))
                line[column].Char = U' ';
        }
    screen.CursorColumn = pick(1, ScreenColumns);
    screen.CursorRow = pick(1, ScreenRows);
}

// The VT100's line-drawing set, as a terminal shows each character of it (libvterm draws less
// than and greater than or equal in their slanted forms).
char32_t LineDrawingShown(char character) {
    static constexpr std::u32string_view Set =  // '`' to '~'
        U"\u25C6\u2592\u2409\u240C\u240D\u240A\u00B0\u00B1\u2424\u240B\u2518\u2510\u250C\u2514"
        U"\u253C\u23BA\u23BB\u2500\u23BC\u23BD\u251C\u2524\u2534\u252C\u2502\u2A7D\u2A7E\u03C0"
        U"\u2260\u00A3\u00B7";
    const auto at = static_cast<unsigned char>(character);
    return at >= '`' && at <= '~' ? Set[at - '`'] : at;
}

// What the user must see in a cell. On a UTF-8 terminal the code page's glyph in the attribute's
// colours; otherwise the line-drawing glyph the terminal's acsc names for it, else its ASCII
// stand-in, and a block as a blank in reverse video.
Vterm::Seen Expected(const Cell& cell, const TerminalDescription& can, bool unicode) {
    const CellLook look = LookOf(cell.Attr, ColoursOf(can));
    Vterm::Seen seen{U' ', look.Foreground, look.Background, look.Bold, look.Blink, false};
    if (unicode) {
        // libvterm marks the second cell of a two-cell character with a character of all ones.
        seen.Glyph = cell.Char == 0            ? U' '
                     : cell.Char == SecondHalf ? char32_t{0xFFFFFFFF}
                                               : cell.Char;
        return seen;
    }
    // In the C locale a character the code page lacks is '?', and its second cell a blank.
    const std::optional<std::uint8_t> byte = cell.Char == 0 ? 0 : UnicodeToCp437(cell.Char);
    if (!byte) {
        seen.Glyph = cell.Char == SecondHalf ? U' ' : U'?';
        return seen;
    }
    const PlainGlyph plain = PlainGlyphOf(*byte);
    if (plain.Reverse && !can.ReverseOn.empty()) {
        // A cell all of the block's colour, however it is made: as seen, the background.
        seen.Background = look.Foreground;
        seen.Foreground = Anything;
        return seen;
    }
    seen.Glyph = static_cast<unsigned char>(plain.Ascii);
    const std::string& map = can.LineDrawingMap;
    if (plain.LineDrawing != 0 && !can.LineDrawingOn.empty())
        for (std::size_t at = 0; at + 1 < map.size(); at += 2)
            if (map[at] == plain.LineDrawing) {
                seen.Glyph = LineDrawingShown(map[at + 1]);
                break;
            }
    return seen;
}

struct TerminalCase {
    const char* Type;
    bool Unicode;
};

void PrintTo(const TerminalCase& terminal, std::ostream* out) {
    *out << terminal.Type << (terminal.Unicode ? " in UTF-8" : " in C");
}

class ScreenWriterOnTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

// Random frames one after another, each read back from the terminal cell by cell against what
// the screen model says must show there, on a terminal of the screen's size and on a larger one
// whose cells past the screen must stay the terminal's own blanks.
TEST_P(ScreenWriterOnTerminalTest, EveryFrameLeavesTheTerminalShowingTheScreenModel) {
    const TerminalCase terminalCase = GetParam();
    const TerminalDescription can = AbilitiesOf(terminalCase.Type);
    ASSERT_TRUE(ColoursOf(can) == 0 || HasOwnColours(can)) << "the colours expected assume op";
    for (auto [height, width] : {std::pair{ScreenRows, ScreenColumns}, std::pair{30, 100}}) {
        ScreenWriter writer(can, terminalCase.Unicode, height, width);
        Vterm terminal(height, width, terminalCase.Unicode);
        std::mt19937 random(11);
        ScreenModel screen;
        for (int frame = 0; frame < 150; ++frame) {
            Change(screen, random);
            const std::string bytes = writer.Frame(screen);
            ASSERT_EQ(bytes.find("$<"), std::string::npos) << "padding sent, frame " << frame;
            terminal.Write(bytes);
            for (int row = 1; row <= height; ++row)
                for (int column = 1; column <= width; ++column) {
                    const bool onScreen = row <= ScreenRows && column <= ScreenColumns;
                    // A terminal that would scroll for its bottom-right cell never gets it.
                    if (onScreen && row == height && column == width && can.AutoMargins &&
                        !can.LateWrap)
                        continue;
                    const Cell cell = onScreen ? screen.At(column, row) : Cell{};
                    const Vterm::Seen want =
                        onScreen ? Expected(cell, can, terminalCase.Unicode) : Vterm::Seen{};
                    // libvterm keeps no colours for the second cell of a two-cell character:
                    // that it is one is all there is to see.
                    if (cell.Char == SecondHalf && terminalCase.Unicode) {
                        ASSERT_EQ(terminal.Looked(column, row).Glyph, want.Glyph)
                            << height << "x" << width << " frame " << frame << " at " << column
                            << "," << row;
                        continue;
                    }
                    ASSERT_EQ(terminal.Looked(column, row), want)
                        << height << "x" << width << " frame " << frame << " at " << column << ","
                        << row << " character " << static_cast<unsigned>(cell.Char) << " attribute "
                        << int{cell.Attr};
                }
            ASSERT_EQ(terminal.Cursor(), (std::pair{screen.CursorColumn, screen.CursorRow}))
                << height << "x" << width << " frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenWriterOnTerminalTest, ::testing::ValuesIn([] {
                             std::vector<TerminalCase> cases;
                             for (const char* type : {"xterm", "xterm-256color", "tmux-256color",
                                                      "screen", "rxvt-unicode-256color",
                                                      "st-256color", "vt100", "vt220", "linux"})
                                 for (bool unicode : {true, false})
                                     cases.push_back({type, unicode});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<TerminalCase>& test) {
                             std::string name = test.param.Type;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + (test.param.Unicode ? "_Utf8" : "_C");
                         });

// Outside UTF-8 (line drawing, reverse-video blocks, 8 colours with bold) the frames one after
// another show what one frame of the last screen alone shows.
TEST(ScreenWriterTest, FramesOneAfterAnotherShowWhatTheLastScreenDrawnAloneShows) {
    for (const char* type : {"xterm", "xterm-256color", "vt100", "linux"}) {
        const TerminalDescription can = AbilitiesOf(type);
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

// A two-cell character typed into a field costs its bytes alone: the terminal moves the cursor
// two cells on, as the screen model does. In the C locale it is '?' and a blank.
TEST(ScreenWriterTest, ATypedTwoCellCharacterCostsItsBytesAndTheCursorKeepsUp) {
    for (bool unicode : {true, false}) {
        ScreenWriter writer(AbilitiesOf("xterm-256color"), unicode, ScreenRows, ScreenColumns);
        Vterm terminal(ScreenRows, ScreenColumns, unicode);
        ScreenModel screen;
        screen.CurrentAttribute = MakeAttribute(Yellow, Blue);
        screen.GoToXY(30, 10);
        screen.WriteText("...............");
        screen.GoToXY(30, 10);
        terminal.Write(writer.Frame(screen));
        std::string typed;
        for (char32_t c : std::u32string(U"東京x")) {
            screen.WriteCharacters(std::u32string(1, c));
            typed += writer.Frame(screen);
        }
        EXPECT_EQ(typed, unicode ? "東京x" : "? ? x") << (unicode ? "UTF-8" : "C");
        terminal.Write(typed);
        EXPECT_EQ(terminal.Cursor(), (std::pair{35, 10}));
        EXPECT_EQ(terminal.At(36, 10).Glyph, U'.');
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
            screen.Cells[9][screen.CursorColumn - 1] = Cp(static_cast<std::uint8_t>(c), field);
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

// Blanks in one colour, as a banner over the form has them: erased (ech in a row, el to its end)
// where the terminal erases in the current colour, and written as blanks where it erases to its
// own colours.
TEST(ScreenWriterTest, BlanksAreErasedWhereTheTerminalErasesInColour) {
    struct Case {
        const char* Type;
        bool Erases;
    };
    for (Case terminal :
         {Case{"xterm-256color", true}, Case{"linux", true}, Case{"st-256color", true},
          Case{"tmux-256color", false}, Case{"screen", false}}) {
        const TerminalDescription can = AbilitiesOf(terminal.Type);
        ScreenWriter writer(can, true, ScreenRows, ScreenColumns);
        ScreenModel screen;
        writer.Frame(screen);
        for (int row = 8; row <= 12; ++row)
            for (int column = 20; column <= 59; ++column)
                screen.Cells[row - 1][column - 1] = {' ', MakeAttribute(White, Blue)};
        for (int column = 30; column <= ScreenColumns; ++column)
            screen.Cells[19][column - 1] = {' ', MakeAttribute(White, Red)};
        const std::string bytes = writer.Frame(screen);
        const bool blanksWritten = bytes.find("        ") != std::string::npos;
        EXPECT_EQ(blanksWritten, !terminal.Erases) << terminal.Type;
        if (terminal.Erases) {
            EXPECT_LT(bytes.size(), 120u) << terminal.Type;
            EXPECT_NE(bytes.find(can.EraseLine), std::string::npos) << terminal.Type;
        }
    }
}

// terminfo's rep takes its character as one byte (%c), and a terminal may repeat only what it
// took as one: tmux, which many run with TERM=xterm-256color, repeats no UTF-8 character, and its
// form's rules came out as a corner and a blank row. Over random frames, every repeat in the bytes
// follows a glyph of one byte (in UTF-8, ASCII); a run of line drawing in UTF-8 is written out.
TEST(ScreenWriterTest, TheRepeatFollowsOnlyAGlyphOfOneByte) {
    for (const char* type : {"xterm-256color", "xterm", "xterm-direct", "alacritty"}) {
        const TerminalDescription can = AbilitiesOf(type);
        ASSERT_EQ(FilledIn(can.Repeat, 'x', 3), "x\x1b[2b") << type;
        for (bool unicode : {true, false}) {
            SCOPED_TRACE(std::string(type) + (unicode ? " in UTF-8" : " in C"));
            ScreenWriter writer(can, unicode, ScreenRows, ScreenColumns);
            std::mt19937 random(71);
            ScreenModel screen;
            int repeats = 0;
            for (int frame = 0; frame < 200; ++frame) {
                Change(screen, random);
                const std::string bytes = writer.Frame(screen);
                for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
                     at = bytes.find("\x1b[", at + 1)) {
                    std::size_t end = at + 2;
                    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
                    if (end == at + 2 || end == bytes.size() || bytes[end] != 'b') continue;
                    ++repeats;
                    ASSERT_GT(at, 0u) << "frame " << frame;
                    const auto before = static_cast<unsigned char>(bytes[at - 1]);
                    // Outside UTF-8 every glyph is one byte; in UTF-8 the byte before is ASCII.
                    if (unicode) {
                        EXPECT_TRUE(before >= 0x20 && before < 0x7F)
                            << "frame " << frame << ": a repeat after byte " << int{before};
                    }
                }
            }
            EXPECT_GT(repeats, 0) << "the frames have runs that a repeat is worth on";
        }
    }
    // The form's rule, 71 lines: written as its glyphs in UTF-8, repeated in the line-drawing set.
    const TerminalDescription can = AbilitiesOf("xterm-256color");
    for (bool unicode : {true, false}) {
        ScreenWriter writer(can, unicode, ScreenRows, ScreenColumns);
        ScreenModel screen;
        writer.Frame(screen);
        for (int column = 5; column <= 75; ++column)
            screen.Cells[3][column - 1] = Cp(0xC4, MakeAttribute(White, Blue));
        const std::string bytes = writer.Frame(screen);
        Vterm terminal(ScreenRows, ScreenColumns, unicode);
        ScreenWriter fresh(can, unicode, ScreenRows, ScreenColumns);
        terminal.Write(fresh.Frame(ScreenModel{}) + bytes);
        EXPECT_EQ(bytes.find("\x1b[70b") != std::string::npos, !unicode)
            << (unicode ? "UTF-8" : "C");
        for (int column = 5; column <= 75; ++column)
            EXPECT_EQ(terminal.At(column, 4).Glyph, U'\u2500') << column;
    }
}

// On a terminal without colours (vt100, vt220) a blank is the terminal's own blank, whatever its
// attribute says (bold, which stands in for bright white, does not show on it): a screen of
// blanks and a bar, as a banner over the form is, is a clear and the bar, and blanks in a row are
// erased, never written cell by cell.
TEST(ScreenWriterTest, OnATerminalWithoutColoursBlanksAreClearedOrErased) {
    for (const char* type : {"vt100", "vt220"}) {
        for (bool unicode : {true, false}) {
            SCOPED_TRACE(std::string(type) + (unicode ? " in UTF-8" : " in C"));
            const TerminalDescription can = AbilitiesOf(type);
            ASSERT_EQ(ColoursOf(can), 0);
            ScreenWriter writer(can, unicode, ScreenRows, ScreenColumns);
            ScreenModel screen;
            screen.SetTextColour(White);
            screen.SetBackground(Blue);
            screen.ClearScreen();
            for (int row = 1; row <= 23; ++row) {
                screen.GoToXY(1, row);
                screen.WriteText(std::string(ScreenColumns, 'x'));
            }
            writer.Frame(screen);
            ScreenModel banner;
            banner.SetTextColour(White);
            banner.SetBackground(Blue);
            banner.ClearScreen();
            const std::string bar = "Enter the Code that You would Like to Locate";
            banner.GoToXY(19, 9);
            banner.SetTextColour(Black);
            banner.SetBackground(Cyan);
            banner.WriteText(bar);
            const std::string bytes = writer.Frame(banner);
            EXPECT_EQ(bytes.find(std::string(8, ' ')), std::string::npos) << "blanks written";
            EXPECT_LT(bytes.size(), bar.size() + 40);
            Vterm terminal(ScreenRows, ScreenColumns, unicode);
            ScreenWriter fresh(can, unicode, ScreenRows, ScreenColumns);
            terminal.Write(fresh.Frame(screen) + bytes);
            for (int row = 1; row <= ScreenRows; ++row)
                for (int column = 1; column <= ScreenColumns; ++column) {
                    const bool onBar = row == 9 && column >= 19 && column < 19 + int(bar.size());
                    const char32_t want =
                        onBar ? static_cast<unsigned char>(bar[column - 19]) : U' ';
                    ASSERT_EQ(terminal.At(column, row).Glyph, want) << column << "," << row;
                }
            // Half a row blanked, in the middle of others: an erase to the row's end.
            ScreenModel half = screen;
            half.GoToXY(41, 5);
            half.WriteText(std::string(40, ' '));
            writer.Frame(screen);
            const std::string step = writer.Frame(half);
            EXPECT_EQ(step.find(std::string(8, ' ')), std::string::npos) << "blanks written";
            EXPECT_NE(step.find(can.EraseLine), std::string::npos);
            EXPECT_LT(step.size(), 20u);
        }
    }
}

// A banner over a full form leaves little of it standing: it costs what the banner takes drawn on
// a cleared screen, not an erase for each row of the form; a step that changes little is still
// drawn where it changes.
TEST(ScreenWriterTest, AScreenAllNewIsDrawnOnAClearedScreen) {
    const TerminalDescription can = AbilitiesOf("xterm-256color");
    ScreenWriter writer(can, true, ScreenRows, ScreenColumns);
    ScreenModel screen;
    for (auto& line : screen.Cells)
        for (std::size_t at = 0; at < line.size(); ++at)
            line[at] = {static_cast<std::uint8_t>(at % 3 ? 'x' : ' '), MakeAttribute(White, Blue)};
    writer.Frame(screen);
    for (auto& line : screen.Cells) line.fill({' ', MakeAttribute(White, Blue)});
    const std::string bar = " Enter the Code that You would Like to Locate";
    for (std::size_t at = 0; at < bar.size(); ++at)
        screen.Cells[8][18 + at] =
            Cp(static_cast<std::uint8_t>(bar[at]), MakeAttribute(Black, Cyan));
    const std::string banner = writer.Frame(screen);
    EXPECT_EQ(banner.find(can.ClearScreen), 0u);
    EXPECT_EQ(writer.LastFrame().Clears, 1);
    EXPECT_LT(banner.size(), bar.size() + 40);
    screen.Cells[11][34] = {'A', MakeAttribute(White, Blue)};
    EXPECT_EQ(writer.Frame(screen).find(can.ClearScreen), std::string::npos);
}

// Outside UTF-8 the line-drawing set is switched on where a run of line drawing begins and off
// where a character that needs the other set comes: a box with capitals and blanks inside it takes
// one switch in and none out.
TEST(ScreenWriterTest, LineDrawingIsSwitchedOnlyWhereItsRunBeginsAndEnds) {
    for (const char* type : {"xterm", "vt100", "tmux-256color", "linux"}) {
        const TerminalDescription can = AbilitiesOf(type);
        ScreenWriter writer(can, false, ScreenRows, ScreenColumns);
        ScreenModel screen;
        writer.Frame(screen);
        const std::uint8_t look = MakeAttribute(White, Blue);
        const std::string inside = " LABEL 12 PAGE 3 OF 4 ";
        const int right = 10 + static_cast<int>(inside.size()) + 1;
        auto box = [&](int row, int column, int glyph) {
            screen.Cells[row - 1][column - 1] = Cp(static_cast<std::uint8_t>(glyph), look);
        };
        for (int column = 10; column <= right; ++column) {
            const bool side = column == 10 || column == right;
            box(5, column, side ? (column == 10 ? 0xDA : 0xBF) : 0xC4);
            box(7, column, side ? (column == 10 ? 0xC0 : 0xD9) : 0xC4);
            box(6, column, side ? 0xB3 : static_cast<unsigned char>(inside[column - 11]));
        }
        const std::string bytes = writer.Frame(screen);
        auto count = [&](const std::string& part) {
            int found = 0;
            for (auto at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1))
                ++found;
            return found;
        };
        EXPECT_EQ(count(can.LineDrawingOn), 1) << type;
        EXPECT_EQ(count(can.LineDrawingOff), 0) << type;
    }
}

// Some terminals draw the arrows and the block of terminfo's line-drawing set (+ , - . 0) in
// it whatever their description's acsc says (tmux under TERM=xterm-256color showed the banner's
// dash as an arrow): they are written with the set off, though the letters beside them are not.
TEST(ScreenWriterTest, TheLineDrawingSetsArrowsAreWrittenOutsideIt) {
    for (const char* type : {"xterm-256color", "tmux-256color", "vt100"}) {
        const TerminalDescription can = AbilitiesOf(type);
        ScreenWriter writer(can, false, ScreenRows, ScreenColumns);
        ScreenModel screen;
        writer.Frame(screen);
        const std::uint8_t look = MakeAttribute(White, Blue);
        const std::string inside = "A-1 +2.0,B";
        for (int column = 10; column <= 21; ++column)
            screen.Cells[4][column - 1] = Cp(column == 10 || column == 21 ? 0xB3 : 0xC4, look);
        for (std::size_t at = 0; at < inside.size(); ++at)
            screen.Cells[4][10 + at] = Cp(static_cast<std::uint8_t>(inside[at]), look);
        const std::string bytes = writer.Frame(screen);
        bool on = false;
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes.compare(at, can.LineDrawingOn.size(), can.LineDrawingOn) == 0) {
                on = true;
                at += can.LineDrawingOn.size();
            } else if (bytes.compare(at, can.LineDrawingOff.size(), can.LineDrawingOff) == 0) {
                on = false;
                at += can.LineDrawingOff.size();
            } else if (bytes[at] == '\x1b') {
                // Another escape sequence (a move, a colour): up to its final byte.
                at += 2;
                while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
                ++at;
            } else {
                EXPECT_FALSE(on && std::string_view("+,-.0").find(bytes[at]) != std::string::npos)
                    << type << ": '" << bytes[at] << "' in the line-drawing set";
                ++at;
            }
        }
    }
}

// Outside UTF-8 a block is a blank in the block's colour: on a terminal with the colours for it,
// letters between blocks change colours alone, with no reset of every attribute.
TEST(ScreenWriterTest, BlocksBetweenLettersNeedNoReset) {
    const TerminalDescription can = AbilitiesOf("xterm-256color");
    ScreenWriter writer(can, false, ScreenRows, ScreenColumns);
    ScreenModel screen;
    writer.Frame(screen);
    for (int column = 1; column <= 30; ++column)
        screen.Cells[9][column - 1] =
            Cp(static_cast<std::uint8_t>(column % 2 ? 0xDB : 'a'), MakeAttribute(Yellow, Blue));
    const std::string bytes = writer.Frame(screen);
    EXPECT_EQ(bytes.find(can.AttributesOff), std::string::npos);
    EXPECT_EQ(bytes.find(can.ReverseOn), std::string::npos);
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

// The frame's count says which commands a change took, on each terminal of the table: a row's end
// blanked is an erase where the terminal erases in colour and blanks written where it does not; a
// run of one letter a repeat where the terminal has rep; a typed letter its glyph alone; the same
// screen again nothing at all.
TEST(ScreenWriterTest, TheFrameCountSaysWhichCommandsAChangeTook) {
    struct Case {
        const char* Type;
        bool ErasesInColour;
        bool Repeats;
    };
    const Case cases[] = {
        {"xterm-256color", true, true},  {"xterm", true, true},
        {"alacritty", true, true},       {"linux", true, false},
        {"st-256color", true, false},    {"rxvt-unicode-256color", true, false},
        {"tmux-256color", false, false}, {"screen", false, false},
        {"vt100", false, false},
    };
    constexpr int AllCells = ScreenRows * ScreenColumns;
    const std::uint8_t look = MakeAttribute(White, Blue);
    for (const Case& terminal : cases) {
        for (bool unicode : {true, false}) {
            SCOPED_TRACE(std::string(terminal.Type) + (unicode ? " in UTF-8" : " in C"));
            const TerminalDescription can = AbilitiesOf(terminal.Type);
            const bool colours = ColoursOf(can) > 0;
            ScreenWriter writer(can, unicode, ScreenRows, ScreenColumns);
            ScreenModel screen;
            for (auto& line : screen.Cells)
                for (std::size_t at = 0; at < line.size(); ++at)
                    line[at] = Cp(static_cast<std::uint8_t>('a' + at % 26), look);
            screen.GoToXY(41, 5);
            writer.Frame(screen);
            EXPECT_EQ(writer.LastFrame().Clears, 1);
            EXPECT_EQ(writer.LastFrame().CellsWritten + writer.LastFrame().CellsRepeated +
                          writer.LastFrame().CellsSkipped,
                      AllCells);

            writer.Frame(screen);
            EXPECT_EQ(writer.LastFrame(), (FrameCount{.CellsSkipped = AllCells}));

            // Half a row blanked in the form's colours: without colours those are the terminal's
            // own, which every terminal erases to.
            for (int column = 41; column <= ScreenColumns; ++column)
                screen.Cells[4][column - 1] = Cp(' ', look);
            writer.Frame(screen);
            const FrameCount blanked = writer.LastFrame();
            const bool erases = terminal.ErasesInColour || !colours;
            EXPECT_EQ(blanked.LineErases, erases ? 1 : 0);
            EXPECT_EQ(blanked.CellsErased, erases ? 40 : 0);
            EXPECT_EQ(blanked.CellsWritten + blanked.CellsRepeated, erases ? 0 : 40);
            EXPECT_EQ(blanked.CellsSkipped, AllCells - 40);
            EXPECT_EQ(blanked.Clears + blanked.BelowErases + blanked.CharErases, 0);
            // The cursor stood where the blanks begin; written out, they leave it past the edge.
            EXPECT_EQ(blanked.Moves, erases ? 0 : 1);

            // A run of one letter.
            for (int column = 11; column <= 40; ++column)
                screen.Cells[9][column - 1] = Cp('x', look);
            writer.Frame(screen);
            const FrameCount run = writer.LastFrame();
            EXPECT_EQ(run.Repeats, terminal.Repeats ? 1 : 0);
            EXPECT_EQ(run.CellsRepeated, terminal.Repeats ? 29 : 0);
            // The run's letters that stood there already are not written again.
            EXPECT_EQ(run.CellsWritten + run.CellsRepeated + run.CellsSkipped, AllCells);
            EXPECT_EQ(run.CellsErased + run.PenChanges, 0);

            // A letter typed where the cursor stands.
            screen.Cells[4][40] = Cp('Q', look);
            screen.GoToXY(42, 5);
            EXPECT_EQ(writer.Frame(screen), "Q");
            EXPECT_EQ(writer.LastFrame(),
                      (FrameCount{.CellsSkipped = AllCells - 1, .CellsWritten = 1}));
        }
    }
}

// Over random frames on every terminal of the table, the count covers each cell of the screen
// once, and says the commands the bytes hold.
TEST(ScreenWriterTest, TheFrameCountAgreesWithTheBytes) {
    for (const LiteralTerminal& literal : LiteralTerminals) {
        SCOPED_TRACE(literal.Type);
        const TerminalDescription can = DescriptionFromInfocmp(literal.Source);
        ScreenWriter writer(can, false, ScreenRows, ScreenColumns);
        std::mt19937 random(29);
        ScreenModel screen;
        int erases = 0, repeats = 0;
        for (int frame = 0; frame < 120; ++frame) {
            Change(screen, random);
            const std::string bytes = writer.Frame(screen);
            const FrameCount& count = writer.LastFrame();
            ASSERT_EQ(
                count.CellsSkipped + count.CellsWritten + count.CellsErased + count.CellsRepeated,
                ScreenRows * ScreenColumns)
                << "frame " << frame;
            auto holds = [&](const std::string& part) {
                return !part.empty() && bytes.find(part) != std::string::npos;
            };
            EXPECT_TRUE(count.Clears == 0 || holds(can.ClearScreen)) << "frame " << frame;
            EXPECT_TRUE(count.LineErases == 0 || holds(can.EraseLine)) << "frame " << frame;
            EXPECT_TRUE(count.BelowErases == 0 || holds(can.EraseBelow)) << "frame " << frame;
            EXPECT_TRUE(count.Repeats == 0 || !can.Repeat.empty()) << "frame " << frame;
            EXPECT_EQ(count.CellsRepeated > 0, count.Repeats > 0) << "frame " << frame;
            EXPECT_EQ(count.CellsErased > 0,
                      count.LineErases + count.CharErases + count.BelowErases > 0)
                << "frame " << frame;
            EXPECT_TRUE(!bytes.empty() || count.CellsSkipped == ScreenRows * ScreenColumns)
                << "frame " << frame;
            erases += count.LineErases + count.CharErases + count.BelowErases;
            repeats += count.Repeats;
        }
        EXPECT_TRUE(!can.ErasesInColour || erases > 0) << "the frames have blanks to erase";
        EXPECT_TRUE(can.Repeat.empty() || repeats > 0) << "the frames have runs to repeat";
    }
}

}  // namespace
}  // namespace labeldesk
