#include "console/screen_model.h"

namespace labeldesk {

void ScreenModel::ClearScreen() {
    for (auto& row : Cells)
        for (auto& cell : row) cell = Cell{' ', CurrentAttribute};
    CursorColumn = 1;
    CursorRow = 1;
}

void ScreenModel::GoToXY(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    CursorColumn = column;
    CursorRow = row;
}

void ScreenModel::SetTextColour(int colour) {
    CurrentAttribute = static_cast<std::uint8_t>((CurrentAttribute & 0x70) | (colour & 0x0F));
}

void ScreenModel::SetBackground(int colour) {
    CurrentAttribute =
        static_cast<std::uint8_t>((CurrentAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void ScreenModel::ScrollUp() {
    for (int row = 0; row + 1 < ScreenRows; ++row) Cells[row] = Cells[row + 1];
    for (auto& cell : Cells[ScreenRows - 1]) cell = Cell{' ', CurrentAttribute};
}

void ScreenModel::LineFeed() {
    if (CursorRow == ScreenRows)
        ScrollUp();
    else
        ++CursorRow;
}

void ScreenModel::WriteText(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        switch (byte) {
            case 7:
                ++BellsRung;
                break;
            case 8:
                if (CursorColumn > 1) --CursorColumn;
                break;
            case 10:
                LineFeed();
                break;
            case 13:
                CursorColumn = 1;
                break;
            default:
                Cells[CursorRow - 1][CursorColumn - 1] = Cell{byte, CurrentAttribute};
                // The wrap happens as the character fills column 80, so the screen scrolls only
                // when column 80 of row 25 is written, never when the cursor merely reaches row 25.
                if (++CursorColumn > ScreenColumns) {
                    CursorColumn = 1;
                    LineFeed();
                }
        }
    }
}

void ScreenModel::WriteLine(std::string_view text) {
    WriteText(text);
    WriteText("\r\n");
}

std::string ScreenModel::RowText(int row, int from, int to) const {
    std::string text;
    for (int column = from; column <= to; ++column)
        text.push_back(static_cast<char>(At(column, row).Char));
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
