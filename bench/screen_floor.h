// The fewest bytes a terminal needs to go from one screen to the next: the glyphs of the cells
// that changed, the cheapest cursor moves between them and to the final cursor place, the
// cheapest changes of colour and boldness to give each written cell its look, the switches in
// and out of the line-drawing set a terminal of single-byte glyphs needs for its lines and, where
// the terminal's description lists them, the erase commands and `rep` that make runs of cells
// cheaper than their glyphs. Screens are row-major lists of cells, 1-based places.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/terminal_description.h"
#include "console/terminal_colours.h"
#include "support/terminal_session.h"

namespace labeldesk::bench {

inline int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of one cell's glyph: its UTF-8 form, or one byte on a terminal of single-byte glyphs.
inline int GlyphBytes(const e2e::CellView& cell, bool utf8) {
    return utf8 ? static_cast<int>(cell.Text.size()) : 1;
}

struct FloorCount {
    int ChangedCells = 0;
    int Bytes = 0;
};

// What a terminal can do besides writing glyphs and the ANSI moves, as its terminfo description
// gives it, padding left out (a program sends none of it as bytes). A string is empty where the
// description lacks it. Erasing fills cells with the current background only with `bce`;
// without it, with the terminal's own, so that an erase is as good as the blanks it replaces
// only where they are in the terminal's own background (everywhere, on a terminal without
// colours).
struct FloorAbilities {
    bool BackgroundErase = false;  // bce
    std::string EraseLine;         // el: from the cursor to the end of its row
    std::string EraseBelow;        // ed: from the cursor to the end of the screen
    std::string ClearScreen;       // clear: the whole screen, the cursor home
    std::string EraseCharacters;   // ech (count), unexpanded; the cursor stays
    std::string RepeatGlyph;       // rep (glyph, count), unexpanded
    std::string AttributesOff;     // sgr0: every attribute off, the terminal's own colours
    std::string BoldOn;            // bold
    std::string Foreground;        // setaf (colour), unexpanded
    std::string Background;        // setab (colour), unexpanded
    std::string OwnColours;        // op: the terminal's own colours again, attributes kept
    int Colours = 0;               // colors
    std::string LineDrawingOn;     // smacs
    std::string LineDrawingOff;    // rmacs
    std::string LineDrawingMap;    // acsc: pairs of (VT100 glyph, the terminal's character)
    std::string LineDrawingStart;  // enacs: makes smacs select the line-drawing set
};

inline FloorAbilities FloorAbilitiesFrom(const TerminalDescription& description) {
    FloorAbilities can;
    can.BackgroundErase = description.ErasesInColour;
    can.EraseLine = description.EraseLine;
    can.EraseBelow = description.EraseBelow;
    can.ClearScreen = description.ClearScreen;
    can.EraseCharacters = description.EraseChars;
    can.RepeatGlyph = description.Repeat;
    can.AttributesOff = description.AttributesOff;
    can.BoldOn = description.BoldOn;
    can.Foreground = description.Foreground;
    can.Background = description.Background;
    can.OwnColours = description.OwnColours;
    can.Colours = description.Colours;
    can.LineDrawingOn = description.LineDrawingOn;
    can.LineDrawingOff = description.LineDrawingOff;
    can.LineDrawingMap = description.LineDrawingMap;
    can.LineDrawingStart = description.LineDrawingStart;
    return can;
}

inline std::optional<FloorAbilities> FloorAbilitiesOf(const std::string& terminal) {
    std::optional<TerminalDescription> description = DescriptionOf(terminal);
    if (!description) return std::nullopt;
    return FloorAbilitiesFrom(*description);
}

// The colours and boldness a glyph written now takes, as a cell shows them.
struct FloorPen {
    int Foreground = e2e::DefaultColour;
    int Background = e2e::DefaultColour;
    bool Bold = false;
    friend bool operator==(const FloorPen&, const FloorPen&) = default;
};

inline FloorPen PenOf(const e2e::CellView& cell) {
    return {cell.Foreground, cell.Background, cell.Bold};
}

// The terminal as a change finds it: the pen and the character set the output before it left,
// or, `Fresh`, nothing sent to it yet (its own colours, and enacs still to send).
struct FloorStart {
    FloorPen Pen;
    bool LineDrawing = false;
    bool Fresh = false;
};

// The VT100 line-drawing set as terminals (and libvterm) show it: its character, and the glyph.
constexpr std::pair<char, std::string_view> LineDrawingGlyphs[] = {
    {'`', "◆"}, {'a', "▒"}, {'f', "°"}, {'g', "±"}, {'h', "␤"}, {'i', "␋"}, {'j', "┘"},
    {'k', "┐"}, {'l', "┌"}, {'m', "└"}, {'n', "┼"}, {'o', "⎺"}, {'p', "⎻"}, {'q', "─"},
    {'r', "⎼"}, {'s', "⎽"}, {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'x', "│"},
    {'y', "≤"}, {'z', "≥"}, {'{', "π"}, {'|', "≠"}, {'}', "£"}, {'~', "·"}};

// The cheapest way through a screen change, found cell by cell in row-major order. At each cell
// the cursor stands there (or, after the last column, at the end of the row before), with
// nothing erased ahead of it or with an erase of one blank look still covering cells ahead: the
// rest of a run of blanks (ech), of the row (el) or of the screen (ed, clear); and with the pen
// and the character set the last cell written (or the start) left. From there it writes the
// cell's glyph, repeats it over the run of equal cells (rep), erases ahead, or, where the cell is
// already right, moves on to the next cell that is not. A cell is written, or an erase made, with
// the pen brought to its look by the cheaper of the strings that change what differs and a reset
// (sgr0) with what it has to set again. The cells before the cursor are final, so an erase never
// reaches back over them; glyphs are written over what an erase blanked where they differ from
// it.
class FloorPlan {
  public:
    FloorPlan(const std::vector<e2e::CellView>& before, const std::vector<e2e::CellView>& after,
              int columns, bool utf8, const FloorAbilities& can, const FloorStart& start)
        : Before(before),
          After(after),
          Columns(columns),
          Cells(static_cast<int>(std::min(before.size(), after.size()))),
          Utf8(utf8),
          Began(start) {
        BackgroundErase = can.BackgroundErase;
        Erase = !can.EraseLine.empty() || !can.EraseBelow.empty() || !can.ClearScreen.empty() ||
                !can.EraseCharacters.empty();
        EraseLine = can.EraseLine;
        EraseBelow = can.EraseBelow;
        ClearScreen = can.ClearScreen;
        // A repeat writes glyphs, so it needs no bce; it is usable where it puts its glyph once.
        // terminfo's rep takes that glyph as one byte, and a terminal may repeat only a glyph it
        // took as one (tmux, which answers to xterm, repeats no UTF-8 character): only a glyph
        // of one byte is repeated.
        RepeatTails.assign(static_cast<std::size_t>(Columns) + 1, std::string());
        EraseRuns.assign(static_cast<std::size_t>(Columns) + 1, std::string());
        for (int n = 2; n <= Columns && !can.RepeatGlyph.empty(); ++n) {
            const std::string text = FilledIn(can.RepeatGlyph, 1, n);
            if (std::count(text.begin(), text.end(), '\x01') != 1) break;
            RepeatTails[static_cast<std::size_t>(n)] = text;
        }
        for (int n = 1; n <= Columns && Erase && !can.EraseCharacters.empty(); ++n)
            EraseRuns[static_cast<std::size_t>(n)] = FilledIn(can.EraseCharacters, n);

        NextChanged.assign(static_cast<std::size_t>(Cells) + 1, Cells);
        for (int at = Cells - 1; at >= 0; --at)
            NextChanged[Index(at)] =
                CellAt(Before, at) != CellAt(After, at) ? at : NextChanged[Index(at + 1)];
        SameRun.assign(static_cast<std::size_t>(Cells) + 1, 0);
        for (int at = Cells - 1; at >= 0; --at)
            SameRun[Index(at)] =
                (at + 1) % Columns != 0 && CellAt(After, at + 1) == CellAt(After, at)
                    ? SameRun[Index(at + 1)] + 1
                    : 1;
        // The blank looks an erase may give, the most cells first; a look that is not among
        // them is written as blanks.
        if (Erase) {
            std::vector<std::pair<int, e2e::CellView>> looks;
            for (int at = 0; at < Cells; ++at) {
                const e2e::CellView& cell = CellAt(After, at);
                if (!Erasable(cell)) continue;
                auto found = std::find_if(looks.begin(), looks.end(),
                                          [&](const auto& look) { return look.second == cell; });
                if (found == looks.end())
                    looks.push_back({1, cell});
                else
                    ++found->first;
            }
            std::stable_sort(looks.begin(), looks.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (std::size_t look = 0; look < looks.size() && look < MaxLooks; ++look)
                Looks.push_back(looks[look].second);
        }
        NextOtherThan.assign(Looks.size(),
                             std::vector<int>(static_cast<std::size_t>(Cells) + 1, Cells));
        for (std::size_t look = 0; look < Looks.size(); ++look)
            for (int at = Cells - 1; at >= 0; --at)
                NextOtherThan[look][Index(at)] =
                    CellAt(After, at) != Looks[look] ? at : NextOtherThan[look][Index(at + 1)];

        // The pens: the one the change starts with, then each look of the screen to be.
        Pens.push_back(Began.Fresh ? FloorPen{} : Began.Pen);
        CellPens.resize(Index(Cells));
        for (int at = 0; at < Cells; ++at) CellPens[Index(at)] = PenIndex(PenOf(CellAt(After, at)));
        for (const e2e::CellView& look : Looks) LookPens.push_back(PenIndex(PenOf(look)));
        ReadColours(can);
        ReadLineDrawing(can);
    }

    // The change's floor from cursor `from` to cursor `to`; with `drawing`, its bytes are added.
    FloorCount Count(std::pair<int, int> from, std::pair<int, int> to, std::string* drawing) {
        FloorCount floor;
        for (int at = 0; at < Cells; ++at)
            if (CellAt(Before, at) != CellAt(After, at)) ++floor.ChangedCells;
        const int first = NextChanged[0];
        const int set = LineDrawing && Began.LineDrawing && !Began.Fresh ? 1 : 0;
        if (first == Cells) {
            floor.Bytes = MoveBytes(from, to, 0, set, drawing);
            return floor;
        }
        States.assign(static_cast<std::size_t>(Cells + 1) * KindCount() * PenCount() * SetCount(),
                      Entry{});
        Finish = Entry{};
        Start = from;
        End = to;
        StartSet = set;
        // Shift Out reaches the line-drawing set only once enacs has put it there.
        StartBytes = LineDrawing && Began.Fresh ? static_cast<int>(LineDrawingStart.size()) : 0;
        Reach(State{first, Kind::At, 0, 0, set}, StartBytes + MoveTo(from, first, 0, set),
              Step{Op::StartMove}, Origin);
        const int here = (from.second - 1) * Columns + from.first - 1;
        if (here >= 0 && here <= first)
            Reach(State{here, Kind::At, 0, 0, set}, StartBytes, Step{Op::StartMove}, Origin);
        if (Erase) {
            Reach(State{0, Kind::At, 0, 0, set}, StartBytes + MoveTo(from, 0, 0, set),
                  Step{Op::StartMove}, Origin);
            for (int look = 0; !ClearScreen.empty() && look < LookCount(); ++look)
                Erased(State{0, Kind::At, 0, 0, set}, State{0, Kind::Below, look, 0, 0},
                       StartBytes + static_cast<int>(ClearScreen.size()), Op::Clear, 0, Origin);
        }
        for (int at = 0; at <= Cells; ++at)
            for (Kind kind :
                 {Kind::Wrapped, Kind::WrappedBelow, Kind::At, Kind::Run, Kind::Line, Kind::Below})
                for (int look = 0; look < (HasLook(kind) ? LookCount() : 1); ++look)
                    for (int pen = 0; pen < PenCount(); ++pen)
                        for (int on = 0; on < SetCount(); ++on)
                            Leave(State{at, kind, look, pen, on});
        floor.Bytes = Finish.Cost;
        if (drawing) Draw(*drawing);
        return floor;
    }

  private:
    // Where the cursor stands and what an erase still covers ahead of it: Run, Line and Below
    // are ech, el and ed (or clear) of look `Look`; Wrapped is the cursor left in the last
    // column after writing there, `At` naming the cell after it. `Pen` is the pen's number,
    // `LineDrawing` 1 where the line-drawing set is on.
    enum class Kind : std::uint8_t { At, Wrapped, Run, Line, Below, WrappedBelow };
    enum class Op : std::uint8_t {
        StartMove,
        Clear,
        Write,
        Repeat,
        Move,
        EraseRun,
        EraseLine,
        EraseBelow,
        End
    };
    // How the pen came to the look of what was written: it had it, the strings of what differs,
    // or a reset and what it has to set again.
    enum class Route : std::uint8_t { Kept, Changed, Reset };
    struct State {
        int At;
        Kind What;
        int Look;
        int Pen;
        int LineDrawing;
    };
    struct Step {
        Op Did;
        Route By = Route::Kept;
        int Count = 0;  // cells repeated or erased
    };
    static constexpr int Origin = -1;
    struct Entry {
        int Cost = INT_MAX;
        int From = Origin;  // the state it was reached from
        Step By{Op::End};
    };
    static constexpr std::size_t MaxLooks = 16;
    // Which character set a glyph needs on a terminal of single-byte glyphs with a line-drawing
    // set: the set, the other, or either, as a blank and the letters the set leaves alone.
    enum class Needs : std::uint8_t { Either, Plain, LineDrawing };

    static std::size_t Index(int at) { return static_cast<std::size_t>(at); }
    static const e2e::CellView& CellAt(const std::vector<e2e::CellView>& screen, int at) {
        return screen[Index(at)];
    }
    // The terminals give an erased cell the pen's background (with bce; the terminal's own
    // without), libvterm the whole pen: a blank is erased with the pen of its look, and without
    // bce only one in the terminal's own background. Bold does not show on a blank.
    bool Erasable(const e2e::CellView& cell) const {
        return cell.Text == " " && (BackgroundErase || cell.Background == e2e::DefaultColour);
    }
    static bool HasLook(Kind kind) { return kind != Kind::At && kind != Kind::Wrapped; }
    int LookCount() const { return static_cast<int>(Looks.size()); }
    int PenCount() const { return static_cast<int>(Pens.size()); }
    int SetCount() const { return LineDrawing ? 2 : 1; }
    std::size_t KindCount() const { return 2 + 4 * std::max<std::size_t>(Looks.size(), 1); }
    std::size_t Id(const State& state) const {
        std::size_t kind = state.What == Kind::At ? 0
                           : state.What == Kind::Wrapped
                               ? 1
                               : 2 + 4 * static_cast<std::size_t>(state.Look) +
                                     static_cast<std::size_t>(state.What) - 2;
        return ((Index(state.At) * KindCount() + kind) * Index(PenCount()) + Index(state.Pen)) *
                   Index(SetCount()) +
               Index(state.LineDrawing);
    }
    State StateOf(std::size_t id) const {
        const int on = static_cast<int>(id % Index(SetCount()));
        id /= Index(SetCount());
        const int pen = static_cast<int>(id % Index(PenCount()));
        id /= Index(PenCount());
        const int at = static_cast<int>(id / KindCount());
        const std::size_t kind = id % KindCount();
        if (kind < 2) return {at, kind == 0 ? Kind::At : Kind::Wrapped, 0, pen, on};
        return {at, static_cast<Kind>((kind - 2) % 4 + 2), static_cast<int>((kind - 2) / 4), pen,
                on};
    }

    int PenIndex(const FloorPen& pen) {
        auto found = std::find(Pens.begin(), Pens.end(), pen);
        if (found != Pens.end()) return static_cast<int>(found - Pens.begin());
        Pens.push_back(pen);
        return PenCount() - 1;
    }

    // The strings that bring the pen from each look to each other one. A change the terminal
    // has no string for is left out of the count: the floor counts only what it can name.
    void ReadColours(const FloorAbilities& can) {
        const bool colours = can.Colours > 0 && !can.Foreground.empty() && !can.Background.empty();
        auto colour = [&](const std::string& ability, int pc) {
            if (!colours || pc < 0) return std::string();
            return FilledIn(ability, AnsiColour(pc));
        };
        std::vector<std::string> foregrounds, backgrounds;
        for (const FloorPen& pen : Pens) {
            foregrounds.push_back(colour(can.Foreground, pen.Foreground));
            backgrounds.push_back(colour(can.Background, pen.Background));
        }
        const std::string& off = can.AttributesOff;
        ResetLeavesLineDrawing =
            !can.LineDrawingOff.empty() && off.find(can.LineDrawingOff) != std::string::npos;
        const std::size_t count = Pens.size();
        Changes.assign(count * count, std::nullopt);
        Resets.assign(count, std::nullopt);
        for (std::size_t to = 0; to < count; ++to) {
            const FloorPen& want = Pens[to];
            auto set = [&](bool bold, bool foreground, bool background) {
                return (bold && want.Bold ? can.BoldOn : std::string()) +
                       (foreground ? foregrounds[to] : std::string()) +
                       (background ? backgrounds[to] : std::string());
            };
            const bool plain = want.Foreground == e2e::DefaultColour &&
                               want.Background == e2e::DefaultColour && !want.Bold;
            if (!off.empty()) Resets[to] = off + (plain ? std::string() : set(true, true, true));
            for (std::size_t from = 0; from < count; ++from) {
                const FloorPen& had = Pens[from];
                std::optional<std::string>& change = Changes[from * count + to];
                if (had == want) {
                    change = std::string();
                    continue;
                }
                // Bold goes off only with everything else.
                if (had.Bold && !want.Bold && !off.empty()) continue;
                const bool toOwn =
                    (want.Foreground == e2e::DefaultColour &&
                     had.Foreground != e2e::DefaultColour) ||
                    (want.Background == e2e::DefaultColour && had.Background != e2e::DefaultColour);
                auto keep = [&](const std::string& text) {
                    if (!change || text.size() < change->size()) change = text;
                };
                const bool bold = want.Bold && !had.Bold;
                if (!toOwn || (off.empty() && can.OwnColours.empty()))
                    keep(set(bold, want.Foreground != had.Foreground,
                             want.Background != had.Background));
                if (!can.OwnColours.empty() && colours)
                    keep(can.OwnColours + set(bold, want.Foreground != e2e::DefaultColour,
                                              want.Background != e2e::DefaultColour));
            }
        }
    }

    void ReadLineDrawing(const FloorAbilities& can) {
        LineDrawing = !Utf8 && !can.LineDrawingOn.empty() && !can.LineDrawingOff.empty();
        LineDrawingOn = can.LineDrawingOn;
        LineDrawingOff = can.LineDrawingOff;
        LineDrawingStart = can.LineDrawingStart;
        CellNeeds.assign(Index(Cells), Needs::Either);
        CellCharacters.assign(Index(Cells), '\0');
        if (!LineDrawing) return;
        const std::string& map = can.LineDrawingMap;
        for (int at = 0; at < Cells; ++at) {
            const std::string& text = CellAt(After, at).Text;
            if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
                // The line-drawing sets change only the lower-case range and what acsc names,
                // and on some terminals (tmux) the arrows and the block (+ , - . 0) whatever
                // acsc says.
                bool either = text[0] >= ' ' && text[0] < '_' &&
                              std::string_view("+,-.0").find(text[0]) == std::string_view::npos;
                for (std::size_t pair = 1; either && pair < map.size(); pair += 2)
                    either = map[pair] != text[0];
                CellNeeds[Index(at)] = either ? Needs::Either : Needs::Plain;
                continue;
            }
            CellNeeds[Index(at)] = Needs::Plain;
            for (const auto& [vt100, glyph] : LineDrawingGlyphs) {
                if (glyph != text) continue;
                for (std::size_t pair = 0; pair + 1 < map.size(); pair += 2)
                    if (map[pair] == vt100) {
                        CellNeeds[Index(at)] = Needs::LineDrawing;
                        CellCharacters[Index(at)] = map[pair + 1];
                    }
            }
        }
    }

