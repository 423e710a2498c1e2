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
#include "terminal/terminal_description.h"

namespace labeldesk {

// The colours the writer draws in: the description's, or none where it cannot set both the
// foreground and the background.
int ColoursOf(const TerminalDescription& terminal);
// The terminal's own colours can be asked for again (op or oc).
bool HasOwnColours(const TerminalDescription& terminal);

// What one frame took, so that a test can say which commands a change used without replaying
// its bytes. The cells are the terminal's within the program's screen, each counted once: by the
// way it came to show what it must, or as skipped where nothing was sent for it.
struct FrameCount {
    int CellsSkipped = 0;   // showing what they must already (after the frame's clear, if any),
                            // or the bottom-right corner of a terminal that scrolls for it
    int CellsWritten = 0;   // written as their glyphs
    int CellsErased = 0;    // made by an erase (el, ech, ed), not written
    int CellsRepeated = 0;  // made by rep after the glyph written once, not written
    int Clears = 0;         // clear
    int LineErases = 0;     // el
    int CharErases = 0;     // ech
    int BelowErases = 0;    // ed
    int Repeats = 0;        // rep
    int Moves = 0;          // cursor moves sent (cup, hpa, vpa, cuf, cr, cub1, cells written again)
    int PenChanges = 0;     // changes of colours and modes sent
    friend bool operator==(const FrameCount&, const FrameCount&) = default;
};

class ScreenWriter {
  public:
    // `unicode`: the terminal takes UTF-8, so every character is shown as itself; otherwise the
    // frame and blocks come from the terminal's line-drawing set, a character the locale's
    // encoding has is written in it (wcrtomb), the code page's other glyphs are ASCII and any
    // other character is '?'. `height` and `width` are the terminal's size.
    ScreenWriter(TerminalDescription terminal, bool unicode, int height, int width);

    // The bytes that bring the terminal from the last frame to `screen`, the cursor at the
    // screen's cursor. The first frame, and the first after Forget, clears the terminal first.
    std::string Frame(const ScreenModel& screen);
    // The terminal's screen is no longer known (a resize, something else written): the next
    // frame draws everything.
    void Forget(int height, int width);
    // What the last frame took.
    const FrameCount& LastFrame() const { return Count; }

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
    // The look the frame's clear gives: the screen's commonest blank that an erase makes (any,
    // where the terminal clears in colour; else one in the terminal's own colours) where the
    // program's screen is all of the terminal's, so that those cells then need nothing more.
    Pen ClearLook(const ScreenModel& screen, int height, int width) const;
    // Clears the terminal to `clearLook` from whatever state it was in.
    void ClearTerminal(std::string& out, const Pen& clearLook);
    // Brings one row of the terminal, the first `width` cells of it, to the screen's.
    void DrawRow(std::string& out, const ScreenModel& screen, int row, int width);
    // Writes the glyph for `want` at `column` of `row`; the column after the cells it takes.
    int WriteGlyph(std::string& out, int row, int column, const Shown& want);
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

    TerminalDescription Can;
    int Colours;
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
    FrameCount Count;
    // The row after which the frame being drawn erased every row (ed); INT_MAX while it has not.
    int ErasedBelow = 0;
};

}  // namespace labeldesk
