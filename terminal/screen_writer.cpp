#include "terminal/screen_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

#include "console/cp437.h"
#include "console/text_encoding.h"
#include "console/utf8.h"

namespace labeldesk {

namespace {

constexpr int Blank = TerminalDefaultColour;

// The character in the locale's encoding; nothing where the encoding lacks it.
std::string InLocale(char32_t character) {
    std::array<char, MB_LEN_MAX> bytes{};
    std::mbstate_t state{};
    const std::size_t size = std::wcrtomb(bytes.data(), static_cast<wchar_t>(character), &state);
    if (size == static_cast<std::size_t>(-1) || size == 0 || size > 8) return {};
    return std::string(bytes.data(), size);
}

// Fewer glyphs than this on a screen and it may be cheaper drawn anew on a cleared screen than
// changed: the form has about 900, a banner about a hundred.
constexpr int FewGlyphs = 400;

}  // namespace

int ColoursOf(const TerminalDescription& terminal) {
    return terminal.Foreground.empty() || terminal.Background.empty()
               ? 0
               : std::max(0, terminal.Colours);
}

bool HasOwnColours(const TerminalDescription& terminal) {
    return !terminal.OwnColours.empty() || !terminal.OwnColourSets.empty();
}

bool ScreenWriter::Neutral(std::string_view text) const {
    // The line-drawing sets terminals switch to (DEC's, or the PC's own font on a console) change
    // only the lower-case range and what acsc names; the rest reads alike in both, so it is
    // written in whichever set is on. But for the arrows and the block of terminfo's set (+ , -
    // . 0), which some draw there whatever their description's acsc says: tmux shows a '-' as an
    // arrow up, under TERM=xterm-256color too.
    const std::string& map = Can.LineDrawingMap;
    if (Can.LineDrawingOn.empty() || text.size() != 1 || text[0] < ' ' || text[0] >= '_' ||
        std::string_view("+,-.0").find(text[0]) != std::string_view::npos)
        return false;
    for (std::size_t at = 1; at < map.size(); at += 2)
        if (map[at] == text[0]) return false;
    return true;
}

const ScreenWriter::Glyph& ScreenWriter::GlyphOf(char32_t character) const {
    if (character < 0x7F) return Glyphs[character];
    if (character == SecondHalf) return Glyphs[' '];
    if (const std::uint8_t byte = Cp437ByteOfGlyph(character); byte != 0) return Glyphs[byte];
    auto [kept, added] = OtherGlyphs.try_emplace(character);
    Glyph& glyph = kept->second;
    if (added) {
        const std::string text = Unicode ? Utf8Of(character) : InLocale(character);
        const bool itself = !text.empty();
        for (char byte : itself ? std::string_view(text) : std::string_view("?"))
            if (glyph.Size < glyph.Bytes.size()) glyph.Bytes[glyph.Size++] = byte;
        glyph.Cells = static_cast<std::uint8_t>(itself ? std::max(1, CellWidth(character)) : 1);
        glyph.Neutral = !Unicode && Neutral(text);
    }
    return glyph;
}

ScreenWriter::ScreenWriter(TerminalDescription terminal, bool unicode, int height, int width)
    : Can(std::move(terminal)),
      Colours(ColoursOf(Can)),
      Unicode(unicode),
      Rows(height),
      Columns(width) {
    // The VT100 line-drawing glyph to the terminal's character.
    std::array<char, 128> lineDrawing{};
    const std::string& map = Can.LineDrawingMap;
    if (!Can.LineDrawingOn.empty())
        for (std::size_t at = 0; at + 1 < map.size(); at += 2) {
            const auto glyph = static_cast<unsigned char>(map[at]);
            if (glyph < lineDrawing.size()) lineDrawing[glyph] = map[at + 1];
        }
    for (int byte = 0; byte < 256; ++byte) {
        Glyph& glyph = Glyphs[static_cast<std::size_t>(byte)];
        std::string text;
        if (Unicode) {
            text = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
        } else {
            const PlainGlyph plain = PlainGlyphOf(static_cast<std::uint8_t>(byte));
            const auto drawing = static_cast<unsigned char>(plain.LineDrawing);
            glyph.LineDrawing =
                drawing != 0 && drawing < lineDrawing.size() && lineDrawing[drawing];
            glyph.Reverse = plain.Reverse && !Can.ReverseOn.empty();
            text = std::string(1, glyph.LineDrawing ? lineDrawing[drawing] : plain.Ascii);
            // A letter the locale's encoding has is itself, not its look-alike in ASCII.
            if (!glyph.LineDrawing && !glyph.Reverse && (byte < 0x20 || byte >= 0x7F) && byte != 0)
                if (std::string own = InLocale(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
                    !own.empty())
                    text = std::move(own);
            glyph.Neutral = !glyph.LineDrawing && Neutral(text);
        }
        glyph.Size = static_cast<std::uint8_t>(text.copy(glyph.Bytes.data(), glyph.Bytes.size()));

        const CellLook look = LookOf(static_cast<std::uint8_t>(byte), Colours);
        Pen& pen = Pens[static_cast<std::size_t>(byte)];
        pen = {look.Foreground, look.Background, look.Bold, look.Blink, false};
        // Without a way back to the terminal's own colours, they are light grey on black, as
        // on the PC.
        if (!HasOwnColours(Can) && Colours > 0) {
            if (pen.Foreground == Blank) pen.Foreground = 7;
            if (pen.Background == Blank) pen.Background = 0;
        }
    }
    for (int colour = 0; colour < 16; ++colour) {
        ForegroundOf[static_cast<std::size_t>(colour)] = FilledIn(Can.Foreground, colour);
        BackgroundOf[static_cast<std::size_t>(colour)] = FilledIn(Can.Background, colour);
    }
}

void ScreenWriter::Forget(int height, int width) {
    Rows = height;
    Columns = width;
    Cleared = false;
    DrawnValid = false;
    LineDrawingStarted = false;
    CursorRow = 0;
}

const std::string& ScreenWriter::FilledMove(Move move, int first, int second) {
    const auto key = (static_cast<std::uint32_t>(move) << 24) |
                     (static_cast<std::uint32_t>(first & 0xFFF) << 12) |
                     static_cast<std::uint32_t>(second & 0xFFF);
    auto [kept, added] = Moves.try_emplace(key);
    if (added) {
        switch (move) {
            case Move::Right:
                kept->second = FilledIn(Can.MoveRight, first);
                break;
            case Move::ToColumn:
                kept->second = FilledIn(Can.MoveToColumn, first);
                break;
            case Move::ToRow:
                kept->second = FilledIn(Can.MoveToRow, first);
                break;
            case Move::ToCell:
                kept->second = FilledIn(Can.MoveCursor, first, second);
                break;
            case Move::Erase:
                kept->second = FilledIn(Can.EraseChars, first);
                break;
            case Move::RepeatLast: {
                // rep writes its character, then has the terminal repeat it to `first` in all
                // (ECMA-48's REP): that second part follows the glyph written on its own.
                const std::string filled = FilledIn(Can.Repeat, 'x', first);
                if (filled.size() > 1 && filled[0] == 'x') kept->second = filled.substr(1);
                break;
            }
        }
    }
    return kept->second;
}

ScreenWriter::Shown ScreenWriter::ShownFor(const Cell& cell) const {
    Shown shown{cell.Char, Pens[cell.Attr], true};
    if (GlyphOf(cell.Char).Reverse) {
        // A block is a cell all of the glyph's colour. Where that colour can be a background, it
        // is one, in front of it too: the cell looks the same, and takes no change of attributes
        // and only the background's colour to reach from the text beside it and to leave.
        Pen& look = shown.Look;
        const int backgrounds = std::min(Colours, 16);
        if (look.Foreground >= 0 && look.Foreground < backgrounds && !look.Bold && !look.Blink &&
            !BackgroundOf[static_cast<std::size_t>(look.Foreground)].empty())
            look = Pen{look.Foreground, look.Foreground, false, false, false};
        else
            look.Reverse = true;
    }
    return shown;
}

bool ScreenWriter::Erasable(const Shown& shown) const {
    const Glyph& glyph = GlyphOf(shown.Char);
    if (glyph.Text() != " " || glyph.LineDrawing) return false;
    const Pen& look = shown.Look;
    // What an erase leaves besides the background differs from terminal to terminal: reverse
    // video and blinking are never left to it. Without bce it leaves the terminal's own colours,
    // which are what a terminal without colours shows everywhere; bold does not show on a blank.
    if (look.Reverse || look.Blink) return false;
    return Can.ErasesInColour ||
           (look.Foreground == TerminalDefaultColour && look.Background == TerminalDefaultColour);
}

bool ScreenWriter::SameOnScreen(const Shown& a, const Shown& b) const {
    if (!a.Known || !b.Known || !(a.Look == b.Look)) return false;
    // The same character is the same glyph: the runs of a row are mostly that.
    if (a.Char == b.Char) return true;
    // The second half of a two-cell character is shown by the first: no blank stands for it.
    if ((a.Char == SecondHalf) != (b.Char == SecondHalf)) return false;
    const Glyph& first = GlyphOf(a.Char);
    const Glyph& second = GlyphOf(b.Char);
    return first.LineDrawing == second.LineDrawing && first.Text() == second.Text();
}

void ScreenWriter::SetPen(std::string& out, const Pen& pen) {
    if (PenKnown && pen == Current) return;
    const std::size_t before = out.size();
    const bool reset = !PenKnown || (Current.Bold && !pen.Bold) || (Current.Blink && !pen.Blink) ||
                       (Current.Reverse && !pen.Reverse) ||
                       (pen.Foreground == Blank && Current.Foreground != Blank) ||
                       (pen.Background == Blank && Current.Background != Blank);
    if (reset) {
        out += Can.AttributesOff;
        Current = Pen{};
        PenKnown = true;
        // Most terminals' sgr0 leaves the line-drawing set too.
        if (!Can.LineDrawingOff.empty() &&
            Can.AttributesOff.find(Can.LineDrawingOff) != std::string::npos)
            LineDrawingOn = false;
    }
    if (pen.Bold && !Current.Bold) out += Can.BoldOn;
    if (pen.Blink && !Current.Blink) out += Can.BlinkOn;
    if (pen.Reverse && !Current.Reverse) out += Can.ReverseOn;
    auto colour = [](const std::array<std::string, 16>& set, int number) -> const std::string& {
        static const std::string none;
        return number >= 0 && number < 16 ? set[static_cast<std::size_t>(number)] : none;
    };
    if (pen.Foreground != Current.Foreground) out += colour(ForegroundOf, pen.Foreground);
    if (pen.Background != Current.Background) out += colour(BackgroundOf, pen.Background);
    Current = pen;
    if (out.size() != before) ++Count.PenChanges;
}

void ScreenWriter::SetLineDrawing(std::string& out, bool on) {
    if (on == LineDrawingOn) return;
    out += on ? Can.LineDrawingOn : Can.LineDrawingOff;
    LineDrawingOn = on;
}

bool ScreenWriter::WritableNow(const Glyph& glyph) const {
    return glyph.LineDrawing == LineDrawingOn || glyph.Neutral;
}

void ScreenWriter::SetGlyphSet(std::string& out, const Glyph& glyph) {
    if (!WritableNow(glyph)) SetLineDrawing(out, glyph.LineDrawing);
}

std::pair<int, int> ScreenWriter::RunOf(const ScreenModel& screen, int row, int column,
                                        const Shown& want) const {
    const int width = std::min(Columns, ScreenColumns);
    int last = column, lastChanged = column;
    for (int at = column + 1; at <= width; ++at) {
        if (!SameOnScreen(ShownFor(screen.At(at, row)), want)) break;
        last = at;
        if (!SameOnScreen(Screen[row - 1][at - 1], want)) lastChanged = at;
    }
    return {last, lastChanged};
}

int ScreenWriter::EraseRun(std::string& out, const ScreenModel& screen, int row, int column,
                           const Shown& want) {
    if (!Erasable(want)) return column;
    const auto [last, lastChanged] = RunOf(screen, row, column, want);
    const int count = lastChanged - column + 1;
    const int height = std::min(Rows, ScreenRows);
    // el and ed reach the terminal's edge: only where the program's screen reaches it too.
    const bool toEdge = last == Columns && Columns <= ScreenColumns;
    std::string erase;
    int erased = lastChanged;
    int* kind = nullptr;
    if (toEdge && !Can.EraseLine.empty() && static_cast<int>(Can.EraseLine.size()) < count) {
        erase = Can.EraseLine;
        erased = last;
        kind = &Count.LineErases;
        // The rows below all the same blank too: one erase to the end of the screen.
        if (!Can.EraseBelow.empty() && Rows <= ScreenRows && row < height) {
            bool below = true, changed = false;
            for (int under = row + 1; below && under <= height; ++under)
                for (int at = 1; below && at <= Columns; ++at) {
                    below = SameOnScreen(ShownFor(screen.At(at, under)), want);
                    changed = changed || !SameOnScreen(Screen[under - 1][at - 1], want);
                }
            if (below && changed) {
                erase = Can.EraseBelow;
                kind = &Count.BelowErases;
                for (int under = row + 1; under <= height; ++under)
                    for (int at = 1; at <= Columns; ++at) Screen[under - 1][at - 1] = want;
                Count.CellsErased += (height - row) * Columns;
                ErasedBelow = row;
            }
        }
    } else if (!Can.EraseChars.empty()) {
        // ech leaves the cursor where it was: it is worth it where it and the move on after it
        // cost less than the blanks.
        const std::string& chars = FilledMove(Move::Erase, count);
        const std::string& past = FilledMove(Move::Right, count);
        if (!chars.empty() && !past.empty() &&
            static_cast<int>(chars.size() + past.size()) < count) {
            erase = chars;
            kind = &Count.CharErases;
        }
    }
    if (erase.empty()) return column;
    MoveTo(out, row, column);
    SetPen(out, want.Look);
    out += erase;
    ++*kind;
    for (int at = column; at <= erased; ++at) Screen[row - 1][at - 1] = want;
    Count.CellsErased += erased - column + 1;
    return erased + 1;
}

int ScreenWriter::RepeatRun(std::string& out, const ScreenModel& screen, int row, int column,
                            const Shown& want) {
    if (Can.Repeat.empty()) return column;
    const Glyph& glyph = GlyphOf(want.Char);
    // terminfo's rep takes its character as one byte, and a terminal may repeat only what it took
    // as one (tmux, which answers to xterm, repeats no UTF-8 character): a glyph of more bytes
    // is written out. Looked at before the run is, which takes a look at each cell of it.
    if (glyph.Cells != 1 || glyph.Size != 1) return column;
    auto [last, lastChanged] = RunOf(screen, row, column, want);
    // The terminal's bottom-right corner, on a terminal that would scroll for it, stays unwritten.
    if (lastChanged == Columns && row == Rows && Can.AutoMargins && !Can.LateWrap) --lastChanged;
    const int count = lastChanged - column + 1;
    if (count < 2) return column;
    const std::string& again = FilledMove(Move::RepeatLast, count);
    if (again.empty() ||
        static_cast<int>(glyph.Size + again.size()) >= count * static_cast<int>(glyph.Size))
        return column;
    MoveTo(out, row, column);
    SetPen(out, want.Look);
    SetGlyphSet(out, glyph);
    out += glyph.Text();
    out += again;
    ++Count.Repeats;
    ++Count.CellsWritten;
    Count.CellsRepeated += count - 1;
    for (int at = column; at <= lastChanged; ++at) Screen[row - 1][at - 1] = want;
    // At the last column the cursor stays or wraps, as the terminal has it: not known. A repeat
    // that ends next to it leaves some terminals (libvterm among them) about to wrap, so the next
    // glyph would go to the next row: the cursor is taken as not known there too.
    if (lastChanged >= Columns - 1)
        CursorRow = 0;
    else
        CursorColumn = lastChanged + 1;
    return lastChanged + 1;
}

void ScreenWriter::MoveTo(std::string& out, int row, int column) {
    if (CursorRow == row && CursorColumn == column) return;
    // The cheap moves first; cup, the dearest to fill in, only where they are not cheaper.
    std::string best;
    auto consider = [&best](std::string candidate) {
        if (!candidate.empty() && (best.empty() || candidate.size() < best.size()))
            best = std::move(candidate);
    };
    // The cells between, written again as they are: often the cheapest way over a few cells.
    auto rewritten = [&](int from, int to) -> std::string {
        std::string cells;
        for (int at = from; at < to; ++at) {
            const Shown& cell = Screen[row - 1][at - 1];
            const Glyph& glyph = GlyphOf(cell.Char);
            if (!cell.Known || !PenKnown || cell.Look != Current || !WritableNow(glyph) ||
                cell.Char == SecondHalf || glyph.Cells != 1)
                return {};
            cells += glyph.Text();
            if (cells.size() > 8) return {};
        }
        return cells;
    };
    if (CursorRow == row) {
        if (column > CursorColumn) {
            const int distance = column - CursorColumn;
            consider(rewritten(CursorColumn, column));
            consider(distance == 1 ? Can.MoveRightOne : FilledMove(Move::Right, distance));
        } else {
            const int distance = CursorColumn - column;
            if (!Can.MoveLeftOne.empty() && distance <= 4) {
                std::string left;
                for (int step = 0; step < distance; ++step) left += Can.MoveLeftOne;
                consider(left);
            }
            if (!Can.ReturnToStart.empty()) {
                if (column == 1) {
                    consider(Can.ReturnToStart);
                } else {
                    std::string rest = rewritten(1, column);
                    if (rest.empty())
                        rest = column == 2 ? Can.MoveRightOne : FilledMove(Move::Right, column - 1);
                    if (!rest.empty()) consider(Can.ReturnToStart + rest);
                }
            }
        }
        if (best.empty() || best.size() > 3) consider(FilledMove(Move::ToColumn, column - 1));
    } else if (CursorRow != 0 && CursorColumn == column) {
        consider(FilledMove(Move::ToRow, row - 1));
    }
    // No terminal addresses the cursor in fewer than four bytes (ESC Y, the row, the column).
    if (best.empty() || best.size() > 4) consider(FilledMove(Move::ToCell, row - 1, column - 1));
    out += best;
    if (!best.empty()) ++Count.Moves;
    CursorRow = row;
    CursorColumn = column;
}

std::string ScreenWriter::Frame(const ScreenModel& screen) {
    // A frame that leaves little of the last one standing (a banner over the form, the form back
    // after it) may cost less drawn anew on a cleared screen: both ways are worked out and the
    // cheaper is sent. Where the terminal clears in colour, the clear gives the commonest blank;
    // elsewhere the terminal's own, which a terminal without colours shows everywhere.
    if (Cleared && DrawnValid && !Can.ClearScreen.empty() && Rows <= ScreenRows &&
        Columns <= ScreenColumns) {
        int changedRows = 0;
        for (int row = 1; row <= Rows; ++row)
            changedRows += screen.Cells[row - 1] != Drawn.Cells[row - 1];
        // A screen of few glyphs (a banner, a notice) is cheap to draw anew whatever changed; the
        // count stops as soon as there are enough, a few rows into the form.
        auto fewGlyphs = [&] {
            int glyphs = 0;
            for (int row = 1; row <= Rows && glyphs < FewGlyphs; ++row)
                for (const Cell& cell : screen.Cells[row - 1])
                    glyphs += cell.Char != U' ' && cell.Char != 0 && cell.Char != 0xA0 &&
                              cell.Char != SecondHalf;
            return glyphs < FewGlyphs;
        };
        if (changedRows * 2 > Rows || (changedRows > 0 && fewGlyphs())) {
            // The filled-in moves are a cache both ways share: it goes with the way being worked
            // out rather than being copied.
            auto moves = std::move(Moves);
            Moves.clear();
            // On the heap: a writer holds a screen of cells, and a frame of that size on the
            // stack would have every page of it touched at the start, where this is not needed.
            auto anew = std::make_unique<ScreenWriter>(*this);
            anew->Moves = std::move(moves);
            anew->Cleared = false;
            anew->DrawnValid = false;
            std::string cleared = anew->DrawFrame(screen);
            Moves = std::move(anew->Moves);
            std::string step = DrawFrame(screen);
            if (cleared.size() >= step.size()) return step;
            anew->Moves = std::move(Moves);
            *this = std::move(*anew);
            return cleared;
        }
    }
    return DrawFrame(screen);
}

ScreenWriter::Pen ScreenWriter::ClearLook(const ScreenModel& screen, int height, int width) const {
    Pen clearLook{};
    if (Rows <= ScreenRows && Columns <= ScreenColumns) {
        std::unordered_map<std::uint32_t, int> counts;
        int most = 0;
        for (int row = 1; row <= height; ++row)
            for (int column = 1; column <= width; ++column) {
                const Shown shown = ShownFor(screen.At(column, row));
                if (!Erasable(shown)) continue;
                const Pen& look = shown.Look;
                const auto key = static_cast<std::uint32_t>(((look.Foreground + 1) & 0xFFF) |
                                                            ((look.Background + 1) & 0xFFF) << 12 |
                                                            std::uint32_t{look.Bold} << 24);
                if (const int count = ++counts[key]; count > most) {
                    most = count;
                    clearLook = look;
                }
            }
    }
    if (Can.ClearScreen.empty()) clearLook = Pen{};
    return clearLook;
}

void ScreenWriter::ClearTerminal(std::string& out, const Pen& clearLook) {
    // A terminal in a state not known is brought to plain colours first.
    if (!PenKnown) SetPen(out, Pen{});
    if (Can.LineDrawingOn.empty()) LineDrawingOn = false;
    SetLineDrawing(out, false);
    // Shift Out reaches the line-drawing set only once enacs has put it there.
    if (!LineDrawingStarted) out += Can.LineDrawingStart;
    LineDrawingStarted = true;
    SetPen(out, clearLook);
    const bool cleared = !Can.ClearScreen.empty();
    out += Can.ClearScreen;
    Count.Clears += cleared;
    for (auto& line : Screen)
        for (Shown& cell : line) cell = Shown{' ', clearLook, cleared};
    CursorRow = cleared ? 1 : 0;
    CursorColumn = 1;
    Cleared = true;
}

void ScreenWriter::DrawRow(std::string& out, const ScreenModel& screen, int row, int width) {
    // A row the same as in the last frame, all of whose cells the terminal shows as it has
    // them, needs no look at its cells.
    // Rows an erase below made in this frame are counted as erased already.
    const int skipped = row > ErasedBelow ? 0 : 1;
    if (DrawnValid && RowKnown[row - 1] && screen.Cells[row - 1] == Drawn.Cells[row - 1]) {
        Count.CellsSkipped += skipped * width;
        return;
    }
    for (int column = 1; column <= width;) {
        const Cell& cell = screen.At(column, row);
        const Shown& shown = Screen[row - 1][column - 1];
        if (DrawnValid && shown.Known && cell == Drawn.At(column, row)) {
            Count.CellsSkipped += skipped;
            ++column;
            continue;
        }
        const Shown want = ShownFor(cell);
        if (SameOnScreen(shown, want)) {
            Count.CellsSkipped += skipped;
            ++column;
            continue;
        }
        if (const int next = EraseRun(out, screen, row, column, want); next != column) {
            column = next;
            continue;
        }
        if (const int next = RepeatRun(out, screen, row, column, want); next != column) {
            column = next;
            continue;
        }
        column = WriteGlyph(out, row, column, want);
    }
    bool known = true;
    for (int column = 1; column <= width; ++column)
        known = known && Screen[row - 1][column - 1].Known;
    RowKnown[row - 1] = known;
}

int ScreenWriter::WriteGlyph(std::string& out, int row, int column, const Shown& want) {
    const Glyph* glyph = &GlyphOf(want.Char);
    Shown drawn = want;
    // A two-cell character the terminal's last column cuts in half is a blank there.
    if (glyph->Cells == 2 && column == Columns) {
        glyph = &Glyphs[' '];
        drawn.Char = U' ';
    }
    const int cells = glyph->Cells;
    const bool lastColumn = column + cells - 1 == Columns;
    // The terminal's bottom-right corner, on a terminal that would scroll for it.
    if (lastColumn && row == Rows && Can.AutoMargins && !Can.LateWrap) {
        Count.CellsSkipped += cells;
        return column + cells;
    }
    MoveTo(out, row, column);
    SetPen(out, want.Look);
    SetGlyphSet(out, *glyph);
    out += glyph->Text();
    Count.CellsWritten += cells;
    Screen[row - 1][column - 1] = drawn;
    if (cells == 2) Screen[row - 1][column] = Shown{SecondHalf, want.Look, true};
    // At the last column the cursor stays or wraps, as the terminal has it: not known.
    if (lastColumn)
        CursorRow = 0;
    else
        CursorColumn = column + cells;
    return column + cells;
}

std::string ScreenWriter::DrawFrame(const ScreenModel& screen) {
    std::string out;
    Count = FrameCount{};
    ErasedBelow = INT_MAX;
    const int height = std::min(Rows, ScreenRows);
    const int width = std::min(Columns, ScreenColumns);
    if (!Cleared) ClearTerminal(out, ClearLook(screen, height, width));
    for (int row = 1; row <= height; ++row) DrawRow(out, screen, row, width);
    MoveTo(out, std::clamp(screen.CursorRow, 1, height), std::clamp(screen.CursorColumn, 1, width));
    Drawn = screen;
    DrawnValid = true;
    return out;
}

}  // namespace labeldesk
