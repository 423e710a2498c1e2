// The 80x25 text screen as a plain value: cells of (character, attribute byte), the cursor and the
// current attribute, with the PC console's writing rules. A character that takes two cells holds
// its cell and the next, which is marked as its second half. Nothing here knows a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/cp437.h"
#include "console/text_encoding.h"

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

// The mark of the second cell of a two-cell character: past Unicode, so never a character.
constexpr char32_t SecondHalf = 0x110000;

// The character a code page 437 byte of the program's texts puts in a cell.
constexpr char32_t CharacterOfByte(std::uint8_t byte) {
    return byte == 0 ? char32_t{0} : Cp437ToUnicode(byte);
}

// Four bytes, as a PC's text screen has two: a screen of them is copied and compared whole at
// each step from label to label.
struct Cell {
    // The character shown: 21 bits hold any, and the second-half mark. A code page 437 byte is
    // its glyph, but for 0, a blank the PC keeps apart from the space.
    char32_t Char : 24 = U' ';
    std::uint8_t Attr = StartAttribute;  // in the fourth byte
    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell> &&
              SecondHalf < (char32_t{1} << 24));

// One row of cells, compared whole: as the bytes of its cells, which hold nothing else, rather
// than a cell at a time.
struct ScreenRow : std::array<Cell, ScreenColumns> {
    friend bool operator==(const ScreenRow& one, const ScreenRow& other) {
        return std::memcmp(one.data(), other.data(), sizeof(Cell) * ScreenColumns) == 0;
    }
};

struct ScreenModel {
    std::array<ScreenRow, ScreenRows> Cells{};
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
    // The program's own texts: code page 437 bytes, each its glyph in one cell.
    void WriteText(std::string_view text);
    void WriteLine(std::string_view text);
    // A field's bytes in its encoding.
    void WriteText(std::string_view text, TextEncoding encoding);
    // Characters by their width; bell, backspace, line feed and carriage return act as in
    // WriteText, and a character of no width is not written.
    void WriteCharacters(std::u32string_view characters);

    // Characters of one row, columns from..to inclusive, as code page 437 bytes: '?' for a
    // character the code page lacks, nothing for the second half of a two-cell one.
    std::string RowText(int row, int from = 1, int to = ScreenColumns) const;
    // The same characters as UTF-8.
    std::string RowUtf8(int row, int from = 1, int to = ScreenColumns) const;
    // Two grids for test failures: the characters (control bytes as '?'), then the attributes in
    // hex.
    std::string Dump() const;

  private:
    // Bell, backspace, line feed and carriage return; false for any other character.
    bool Control(char32_t character);
    void WriteCharacter(char32_t character);
    // Puts a character of `width` cells at the cursor and moves the cursor on.
    void Put(char32_t character, int width);
    // Blanks what is left of a two-cell character whose other half the cell at `column` was.
    void BreakWide(int column, int row);
    void LineFeed();
    void ScrollUp();
};

}  // namespace labeldesk
