/*
 * Writes characters into a grid of cells held in memory and reads them back as text. Each write
 * first tries the character as a control, which moves the cursor or counts a bell, and otherwise
 * stores it with the current attribute and advances the cursor. Filling the last column wraps to
 * the next row, and a line feed on the bottom row scrolls the grid. Row and column indexing has no
 * bounds check, so the writing code relies on the cursor staying within 1..80 and 1..25.
 */
#include "console/screen_model.h"

#include "console/cp437.h"
#include "console/utf8.h"

namespace labeldesk {

void ScreenModel::ClearScreen() {
    for (auto& row : Cells)
        for (auto& cell : row) cell = Cell{' ', CurrentAttribute};
    CursorColumn = 1;
    CursorRow = 1;
}

// A position outside the screen is ignored whole: the cursor keeps both its old column and its old
// row.
void ScreenModel::GoToXY(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    CursorColumn = column;
    CursorRow = row;
}

void ScreenModel::SetTextColour(int colour) {
    // The mask 0x70 keeps the background but drops the blink bit: 0x9E with colour 7 becomes 0x17.
    CurrentAttribute = static_cast<std::uint8_t>((CurrentAttribute & 0x70) | (colour & 0x0F));
}

void ScreenModel::SetBackground(int colour) {
    // Unlike the text colour, this keeps the blink bit: 0x9E with background 4 becomes 0xCE.
    CurrentAttribute =
        static_cast<std::uint8_t>((CurrentAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void ScreenModel::ScrollUp() {
    // Copying from the top down reads each row before it is overwritten.
    for (int row = 0; row + 1 < ScreenRows; ++row) Cells[row] = Cells[row + 1];
    for (auto& cell : Cells[ScreenRows - 1]) cell = Cell{' ', CurrentAttribute};
}

void ScreenModel::LineFeed() {
    if (CursorRow == ScreenRows)
        ScrollUp();
    else
        ++CursorRow;
}

bool ScreenModel::Control(char32_t character) {
    switch (character) {
        case 7:
            ++BellsRung;
            return true;
        case 8:
            // Backspace only moves the cursor; the cell keeps its character, and column 1 is a
            // stop.
            if (CursorColumn > 1) --CursorColumn;
            return true;
        case 10:
            LineFeed();
            return true;
        case 13:
            CursorColumn = 1;
            return true;
        default:
            return false;
    }
}

void ScreenModel::BreakWide(int column, int row) {
    auto& line = Cells[row - 1];
    Cell& cell = line[column - 1];
    // Only the character is blanked, so the orphaned half keeps its own attribute.
    if (cell.Char == SecondHalf) {
        if (column > 1) line[column - 2].Char = U' ';
    } else if (column < ScreenColumns && line[column].Char == SecondHalf) {
        line[column].Char = U' ';
    }
}

void ScreenModel::Put(char32_t character, int width) {
    // A two-cell character does not fit in column 80: it goes to the next row, as on a terminal.
    if (width == 2 && CursorColumn == ScreenColumns) {
        // The blank fills column 80 and wraps, perhaps scrolling, so the row must be looked up
        // after this.
        Put(U' ', 1);
    }
    auto& line = Cells[CursorRow - 1];
    // Must run before the cells are overwritten, while the old halves can still be recognised.
    // With a wide character in columns 10-11, writing at 11 blanks 10.
    for (int half = 0; half < width; ++half) BreakWide(CursorColumn + half, CursorRow);
    line[CursorColumn - 1] = Cell{character, CurrentAttribute};
    if (width == 2) line[CursorColumn] = Cell{SecondHalf, CurrentAttribute};
    // The wrap happens as the character fills column 80, so the screen scrolls only when column
    // 80 of row 25 is written, never when the cursor merely reaches row 25.
    CursorColumn += width;
    if (CursorColumn > ScreenColumns) {
        CursorColumn = 1;
        LineFeed();
    }
}

void ScreenModel::WriteText(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (Control(byte)) continue;
        Put(CharacterOfByte(byte), 1);
    }
}

void ScreenModel::WriteText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) {
        WriteText(text);
        return;
    }
    ForEachUtf8Character(text, [this](char32_t character, std::string_view) {
        WriteCharacter(character);
        return true;
    });
}

void ScreenModel::WriteCharacters(std::u32string_view characters) {
    for (char32_t character : characters) WriteCharacter(character);
}

void ScreenModel::WriteCharacter(char32_t character) {
    if (Control(character)) return;
    if (const int width = CellWidth(character); width > 0) Put(character, width);
}

void ScreenModel::WriteLine(std::string_view text) {
    WriteText(text);
    // Text that exactly fills the row has already wrapped, so this then leaves an empty row below
    // it.
    WriteText("\r\n");
}

std::string ScreenModel::RowText(int row, int from, int to) const {
    std::string text;
    for (int column = from; column <= to; ++column) {
        const char32_t character = At(column, row).Char;
        if (character == SecondHalf) continue;
        // Zero has no byte in UnicodeToCp437 and would otherwise come out as '?'.
        if (character == 0) {
            text.push_back('\0');
            continue;
        }
        const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
        text.push_back(byte ? static_cast<char>(*byte) : '?');
    }
    return text;
}

std::string ScreenModel::RowUtf8(int row, int from, int to) const {
    std::string text;
    for (int column = from; column <= to; ++column) {
        const char32_t character = At(column, row).Char;
        if (character == SecondHalf) continue;
        AppendUtf8(text, character == 0 ? U' ' : character);
    }
    return text;
}

std::string ScreenModel::Dump() const {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (const auto& row : Cells) {
        for (const auto& cell : row)
            text.push_back(cell.Char < 32 || cell.Char > 126 ? '?' : char(cell.Char));
        text.push_back('\n');
    }
    for (const auto& row : Cells) {
        for (const auto& cell : row) {
            text.push_back(Hex[cell.Attr >> 4]);
            text.push_back(Hex[cell.Attr & 15]);
        }
        text.push_back('\n');
    }
    text += "cursor " + std::to_string(CursorColumn) + "," + std::to_string(CursorRow) + "\n";
    return text;
}

}  // namespace labeldesk
