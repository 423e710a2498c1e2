#include "terminal/screen_writer.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/cp437.h"

namespace labeldesk {

namespace {

// terminfo's padding ("$<5>", "$<2*/>") is a delay for terminals of long ago; written out it
// would show as text.
std::string WithoutPadding(const char* text) {
    std::string plain;
    for (const char* at = text; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
            if (*end == '>') {
                at = end;
                continue;
            }
        }
        plain += *at;
    }
    return plain;
}

std::string StringAbility(const char* name) {
    char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
    return WithoutPadding(text);
}

constexpr int Blank = TerminalDefaultColour;

}  // namespace

TerminalAbilities AbilitiesFromTerminfo() {
    TerminalAbilities can;
    can.MoveCursor = StringAbility("cup");
    can.MoveToColumn = StringAbility("hpa");
    can.MoveToRow = StringAbility("vpa");
    can.MoveRight = StringAbility("cuf");
    can.MoveRightOne = StringAbility("cuf1");
    can.MoveLeftOne = StringAbility("cub1");
    can.ReturnToStart = StringAbility("cr");
    can.ClearScreen = StringAbility("clear");
    can.AttributesOff = StringAbility("sgr0");
    can.BoldOn = StringAbility("bold");
    can.BlinkOn = StringAbility("blink");
    can.ReverseOn = StringAbility("rev");
    can.Foreground = StringAbility("setaf");
    can.Background = StringAbility("setab");
    can.LineDrawingOn = StringAbility("smacs");
    can.LineDrawingOff = StringAbility("rmacs");
    can.LineDrawingMap = StringAbility("acsc");
    can.AutoMargins = tigetflag("am") > 0;
    can.LateWrap = tigetflag("xenl") > 0;
    can.Colours =
        can.Foreground.empty() || can.Background.empty() ? 0 : std::max(0, tigetnum("colors"));
    can.DefaultColours = !StringAbility("op").empty() || !StringAbility("oc").empty();
    return can;
}

ScreenWriter::ScreenWriter(TerminalAbilities abilities, bool unicode, int height, int width)
    : Can(std::move(abilities)), Unicode(unicode), Rows(height), Columns(width) {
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
            text = std::string(1, glyph.LineDrawing ? lineDrawing[drawing] : plain.Ascii);
            glyph.Reverse = plain.Reverse && !Can.ReverseOn.empty();
        }
        glyph.Size = static_cast<std::uint8_t>(text.copy(glyph.Bytes.data(), glyph.Bytes.size()));

        const CellLook look = LookOf(static_cast<std::uint8_t>(byte), Can.Colours);
        Pen& pen = Pens[static_cast<std::size_t>(byte)];
        pen = {look.Foreground, look.Background, look.Bold, look.Blink, false};
        // Without a way back to the terminal's own colours, they are light grey on black, as
        // on the PC.
        if (!Can.DefaultColours && Can.Colours > 0) {
            if (pen.Foreground == Blank) pen.Foreground = 7;
            if (pen.Background == Blank) pen.Background = 0;
        }
    }
    for (int colour = 0; colour < 16; ++colour) {
        ForegroundOf[static_cast<std::size_t>(colour)] = Filled(Can.Foreground, colour);
        BackgroundOf[static_cast<std::size_t>(colour)] = Filled(Can.Background, colour);
    }
}

void ScreenWriter::Forget(int height, int width) {
    Rows = height;
    Columns = width;
    Cleared = false;
    DrawnValid = false;
    CursorRow = 0;
}

std::string ScreenWriter::Filled(const std::string& capability, int first, int second) const {
    if (capability.empty()) return {};
    const char* text = tiparm(capability.c_str(), first, second);
    return text == nullptr ? std::string{} : WithoutPadding(text);
}