    // A cell's glyph as it is written: the terminal's character in the line-drawing set, or the
    // glyph as UTF-8.
    std::string GlyphText(int at) const {
        if (CellNeeds[Index(at)] == Needs::LineDrawing)
            return std::string(1, CellCharacters[Index(at)]);
        return CellAt(After, at).Text;
    }
    bool WritableIn(int at, int on) const {
        const Needs needs = CellNeeds[Index(at)];
        return needs == Needs::Either || (needs == Needs::LineDrawing) == (on == 1);
    }
    // The bytes that switch the set from `on` to what cell `at` needs, and the set then.
    std::pair<int, int> SwitchFor(int at, int on) const {
        if (WritableIn(at, on)) return {0, on};
        return on == 1 ? std::pair{static_cast<int>(LineDrawingOff.size()), 0}
                       : std::pair{static_cast<int>(LineDrawingOn.size()), 1};
    }

    // The ways to bring the pen from `pen` to `to` with the set at `on`: for each, its bytes and
    // the set after it.
    template <typename Each>
    void PenRoutes(int pen, int on, int to, Each each) const {
        const auto& change = Changes[Index(pen) * Pens.size() + Index(to)];
        if (change)
            each(static_cast<int>(change->size()), on, pen == to ? Route::Kept : Route::Changed);
        if (pen != to && Resets[Index(to)])
            each(static_cast<int>(Resets[Index(to)]->size()), ResetLeavesLineDrawing ? 0 : on,
                 Route::Reset);
    }
    std::string RouteText(Route route, int pen, int to) const {
        switch (route) {
            case Route::Changed:
                return *Changes[Index(pen) * Pens.size() + Index(to)];
            case Route::Reset:
                return *Resets[Index(to)];
            default:
                return {};
        }
    }

