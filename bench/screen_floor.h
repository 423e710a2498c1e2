// The fewest bytes a terminal needs to go from one screen to the next: the glyphs of the cells
// that changed, the cheapest cursor moves between them and to the final cursor place, and, where
// the terminal's description lists them, the erase commands and `rep` that make runs of cells
// cheaper than their glyphs. Colours are not counted. Screens are row-major lists of cells,
// 1-based places.
#pragma once

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/terminal_description.h"
#include "e2e/terminal_session.h"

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
// description lacks it. Erasing fills cells with the current background only with `bce`, and
// only then is an erase as good as the blanks it replaces.
struct FloorAbilities {
    bool BackgroundErase = false;  // bce
    std::string EraseLine;         // el: from the cursor to the end of its row
    std::string EraseBelow;        // ed: from the cursor to the end of the screen
    std::string ClearScreen;       // clear: the whole screen, the cursor home
    std::string EraseCharacters;   // ech (count), unexpanded; the cursor stays
    std::string RepeatGlyph;       // rep (glyph, count), unexpanded
};

inline FloorAbilities FloorAbilitiesFrom(const Description& description) {
    auto string = [&](const std::string& name) {
        auto found = description.Strings.find(name);
        return found == description.Strings.end() ? std::string() : WithoutPadding(found->second);
    };
    FloorAbilities can;
    can.BackgroundErase = description.Flags.count("bce") > 0;
    can.EraseLine = string("el");
    can.EraseBelow = string("ed");
    can.ClearScreen = string("clear");
    can.EraseCharacters = string("ech");
    can.RepeatGlyph = string("rep");
    return can;
}

inline std::optional<FloorAbilities> FloorAbilitiesOf(const std::string& terminal) {
    std::optional<Description> description = DescriptionOf(terminal);
    if (!description) return std::nullopt;
    return FloorAbilitiesFrom(*description);
}

