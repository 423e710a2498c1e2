// The 80x25 text screen as a plain value: cells of (code page 437 byte, attribute byte), the cursor
// and the current attribute, with the PC console's writing rules. Nothing here knows a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace labeldesk {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// Colour numbers of the PC text mode.
enum Colour : std::uint8_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}
constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
constexpr bool BlinkOf(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

// LightGray on Black: the attribute a console has before the program sets one. The terminal shows
// it in the terminal's own default colours.
constexpr std::uint8_t StartAttribute = MakeAttribute(LightGray, Black);

struct Cell {
    std::uint8_t Char = ' ';
    std::uint8_t Attr = StartAttribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenModel {
    std::array<std::array<Cell, ScreenColumns>, ScreenRows> Cells{};
    int CursorColumn = 1;  // 1-based
    int CursorRow = 1;     // 1-based
    std::uint8_t CurrentAttribute = StartAttribute;
    int BellsRung = 0;  // counts character 7 written; the terminal rings and the count stays

    friend bool operator==(const ScreenModel&, const ScreenModel&) = default;

    const Cell& At(int column, int row) const { return Cells[row - 1][column - 1]; }

    void ClearScreen();
    void GoToXY(int column, int row);
    void SetTextColour(int colour);
    void SetBackground(int colour);
    void WriteText(std::string_view text);
    void WriteLine(std::string_view text);

    // Characters of one row, columns from..to inclusive, as bytes.
    std::string RowText(int row, int from = 1, int to = ScreenColumns) const;
    // Two grids for test failures: the characters (control bytes as '?'), then the attributes in
    // hex.
    std::string Dump() const;

  private:
    void LineFeed();
    void ScrollUp();
};

}  // namespace labeldesk