    std::pair<int, int> Place(int at) const { return {at % Columns + 1, at / Columns + 1}; }
    std::pair<int, int> CursorOf(const State& state) const {
        if (state.What == Kind::Wrapped || state.What == Kind::WrappedBelow)
            return {Columns, state.At / Columns};
        return Place(state.At);
    }

    // The cheapest move from `from` to `to` with pen `pen` and the set at `on`. Cells of the
    // current row may be written over as they are to be to step right, where the pen and the
    // set show them so. With `text`, the move's bytes are added to it.
    int MoveBytes(std::pair<int, int> from, std::pair<int, int> to, int pen, int on,
                  std::string* text) const {
        const auto [col, row] = from;
        const auto [toCol, toRow] = to;
        if (col == toCol && row == toRow) return 0;
        enum class Way { Place, Over, Right, Left, Return, Back, LineFeed, ReturnLineFeed };
        // ESC [ row ; col H, the numbers left out where they are 1.
        Way best = Way::Place;
        int bestBytes = 3 + (toRow > 1 ? Digits(toRow) : 0) + (toCol > 1 ? 1 + Digits(toCol) : 0);
        auto consider = [&](int bytes, Way way) {
            if (bytes >= bestBytes) return;
            bestBytes = bytes;
            best = way;
        };
        // The row goes in as a copy made here: clang 14 does not capture a structured binding.
        auto cell = [this, row = row](int c) { return (row - 1) * Columns + c - 1; };
        if (row == toRow && toCol > col) {
            int over = 0;
            for (int c = col; c < toCol && over < bestBytes; ++c) {
                const int at = cell(c);
                if (CellPens[Index(at)] != pen || !WritableIn(at, on)) {
                    over = INT_MAX;
                    break;
                }
                over += GlyphBytes(CellAt(After, at), Utf8);
            }
            consider(over, Way::Over);
            consider(toCol - col == 1 ? 3 : 3 + Digits(toCol - col), Way::Right);
        }
        if (row == toRow && toCol < col) {
            if (toCol == 1)
                consider(1, Way::Return);
            else if (col - toCol == 1)
                consider(1, Way::Back);
            else
                consider(3 + Digits(col - toCol), Way::Left);
        }
        if (toRow == row + 1 && toCol == col) consider(1, Way::LineFeed);
        if (toRow == row + 1 && toCol == 1) consider(2, Way::ReturnLineFeed);
        if (!text) return bestBytes;
        switch (best) {
            case Way::Place:
                *text += "\x1b[" + (toRow > 1 ? std::to_string(toRow) : std::string()) +
                         (toCol > 1 ? ";" + std::to_string(toCol) : std::string()) + "H";
                break;
            case Way::Over:
                for (int c = col; c < toCol; ++c) *text += GlyphText(cell(c));
                break;
            case Way::Right:
                *text += toCol - col == 1 ? "\x1b[C" : "\x1b[" + std::to_string(toCol - col) + "C";
                break;
            case Way::Left:
                *text += "\x1b[" + std::to_string(col - toCol) + "D";
                break;
            case Way::Return:
                *text += "\r";
                break;
            case Way::Back:
                *text += "\b";
                break;
            case Way::LineFeed:
                *text += "\n";
                break;
            case Way::ReturnLineFeed:
                *text += "\r\n";
                break;
        }
        return bestBytes;
    }
    int MoveTo(std::pair<int, int> from, int at, int pen, int on,
               std::string* text = nullptr) const {
        return MoveBytes(from, Place(at), pen, on, text);
    }
    // Where the erase of `state` ends: the first cell it does not cover.
    int Covered(const State& state) const {
        switch (state.What) {
            case Kind::Run:
                return std::min(NextOtherThan[Index(state.Look)][Index(state.At)],
                                (state.At / Columns + 1) * Columns);
            case Kind::Line:
                return (state.At / Columns + 1) * Columns;
            case Kind::Below:
            case Kind::WrappedBelow:
                return Cells;
            default:
                return state.At;
        }
    }
    // The first cell from `at` on that is not yet as it is to be, under the erase of `state`
    // (which ends at `covered`).
    int NextWrong(const State& state, int at, int covered) const {
        if (at < covered) {
            int other = NextOtherThan[Index(state.Look)][Index(at)];
            if (other < covered) return other;
            at = covered;
        }
        return NextChanged[Index(at)];
    }
    // The state at cell `to` (ahead of `state`), the cursor there or wrapped before it, keeping
    // what the erase of `state` still covers, with pen `pen` and the set at `on`.
    State Ahead(const State& state, int to, bool wrapped, int covered, int pen, int on) const {
        if (wrapped)
            return {to,
                    to < covered && state.What == Kind::Below ? Kind::WrappedBelow : Kind::Wrapped,
                    state.Look, pen, on};
        if (to < covered && (state.What == Kind::WrappedBelow))
            return {to, Kind::Below, state.Look, pen, on};
        if (to < covered && HasLook(state.What)) return {to, state.What, state.Look, pen, on};
        return {to, Kind::At, 0, pen, on};
    }