// The cheapest move from (col, row) to (toCol, toRow); `now` holds the screen as it is to be,
// whose cells of the current row may be written over as they are to step right. With `text`, the
// move's bytes (glyphs as UTF-8) are added to it.
inline int MoveBytes(const std::vector<e2e::CellView>& now, int columns, int col, int row,
                     int toCol, int toRow, bool utf8, std::string* text = nullptr) {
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
    auto cell = [&](int c) -> const e2e::CellView& {
        return now[static_cast<std::size_t>((row - 1) * columns + c - 1)];
    };
    if (row == toRow && toCol > col) {
        int over = 0;
        for (int c = col; c < toCol && over < bestBytes; ++c) over += GlyphBytes(cell(c), utf8);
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
            for (int c = col; c < toCol; ++c) *text += cell(c).Text;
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

// The cheapest way through a screen change, found cell by cell in row-major order. At each cell
// the cursor stands there (or, after the last column, at the end of the row before), with
// nothing erased ahead of it or with an erase of one blank look still covering cells ahead: the
// rest of a run of blanks (ech), of the row (el) or of the screen (ed, clear). From there it
// writes the cell's glyph, repeats it over the run of equal cells (rep), erases ahead, or, where
// the cell is already right, moves on to the next cell that is not. The cells before the cursor
// are final, so an erase never reaches back over them; glyphs are written over what an erase
// blanked where they differ from it.
class FloorPlan {
  public:
    FloorPlan(const std::vector<e2e::CellView>& before, const std::vector<e2e::CellView>& after,
              int columns, bool utf8, const FloorAbilities& can)
        : Before(before),
          After(after),
          Columns(columns),
          Cells(static_cast<int>(std::min(before.size(), after.size()))),
          Utf8(utf8) {
        Erase = can.BackgroundErase;
        EraseLine = Erase ? can.EraseLine : std::string();
        EraseBelow = Erase ? can.EraseBelow : std::string();
        ClearScreen = Erase ? can.ClearScreen : std::string();
        // A repeat writes glyphs, so it needs no bce; it is usable where it puts its glyph once.
        RepeatTails.assign(static_cast<std::size_t>(Columns) + 1, std::string());
        EraseRuns.assign(static_cast<std::size_t>(Columns) + 1, std::string());
        for (int n = 2; n <= Columns && !can.RepeatGlyph.empty(); ++n) {
            auto text = ExpandAbility(can.RepeatGlyph, {1, n});
            if (!text || std::count(text->begin(), text->end(), '\x01') != 1) break;
            RepeatTails[static_cast<std::size_t>(n)] = *text;
        }
        for (int n = 1; n <= Columns && Erase && !can.EraseCharacters.empty(); ++n)
            EraseRuns[static_cast<std::size_t>(n)] =
                ExpandAbility(can.EraseCharacters, {n}).value_or(std::string());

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
    }

    // The change's floor from cursor `from` to cursor `to`; with `drawing`, its bytes are added.
    FloorCount Count(std::pair<int, int> from, std::pair<int, int> to, std::string* drawing) {
        FloorCount floor;
        for (int at = 0; at < Cells; ++at)
            if (CellAt(Before, at) != CellAt(After, at)) ++floor.ChangedCells;
        const int first = NextChanged[0];
        if (first == Cells) {
            floor.Bytes = MoveBytes(After, Columns, from.first, from.second, to.first, to.second,
                                    Utf8, drawing);
            return floor;
        }
        States.assign(static_cast<std::size_t>(Cells + 1) * KindCount(), Entry{});
        Finish = Entry{};
        Start = from;
        End = to;
        Reach(State{first, Kind::At, 0}, MoveTo(from, first), Step{Op::StartMove, 0}, Origin);
        const int here = (from.second - 1) * Columns + from.first - 1;
        if (here >= 0 && here <= first)
            Reach(State{here, Kind::At, 0}, 0, Step{Op::StartMove, 0}, Origin);
        if (Erase) {
            Reach(State{0, Kind::At, 0}, MoveTo(from, 0), Step{Op::StartMove, 0}, Origin);
            for (int look = 0; !ClearScreen.empty() && look < LookCount(); ++look)
                Reach(State{0, Kind::Below, look}, static_cast<int>(ClearScreen.size()),
                      Step{Op::Clear, 0}, Origin);
        }
        for (int at = 0; at <= Cells; ++at)
            for (Kind kind :
                 {Kind::Wrapped, Kind::WrappedBelow, Kind::At, Kind::Run, Kind::Line, Kind::Below})
                for (int look = 0; look < (HasLook(kind) ? LookCount() : 1); ++look)
                    Leave(State{at, kind, look});
        floor.Bytes = Finish.Cost;
        if (drawing) Draw(*drawing);
        return floor;
    }

  private:
    // Where the cursor stands and what an erase still covers ahead of it: Run, Line and Below
    // are ech, el and ed (or clear) of look `Look`; Wrapped is the cursor left in the last
    // column after writing there, `At` naming the cell after it.
    enum class Kind { At, Wrapped, Run, Line, Below, WrappedBelow };
    enum class Op { StartMove, Clear, Write, Repeat, Move, EraseRun, EraseLine, EraseBelow, End };
    struct State {
        int At;
        Kind What;
        int Look;
    };
    struct Step {
        Op Did;
        int Count;  // cells repeated or erased
    };
    static constexpr int Origin = -1;
    struct Entry {
        int Cost = INT_MAX;
        int From = Origin;  // the state it was reached from
        Step By{Op::End, 0};
    };
    static constexpr std::size_t MaxLooks = 16;

    static std::size_t Index(int at) { return static_cast<std::size_t>(at); }
    static const e2e::CellView& CellAt(const std::vector<e2e::CellView>& screen, int at) {
        return screen[Index(at)];
    }
    // libvterm, like the terminals, gives an erased cell the pen's colours but no bold.
    static bool Erasable(const e2e::CellView& cell) { return cell.Text == " " && !cell.Bold; }
    static bool HasLook(Kind kind) { return kind != Kind::At && kind != Kind::Wrapped; }
    int LookCount() const { return static_cast<int>(Looks.size()); }
    std::size_t KindCount() const { return 2 + 4 * std::max<std::size_t>(Looks.size(), 1); }
    std::size_t Id(const State& state) const {
        std::size_t kind = state.What == Kind::At ? 0
                           : state.What == Kind::Wrapped
                               ? 1
                               : 2 + 4 * static_cast<std::size_t>(state.Look) +
                                     static_cast<std::size_t>(state.What) - 2;
        return Index(state.At) * KindCount() + kind;
    }
    State StateOf(std::size_t id) const {
        const int at = static_cast<int>(id / KindCount());
        const std::size_t kind = id % KindCount();
        if (kind < 2) return {at, kind == 0 ? Kind::At : Kind::Wrapped, 0};
        return {at, static_cast<Kind>((kind - 2) % 4 + 2), static_cast<int>((kind - 2) / 4)};
    }

    std::pair<int, int> Place(int at) const { return {at % Columns + 1, at / Columns + 1}; }
    std::pair<int, int> CursorOf(const State& state) const {
        if (state.What == Kind::Wrapped || state.What == Kind::WrappedBelow)
            return {Columns, state.At / Columns};
        return Place(state.At);
    }
    int MoveTo(std::pair<int, int> from, int at, std::string* text = nullptr) const {
        auto [col, row] = Place(at);
        return MoveBytes(After, Columns, from.first, from.second, col, row, Utf8, text);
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
    // what the erase of `state` still covers.
    State Ahead(const State& state, int to, bool wrapped, int covered) const {
        if (wrapped)
            return {to,
                    to < covered && state.What == Kind::Below ? Kind::WrappedBelow : Kind::Wrapped,
                    state.Look};
        if (to < covered && (state.What == Kind::WrappedBelow))
            return {to, Kind::Below, state.Look};
        if (to < covered && HasLook(state.What)) return {to, state.What, state.Look};
        return {to, Kind::At, 0};
    }

    void Reach(const State& state, int cost, Step by, int from) {
        Entry& entry = States[Id(state)];
        if (cost >= entry.Cost) return;
        entry = Entry{cost, from, by};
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
                const int cost =
                    entry.Cost + MoveBytes(After, Columns, CursorOf(state).first,
                                           CursorOf(state).second, End.first, End.second, Utf8);
                if (cost < Finish.Cost) Finish = Entry{cost, from, Step{Op::End, 0}};
                return;
            }
            Reach(Ahead(state, to, false, covered), entry.Cost + MoveTo(CursorOf(state), to),
                  Step{Op::Move, 0}, from);
        };
        if (state.At == Cells || wrapped) {
            moveOn(state.At == Cells ? Cells : NextWrong(state, state.At, covered));
            return;
        }
        const e2e::CellView& cell = CellAt(After, state.At);
        const bool right = state.At < covered ? cell == Looks[Index(state.Look)]
                                              : cell == CellAt(Before, state.At);
        if (right) moveOn(NextWrong(state, state.At + 1, covered));
        auto written = [&](int cells, int cost, Step by) {
            const int to = state.At + cells;
            Reach(Ahead(state, to, to % Columns == 0, covered), entry.Cost + cost, by, from);
        };
        written(1, GlyphBytes(cell, Utf8), Step{Op::Write, 1});
        int same = SameRun[Index(state.At)];
        // libvterm (0.1) takes a rep that ends one column short of the last as if it had filled
        // the row, and the next glyph would go to the next row; so such a run is repeated one
        // cell shorter.
        if ((state.At + same) % Columns == Columns - 1) --same;
        if (same >= 2 && !RepeatTails[Index(same)].empty())
            written(same,
                    static_cast<int>(RepeatTails[Index(same)].size()) - 1 + GlyphBytes(cell, Utf8),
                    Step{Op::Repeat, same});
        if (!Erase || !Erasable(cell)) return;
        const auto look = std::find(Looks.begin(), Looks.end(), cell);
        if (look == Looks.end()) return;
        const int lookIndex = static_cast<int>(look - Looks.begin());
        const State run{state.At, Kind::Run, lookIndex};
        const int runCells = Covered(run) - state.At;
        if (state.What == Kind::At && !EraseRuns[Index(runCells)].empty())
            Reach(run, entry.Cost + static_cast<int>(EraseRuns[Index(runCells)].size()),
                  Step{Op::EraseRun, runCells}, from);
        if ((state.What == Kind::At || state.What == Kind::Run) && !EraseLine.empty())
            Reach(State{state.At, Kind::Line, lookIndex},
                  entry.Cost + static_cast<int>(EraseLine.size()), Step{Op::EraseLine, 0}, from);
        if (state.What != Kind::Below && !EraseBelow.empty())
            Reach(State{state.At, Kind::Below, lookIndex},
                  entry.Cost + static_cast<int>(EraseBelow.size()), Step{Op::EraseBelow, 0}, from);
    }

    // The bytes of the cheapest way, from its end back to the start.
    void Draw(std::string& drawing) const {
        std::vector<std::pair<int, Step>> way;  // each state reached, and how
        for (int at = Finish.From; at != Origin; at = States[Index(at)].From)
            way.push_back({at, States[Index(at)].By});
        std::reverse(way.begin(), way.end());
        std::pair<int, int> cursor = Start;
        for (const auto& [id, by] : way) {
            const State state = StateOf(Index(id));
            const e2e::CellView* cell =
                state.At > 0 ? &CellAt(After, state.At - by.Count) : nullptr;
            switch (by.Did) {
                case Op::StartMove:
                case Op::Move:
                    MoveTo(cursor, state.At, &drawing);
                    break;
                case Op::Clear:
                    drawing += ClearScreen;
                    break;
                case Op::Write:
                    drawing += cell->Text;
                    break;
                case Op::Repeat: {
                    std::string tail = RepeatTails[Index(by.Count)];
                    drawing += tail.replace(tail.find('\x01'), 1, cell->Text);
                    break;
                }
                case Op::EraseRun:
                    drawing += EraseRuns[Index(by.Count)];
                    break;
                case Op::EraseLine:
                    drawing += EraseLine;
                    break;
                case Op::EraseBelow:
                    drawing += EraseBelow;
                    break;
                case Op::End:
                    break;
            }
            cursor = CursorOf(state);
        }
        MoveBytes(After, Columns, cursor.first, cursor.second, End.first, End.second, Utf8,
                  &drawing);
    }

    const std::vector<e2e::CellView>& Before;
    const std::vector<e2e::CellView>& After;
    const int Columns;
    const int Cells;
    const bool Utf8;
    bool Erase = false;
    std::string EraseLine, EraseBelow, ClearScreen;
    std::vector<std::string> RepeatTails;  // by count: rep with its glyph as the byte 1
    std::vector<std::string> EraseRuns;    // by count: ech
    std::vector<int> NextChanged;          // the first cell from here on that the change changes
    std::vector<int> SameRun;              // cells from here on in the row equal to this one
    std::vector<e2e::CellView> Looks;
    std::vector<std::vector<int>> NextOtherThan;  // by look: the first cell from here not of it
    std::vector<Entry> States;
    Entry Finish;
    std::pair<int, int> Start, End;
};

// With `drawing`, the bytes that make the change are added to it, glyphs as UTF-8: what a
// program that knew the change beforehand would write to a UTF-8 terminal. Without `can`, the
// terminal is taken to erase nothing and repeat nothing.
inline FloorCount ScreenFloor(const std::vector<e2e::CellView>& before,
                              const std::vector<e2e::CellView>& after, int columns,
                              std::pair<int, int> cursorBefore, std::pair<int, int> cursorAfter,
                              bool utf8, std::string* drawing = nullptr,
                              const FloorAbilities& can = {}) {
    return FloorPlan(before, after, columns, utf8, can).Count(cursorBefore, cursorAfter, drawing);
}

// The screen as the fewest bytes that draw it on a cleared terminal, for the floor program.
inline std::string DrawingOf(const std::vector<e2e::CellView>& screen, std::pair<int, int> cursor) {
    auto ansi = [](int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc >> 2) & 1); };
    std::string bytes = "\x1b[H\x1b[2J";
    std::string current;
    for (const e2e::CellView& cell : screen) {
        std::string look = "\x1b[0";
        if (cell.Bold) look += ";1";
        if (cell.Foreground >= 0)
            look += ";" + std::to_string(cell.Foreground < 8 ? 30 + ansi(cell.Foreground)
                                                             : 90 + ansi(cell.Foreground) - 8);
        if (cell.Background >= 0)
            look += ";" + std::to_string(cell.Background < 8 ? 40 + ansi(cell.Background)
                                                             : 100 + ansi(cell.Background) - 8);
        look += "m";
        if (look != current) bytes += current = look;
        bytes += cell.Text;
    }
    bytes += "\x1b[" + std::to_string(cursor.second) + ";" + std::to_string(cursor.first) + "H";
    return bytes;
}

}  // namespace labeldesk::bench