const std::string& ScreenWriter::FilledMove(Move move, int first, int second) {
    const auto key = (static_cast<std::uint32_t>(move) << 24) |
                     (static_cast<std::uint32_t>(first & 0xFFF) << 12) |
                     static_cast<std::uint32_t>(second & 0xFFF);
    auto [kept, added] = Moves.try_emplace(key);
    if (added) {
        switch (move) {
            case Move::Right:
                kept->second = Filled(Can.MoveRight, first);
                break;
            case Move::ToColumn:
                kept->second = Filled(Can.MoveToColumn, first);
                break;
            case Move::ToRow:
                kept->second = Filled(Can.MoveToRow, first);
                break;
            case Move::ToCell:
                kept->second = Filled(Can.MoveCursor, first, second);
                break;
        }
    }
    return kept->second;
}

ScreenWriter::Shown ScreenWriter::ShownFor(const Cell& cell) const {
    Shown shown{cell.Char, Pens[cell.Attr], true};
    if (Glyphs[cell.Char].Reverse) shown.Look.Reverse = true;
    return shown;
}

bool ScreenWriter::SameOnScreen(const Shown& a, const Shown& b) const {
    if (!a.Known || !b.Known || !(a.Look == b.Look)) return false;
    const Glyph& first = Glyphs[a.Char];
    const Glyph& second = Glyphs[b.Char];
    return first.LineDrawing == second.LineDrawing && first.Text() == second.Text();
}

void ScreenWriter::SetPen(std::string& out, const Pen& pen) {
    if (PenKnown && pen == Current) return;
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
}

void ScreenWriter::SetLineDrawing(std::string& out, bool on) {
    if (on == LineDrawingOn) return;
    out += on ? Can.LineDrawingOn : Can.LineDrawingOff;
    LineDrawingOn = on;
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
            const Glyph& glyph = Glyphs[cell.Char];
            if (!cell.Known || !PenKnown || cell.Look != Current ||
                glyph.LineDrawing != LineDrawingOn)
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
    CursorRow = row;
    CursorColumn = column;
}

std::string ScreenWriter::Frame(const ScreenModel& screen) {
    std::string out;
    const int height = std::min(Rows, ScreenRows);
    const int width = std::min(Columns, ScreenColumns);
    if (!Cleared) {
        SetPen(out, Pen{});
        if (Can.LineDrawingOn.empty()) LineDrawingOn = false;
        SetLineDrawing(out, false);
        const bool cleared = !Can.ClearScreen.empty();
        out += Can.ClearScreen;
        for (auto& line : Screen)
            for (Shown& cell : line) cell = Shown{' ', Pen{}, cleared};
        CursorRow = cleared ? 1 : 0;
        CursorColumn = 1;
        Cleared = true;
    }
    for (int row = 1; row <= height; ++row) {
        // A row the same as in the last frame, all of whose cells the terminal shows as it has
        // them, needs no look at its cells.
        if (DrawnValid && RowKnown[row - 1] &&
            std::memcmp(&screen.Cells[row - 1], &Drawn.Cells[row - 1], sizeof Drawn.Cells[0]) == 0)
            continue;
        for (int column = 1; column <= width; ++column) {
            const Cell& cell = screen.At(column, row);
            Shown& shown = Screen[row - 1][column - 1];
            if (DrawnValid && shown.Known && cell == Drawn.At(column, row)) continue;
            const Shown want = ShownFor(cell);
            if (SameOnScreen(shown, want)) continue;
            const bool lastColumn = column == Columns;
            // The terminal's bottom-right corner, on a terminal that would scroll for it.
            if (lastColumn && row == Rows && Can.AutoMargins && !Can.LateWrap) continue;
            MoveTo(out, row, column);
            const Glyph& glyph = Glyphs[want.Char];
            SetPen(out, want.Look);
            SetLineDrawing(out, glyph.LineDrawing);
            out += glyph.Text();
            shown = want;
            // At the last column the cursor stays or wraps, as the terminal has it: not known.
            if (lastColumn)
                CursorRow = 0;
            else
                CursorColumn = column + 1;
        }
        bool known = true;
        for (int column = 1; column <= width; ++column)
            known = known && Screen[row - 1][column - 1].Known;
        RowKnown[row - 1] = known;
    }
    MoveTo(out, std::clamp(screen.CursorRow, 1, height), std::clamp(screen.CursorColumn, 1, width));
    Drawn = screen;
    DrawnValid = true;
    return out;
}

}  // namespace labeldesk