    void Reach(const State& state, int cost, Step by, int from) {
        Entry& entry = States[Id(state)];
        if (cost >= entry.Cost) return;
        entry = Entry{cost, from, by};
    }

    // An erase from `state` to `to` (whose look it gives) of `bytes`: the pen takes the look
    // first, unless it has it.
    void Erased(const State& state, State to, int bytes, Op op, int count, int from) {
        const int cost = from == Origin ? 0 : States[Id(state)].Cost;
        const int pen = LookPens[Index(to.Look)];
        if (state.Pen == pen) {
            to.Pen = state.Pen;
            to.LineDrawing = state.LineDrawing;
            Reach(to, cost + bytes, Step{op, Route::Kept, count}, from);
            return;
        }
        PenRoutes(state.Pen, state.LineDrawing, pen, [&](int change, int on, Route route) {
            to.Pen = pen;
            to.LineDrawing = on;
            Reach(to, cost + change + bytes, Step{op, route, count}, from);
        });
    }

    void Leave(const State& state) {
        const std::size_t id = Id(state);
        const Entry entry = States[id];
        if (entry.Cost == INT_MAX) return;
        const int from = static_cast<int>(id);
        const int covered = Covered(state);
        const bool wrapped = state.What == Kind::Wrapped || state.What == Kind::WrappedBelow;
        auto moveOn = [&](int to) {
            if (to == Cells) {
                const int cost = entry.Cost + MoveBytes(CursorOf(state), End, state.Pen,
                                                        state.LineDrawing, nullptr);
                if (cost < Finish.Cost) Finish = Entry{cost, from, Step{Op::End}};
                return;
            }
            Reach(Ahead(state, to, false, covered, state.Pen, state.LineDrawing),
                  entry.Cost + MoveTo(CursorOf(state), to, state.Pen, state.LineDrawing),
                  Step{Op::Move}, from);
        };
        if (state.At == Cells || wrapped) {
            moveOn(state.At == Cells ? Cells : NextWrong(state, state.At, covered));
            return;
        }
        const e2e::CellView& cell = CellAt(After, state.At);
        const bool right = state.At < covered ? cell == Looks[Index(state.Look)]
                                              : cell == CellAt(Before, state.At);
        if (right) moveOn(NextWrong(state, state.At + 1, covered));
        const int pen = CellPens[Index(state.At)];
        auto written = [&](int cells, int bytes, Op op) {
            const int to = state.At + cells;
            PenRoutes(state.Pen, state.LineDrawing, pen, [&](int change, int on, Route route) {
                const auto [switched, set] = SwitchFor(state.At, on);
                Reach(Ahead(state, to, to % Columns == 0, covered, pen, set),
                      entry.Cost + change + switched + bytes, Step{op, route, cells}, from);
            });
        };
        written(1, GlyphBytes(cell, Utf8), Op::Write);
        int same = SameRun[Index(state.At)];
        // libvterm (0.1) takes a rep that ends one column short of the last as if it had filled
        // the row, and the next glyph would go to the next row; so such a run is repeated one
        // cell shorter.
        if ((state.At + same) % Columns == Columns - 1) --same;
        if (same >= 2 && !RepeatTails[Index(same)].empty() && GlyphBytes(cell, Utf8) == 1)
            written(same,
                    static_cast<int>(RepeatTails[Index(same)].size()) - 1 + GlyphBytes(cell, Utf8),
                    Op::Repeat);
        if (!Erase || !Erasable(cell)) return;
        const auto look = std::find(Looks.begin(), Looks.end(), cell);
        if (look == Looks.end()) return;
        const int lookIndex = static_cast<int>(look - Looks.begin());
        const State run{state.At, Kind::Run, lookIndex, 0, 0};
        const int runCells = Covered(run) - state.At;
        if (state.What == Kind::At && !EraseRuns[Index(runCells)].empty())
            Erased(state, run, static_cast<int>(EraseRuns[Index(runCells)].size()), Op::EraseRun,
                   runCells, from);
        if ((state.What == Kind::At || state.What == Kind::Run) && !EraseLine.empty())
            Erased(state, State{state.At, Kind::Line, lookIndex, 0, 0},
                   static_cast<int>(EraseLine.size()), Op::EraseLine, 0, from);
        if (state.What != Kind::Below && !EraseBelow.empty())
            Erased(state, State{state.At, Kind::Below, lookIndex, 0, 0},
                   static_cast<int>(EraseBelow.size()), Op::EraseBelow, 0, from);
    }

