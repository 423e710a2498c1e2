// Any byte stream through the screen model. The input is a run of steps, each a byte choosing the
// step and then its operands: text to write (a length byte and that many bytes), a place to go to,
// a colour, a clearing of the screen, a field's text in UTF-8. After each step the cursor is on
// the screen; text without control characters that does not reach the last cell fills exactly the
// cells from the cursor on; the other steps do what they say and touch no cell; and no half of a
// two-cell character ever stands without the other.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

using namespace labeldesk;
using namespace labeldesk::fuzz;

namespace {

constexpr int CellCount = ScreenColumns * ScreenRows;

// Where the cursor stands, counted from 0 at the top left, row by row.
int PlaceOf(const ScreenModel& screen) {
    return (screen.CursorRow - 1) * ScreenColumns + screen.CursorColumn - 1;
}
const Cell& CellAt(const ScreenModel& screen, int place) {
    return screen.At(place % ScreenColumns + 1, place / ScreenColumns + 1);
}

bool IsControl(std::uint8_t byte) { return byte == 7 || byte == 8 || byte == 10 || byte == 13; }

// A two-cell character written half over loses its other half, beside the cells written, to a
// blank in the colours it had.
bool BrokenHalf(const ScreenModel& before, const ScreenModel& after, int place, int from,
                int count) {
    const Cell& was = CellAt(before, place);
    const Cell& now = CellAt(after, place);
    const bool halfOfOne = (place == from - 1 && CellWidth(was.Char) == 2) ||
                           (place == from + count && was.Char == SecondHalf);
    return halfOfOne && now == Cell{U' ', was.Attr};
}

void CheckWrite(const ScreenModel& before, const ScreenModel& after, std::string_view text) {
    long bells = 0;
    bool plain = true;
    for (char c : text) {
        bells += c == 7;
        plain = plain && !IsControl(static_cast<std::uint8_t>(c));
    }
    FUZZ_CHECK(after.BellsRung == before.BellsRung + bells, "each bell character rings once");
    FUZZ_CHECK(after.CurrentAttribute == before.CurrentAttribute, "writing keeps the colours");
    const int from = PlaceOf(before);
    const int count = static_cast<int>(text.size());
    // Writing the last cell scrolls the screen; short of it, the text lies where it was written.
    if (!plain || from + count >= CellCount) return;
    for (int place = 0; place < CellCount; ++place) {
        const Cell& cell = CellAt(after, place);
        if (place >= from && place < from + count)
            FUZZ_CHECK((cell == Cell{CharacterOfByte(static_cast<std::uint8_t>(
                                         text[static_cast<std::size_t>(place - from)])),
                                     before.CurrentAttribute}),
                       "a character written fills the cell at the cursor in the current colours");
        else if (!BrokenHalf(before, after, place, from, count))
            FUZZ_CHECK(cell == CellAt(before, place), "writing touches only the cells written");
    }
    FUZZ_CHECK(PlaceOf(after) == from + count, "the cursor follows the text");
}

void CheckWideCharacters(const ScreenModel& screen) {
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            const bool wide = CellWidth(screen.At(column, row).Char) == 2;
            const bool second = screen.At(column, row).Char == SecondHalf;
            FUZZ_CHECK(
                !wide || (column < ScreenColumns && screen.At(column + 1, row).Char == SecondHalf),
                "a two-cell character has its second half beside it");
            FUZZ_CHECK(!second || (column > 1 && CellWidth(screen.At(column - 1, row).Char) == 2),
                       "a second half follows a two-cell character");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto take = [&input]() -> std::uint8_t {
        if (input.empty()) return 0;
        const auto byte = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        return byte;
    };
    // Operands that run below 1 and past the screen's size.
    auto takeSigned = [&take] { return static_cast<int>(static_cast<std::int8_t>(take())); };

    ScreenModel screen;
    while (!input.empty()) {
        const ScreenModel before = screen;
        switch (take() % 7) {
            case 0:
            case 1: {
                const std::string_view text = input.substr(0, take());
                input.remove_prefix(text.size());
                screen.WriteText(text);
                CheckWrite(before, screen, text);
                break;
            }
            case 2: {
                const int column = takeSigned(), row = takeSigned();
                screen.GoToXY(column, row);
                const bool onScreen =
                    column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
                FUZZ_CHECK(onScreen ? screen.CursorColumn == column && screen.CursorRow == row
                                    : screen.CursorColumn == before.CursorColumn &&
                                          screen.CursorRow == before.CursorRow,
                           "the cursor goes to a place on the screen and ignores any other");
                FUZZ_CHECK(screen.Cells == before.Cells, "moving the cursor writes nothing");
                break;
            }
            case 3: {
                const int colour = takeSigned();
                screen.SetTextColour(colour);
                FUZZ_CHECK(ForegroundOf(screen.CurrentAttribute) == (colour & 0x0F) &&
                               BackgroundOf(screen.CurrentAttribute) ==
                                   BackgroundOf(before.CurrentAttribute),
                           "the text colour changes only the foreground");
                FUZZ_CHECK(screen.Cells == before.Cells, "a colour writes nothing");
                break;
            }
            case 4: {
                const int colour = takeSigned();
                screen.SetBackground(colour);
                FUZZ_CHECK(BackgroundOf(screen.CurrentAttribute) == (colour & 0x07) &&
                               ForegroundOf(screen.CurrentAttribute) ==
                                   ForegroundOf(before.CurrentAttribute) &&
                               BlinkOf(screen.CurrentAttribute) == BlinkOf(before.CurrentAttribute),
                           "the background changes only the background");
                FUZZ_CHECK(screen.Cells == before.Cells, "a colour writes nothing");
                break;
            }
            case 5:
                screen.ClearScreen();
                for (int place = 0; place < CellCount; ++place)
                    FUZZ_CHECK((CellAt(screen, place) == Cell{' ', screen.CurrentAttribute}),
                               "a cleared screen is blank in the current colours");
                FUZZ_CHECK(screen.CursorColumn == 1 && screen.CursorRow == 1,
                           "clearing homes the cursor");
                break;
            case 6: {
                const std::string_view text = input.substr(0, take());
                input.remove_prefix(text.size());
                screen.WriteText(text, TextEncoding::Utf8);
                FUZZ_CHECK(screen.CurrentAttribute == before.CurrentAttribute,
                           "writing keeps the colours");
                break;
            }
        }
        CheckWideCharacters(screen);
        FUZZ_CHECK(screen.CursorColumn >= 1 && screen.CursorColumn <= ScreenColumns &&
                       screen.CursorRow >= 1 && screen.CursorRow <= ScreenRows,
                   "the cursor stays on the screen");
    }
    return 0;
}
