// From the screen model to the bytes that bring the terminal's screen to it: only the cells that
// changed since the last frame, the cheapest cursor moves the terminal offers, and the colours
// and modes set only where they change. The terminal keeps its colours between frames, so text
// typed into a field costs its glyph and nothing more.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "console/screen_model.h"
#include "console/terminal_colours.h"
#include "terminal/terminfo.h"

namespace labeldesk {

// What the terminal can do, read from its terminfo description: each string is empty where the
// terminal lacks it. The parametrised ones are terminfo's own strings, filled in when used.
struct TerminalAbilities {
    std::string MoveCursor;        // cup (row, column), required
    std::string MoveToColumn;      // hpa (column)
    std::string MoveToRow;         // vpa (row)
    std::string MoveRight;         // cuf (count)
    std::string MoveRightOne;      // cuf1
    std::string MoveLeftOne;       // cub1
    std::string ReturnToStart;     // cr
    std::string ClearScreen;       // clear
    std::string AttributesOff;     // sgr0
    std::string BoldOn;            // bold
    std::string BlinkOn;           // blink
    std::string ReverseOn;         // rev
    std::string Foreground;        // setaf (colour)
    std::string Background;        // setab (colour)
    std::string LineDrawingOn;     // smacs
    std::string LineDrawingOff;    // rmacs
    std::string LineDrawingMap;    // acsc: pairs of (VT100 glyph, the terminal's character)
    std::string LineDrawingStart;  // enacs: makes smacs select the line-drawing set
    std::string EraseLine;         // el: from the cursor to the end of the line
    std::string EraseChars;        // ech (count): from the cursor on, the cursor staying
    std::string EraseBelow;        // ed: from the cursor to the end of the screen
    std::string Repeat;            // rep (character, count)
    bool ErasesInColour = false;   // bce: an erased cell takes the current background
    bool AutoMargins = false;      // am: writing the last column moves the cursor on
    bool LateWrap = false;         // xenl: ...only at the next character
    int Colours = 0;               // colors
    bool DefaultColours = false;   // op: the terminal's own colours can be asked for again
};

// The abilities of the terminal described by the terminfo entry set up last (setupterm).
TerminalAbilities AbilitiesFromTerminfo();

class ScreenWriter {
  public:
    // `unicode`: the terminal takes UTF-8, so every character is shown as itself; otherwise the
    // frame and blocks come from the terminal's line-drawing set, a character the locale's
    // encoding has is written in it (wcrtomb), the code page's other glyphs are ASCII and any
    // other character is '?'. `height` and `width` are the terminal's size.
    ScreenWriter(TerminalAbilities abilities, bool unicode, int height, int width);

    // The bytes that bring the terminal from the last frame to `screen`, the cursor at the
    // screen's cursor. The first frame, and the first after Forget, clears the terminal first.
    std::string Frame(const ScreenModel& screen);
    // The terminal's screen is no longer known (a resize, something else written): the next
    // frame draws everything.
    void Forget(int height, int width);

    // The terminal's colours and modes as the writer last set them.
    struct Pen {
        int Foreground = TerminalDefaultColour;
        int Background = TerminalDefaultColour;
        bool Bold = false;
        bool Blink = false;
        bool Reverse = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };

  private:
    // How one character is written: its bytes, from the line-drawing set or not, in reverse
    // video or not, and the cells the terminal gives them.
    struct Glyph {
        std::array<char, 8> Bytes{};
        std::uint8_t Size = 0;
        std::uint8_t Cells = 1;
        bool LineDrawing = false;
        // Shown alike in the line-drawing set and out of it.
        bool Neutral = false;
        bool Reverse = false;
        std::string_view Text() const { return {Bytes.data(), Size}; }
    };
    // What one cell of the terminal shows.
    struct Shown {
        char32_t Char = U' ';
        Pen Look;
        bool Known = false;
    };
    // How the terminal is given a character of the screen model.
    const Glyph& GlyphOf(char32_t character) const;
    // Text that reads alike in the line-drawing set and out of it.
    bool Neutral(std::string_view text) const;
    // Frame's work, from the terminal's screen as this writer knows it.
    std::string DrawFrame(const ScreenModel& screen);
    bool SameOnScreen(const Shown& a, const Shown& b) const;
    Shown ShownFor(const Cell& cell) const;
    // A blank the terminal can make by erasing, with the pen set to its look.
    bool Erasable(const Shown& shown) const;
    void MoveTo(std::string& out, int row, int column);
    void SetPen(std::string& out, const Pen& pen);
    void SetLineDrawing(std::string& out, bool on);
    // Brings the line-drawing set to what `glyph` needs; a glyph alike in both sets needs none.
    void SetGlyphSet(std::string& out, const Glyph& glyph);
    bool WritableNow(const Glyph& glyph) const;
    // Draws the cells from `column` of `row` on that show as `want` does, where erasing or
    // repeating them is cheaper than writing them; the first column not drawn, or `column` when
    // nothing was.
    int EraseRun(std::string& out, const ScreenModel& screen, int row, int column,
                 const Shown& want);
    int RepeatRun(std::string& out, const ScreenModel& screen, int row, int column,
                  const Shown& want);
    // The last column of the run from `column` on that shows as `want`, and the last of those
    // the terminal does not show yet.
    std::pair<int, int> RunOf(const ScreenModel& screen, int row, int column,
                              const Shown& want) const;
    // The cursor moves, erases and repeats, filled in once for each place and count and then kept.
    enum class Move : std::uint8_t { Right, ToColumn, ToRow, ToCell, Erase, RepeatLast };
    const std::string& FilledMove(Move move, int first, int second = 0);

    TerminalAbilities Can;
    bool Unicode;
    int Rows;
    int Columns;
    // Each byte of the code page and each attribute as this terminal shows them.
    std::array<Glyph, 256> Glyphs{};
    // Every other character met so far; the code page's glyphs are found in Glyphs by their
    // bytes (Cp437ByteOfGlyph).
    mutable std::unordered_map<char32_t, Glyph> OtherGlyphs;
    std::array<Pen, 256> Pens{};
    // setaf and setab filled in for each colour.
    std::array<std::string, 16> ForegroundOf;
    std::array<std::string, 16> BackgroundOf;
    std::array<std::array<Shown, ScreenColumns>, ScreenRows> Screen{};
    // The model the last frame was made from: a cell the same as there needs no second look.
    ScreenModel Drawn;
    bool DrawnValid = false;
    // Rows whose every cell the terminal is known to show.
    std::array<bool, ScreenRows> RowKnown{};
    // The cursor as the terminal has it; row 0 while it is not known.
    int CursorRow = 0;
    int CursorColumn = 0;
    Pen Current;
    bool PenKnown = false;
    bool LineDrawingOn = false;
    bool Cleared = false;
    // enacs has been sent since the terminal was last taken as unknown.
    bool LineDrawingStarted = false;
    std::unordered_map<std::uint32_t, std::string> Moves;
};

}  // namespace labeldesk