    // The bytes of the cheapest way, from its end back to the start.
    void Draw(std::string& drawing) const {
        std::vector<std::pair<int, Step>> way;  // each state reached, and how
        for (int at = Finish.From; at != Origin; at = States[Index(at)].From)
            way.push_back({at, States[Index(at)].By});
        std::reverse(way.begin(), way.end());
        if (StartBytes > 0) drawing += LineDrawingStart;
        std::pair<int, int> cursor = Start;
        State last{0, Kind::At, 0, 0, StartSet};
        for (const auto& [id, by] : way) {
            const State state = StateOf(Index(id));
            const int at = state.At - by.Count;
            const std::string pen = RouteText(by.By, last.Pen, state.Pen);
            switch (by.Did) {
                case Op::StartMove:
                case Op::Move:
                    MoveTo(cursor, state.At, last.Pen, last.LineDrawing, &drawing);
                    break;
                case Op::Clear:
                    drawing += pen + ClearScreen;
                    break;
                case Op::Write:
                case Op::Repeat: {
                    const int on =
                        by.By == Route::Reset && ResetLeavesLineDrawing ? 0 : last.LineDrawing;
                    drawing += pen;
                    if (on != state.LineDrawing)
                        drawing += state.LineDrawing ? LineDrawingOn : LineDrawingOff;
                    if (by.Did == Op::Write) {
                        drawing += GlyphText(at);
                        break;
                    }
                    std::string tail = RepeatTails[Index(by.Count)];
                    drawing += tail.replace(tail.find('\x01'), 1, GlyphText(at));
                    break;
                }
                case Op::EraseRun:
                    drawing += pen + EraseRuns[Index(by.Count)];
                    break;
                case Op::EraseLine:
                    drawing += pen + EraseLine;
                    break;
                case Op::EraseBelow:
                    drawing += pen + EraseBelow;
                    break;
                case Op::End:
                    break;
            }
            cursor = CursorOf(state);
            last = state;
        }
        MoveBytes(cursor, End, last.Pen, last.LineDrawing, &drawing);
    }

    const std::vector<e2e::CellView>& Before;
    const std::vector<e2e::CellView>& After;
    const int Columns;
    const int Cells;
    const bool Utf8;
    const FloorStart Began;
    bool Erase = false;  // the terminal has an erase at all
    bool BackgroundErase = false;
    std::string EraseLine, EraseBelow, ClearScreen;
    std::vector<std::string> RepeatTails;  // by count: rep with its glyph as the byte 1
    std::vector<std::string> EraseRuns;    // by count: ech
    std::vector<int> NextChanged;          // the first cell from here on that the change changes
    std::vector<int> SameRun;              // cells from here on in the row equal to this one
    std::vector<e2e::CellView> Looks;
    std::vector<std::vector<int>> NextOtherThan;      // by look: the first cell from here not of it
    std::vector<FloorPen> Pens;                       // the start's first, then the screen's looks
    std::vector<int> CellPens;                        // by cell: the pen it is written with
    std::vector<int> LookPens;                        // by blank look: the pen it is erased with
    std::vector<std::optional<std::string>> Changes;  // by (from, to) pens: the strings between
    std::vector<std::optional<std::string>> Resets;   // by pen: sgr0 and what it sets again
    bool ResetLeavesLineDrawing = false;
    bool LineDrawing = false;  // glyphs of single bytes, lines from the terminal's own set
    std::string LineDrawingOn, LineDrawingOff, LineDrawingStart;
    std::vector<Needs> CellNeeds;
    std::vector<char> CellCharacters;  // by cell: the terminal's line-drawing character
    std::vector<Entry> States;
    Entry Finish;
    std::pair<int, int> Start, End;
    int StartSet = 0;
    int StartBytes = 0;
};

// With `drawing`, the bytes that make the change are added to it: what a program that knew the
// change beforehand would write, glyphs as UTF-8 (on a terminal of single-byte glyphs, lines as
// the terminal's line-drawing characters). Without `can`, the terminal is taken to erase
// nothing, repeat nothing and name no colour; `start` is the terminal as the change finds it.
inline FloorCount ScreenFloor(const std::vector<e2e::CellView>& before,
                              const std::vector<e2e::CellView>& after, int columns,
                              std::pair<int, int> cursorBefore, std::pair<int, int> cursorAfter,
                              bool utf8, std::string* drawing = nullptr,
                              const FloorAbilities& can = {}, const FloorStart& start = {}) {
    return FloorPlan(before, after, columns, utf8, can, start)
        .Count(cursorBefore, cursorAfter, drawing);
}

// The screen as the fewest bytes that draw it on a cleared terminal, for the floor program.
inline std::string DrawingOf(const std::vector<e2e::CellView>& screen, std::pair<int, int> cursor) {
    std::string bytes = "\x1b[H\x1b[2J";
    std::string current;
    for (const e2e::CellView& cell : screen) {
        std::string look = "\x1b[0";
        if (cell.Bold) look += ";1";
        if (cell.Foreground >= 0)
            look +=
                ";" + std::to_string(cell.Foreground < 8 ? 30 + AnsiColour(cell.Foreground)
                                                         : 90 + AnsiColour(cell.Foreground) - 8);
        if (cell.Background >= 0)
            look +=
                ";" + std::to_string(cell.Background < 8 ? 40 + AnsiColour(cell.Background)
                                                         : 100 + AnsiColour(cell.Background) - 8);
        look += "m";
        if (look != current) bytes += current = look;
        bytes += cell.Text;
    }
    bytes += "\x1b[" + std::to_string(cursor.second) + ";" + std::to_string(cursor.first) + "H";
    return bytes;
}

}  // namespace labeldesk::bench
