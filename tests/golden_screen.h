// A screen written down once in a file of tests/golden/ and reviewed there: every cell's glyph,
// then every cell's colours as a letter that the file's key turns into an attribute byte. The
// unit tests hold the screen model to it and the end-to-end tests what a terminal shows, so the
// screen is typed once, apart from the program's own tables. With LABELDESK_UPDATE_GOLDEN=1 the
// unit test that owns a file writes it afresh from the program, to be read over before it goes in.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/expected_colours.h"

namespace labeldesk::expected {

constexpr int GoldenColumns = 80;
constexpr int GoldenRows = 25;

struct GoldenCell {
    std::string Glyph = " ";  // UTF-8
    std::uint8_t Attribute = 0;
};

struct GoldenScreen {
    std::array<std::array<GoldenCell, GoldenColumns>, GoldenRows> Cells{};
    // 1-based, as the screen's own places are.
    GoldenCell& At(int column, int row) { return Cells[row - 1][column - 1]; }
    const GoldenCell& At(int column, int row) const { return Cells[row - 1][column - 1]; }
};

inline std::filesystem::path GoldenPath(std::string_view name) {
    return std::filesystem::path(LABELDESK_SOURCE_DIR) / "tests" / "golden" / name;
}

inline bool UpdatingGolden() {
    const char* update = std::getenv("LABELDESK_UPDATE_GOLDEN");
    return update != nullptr && std::string_view(update) == "1";
}

inline const char* PcColourName(int colour) {
    static constexpr const char* Names[] = {"Black",    "Blue",         "Green",      "Cyan",
                                            "Red",      "Magenta",      "Brown",      "LightGray",
                                            "DarkGray", "LightBlue",    "LightGreen", "LightCyan",
                                            "LightRed", "LightMagenta", "Yellow",     "White"};
    return Names[colour & 15];
}

// What the key says of an attribute, after its letter and hex: "White on Blue", and " blinking".
inline std::string AttributeWords(std::uint8_t attribute) {
    std::string words =
        std::string(PcColourName(attribute & 15)) + " on " + PcColourName((attribute >> 4) & 7);
    if ((attribute & BlinkBit) != 0) words += ", blinking";
    return words;
}

namespace golden_detail {

// Each row ends with this, so that no editor or diff takes the blanks at its end away.
constexpr char RowEnd = '|';

inline std::string Hex(std::uint8_t byte) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[byte >> 4], Digits[byte & 15]};
}

// The UTF-8 characters of a row, without its end mark; none when the row is not 80 of them and
// the mark.
inline std::optional<std::array<std::string, GoldenColumns>> SplitRow(std::string_view line) {
    if (line.empty() || line.back() != RowEnd) return std::nullopt;
    line.remove_suffix(1);
    std::array<std::string, GoldenColumns> glyphs;
    std::size_t at = 0;
    for (std::string& glyph : glyphs) {
        if (at >= line.size()) return std::nullopt;
        const auto lead = static_cast<unsigned char>(line[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        glyph = std::string(line.substr(at, length));
        at += length;
    }
    if (at != line.size()) return std::nullopt;
    return glyphs;
}

}  // namespace golden_detail

// The file as `WriteGoldenScreen` writes it: comment lines (#), 25 rows of glyphs, 25 rows of
// colour letters, then the key, a line a letter: "w 1F White on Blue".
struct GoldenRead {
    std::optional<GoldenScreen> Screen;
    std::map<char, std::uint8_t> Key;
    std::string Fault;  // why the file could not be read
};

inline GoldenRead ReadGoldenScreen(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, {}, "cannot read " + path.string()};
    std::string line;
    std::array<std::string, 2 * GoldenRows> rows;
    std::size_t rowCount = 0;
    std::map<char, std::uint8_t> key;
    int lineNumber = 0;
    auto fault = [&](const std::string& why) {
        return GoldenRead{
            std::nullopt, {}, path.string() + ":" + std::to_string(lineNumber) + ": " + why};
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.starts_with("#")) continue;
        if (rowCount < rows.size()) {
            rows[rowCount++] = line;
            continue;
        }
        std::istringstream words(line);
        std::string letter, hex;
        words >> letter >> hex;
        std::string said;
        std::getline(words >> std::ws, said);
        if (letter.size() != 1 || hex.size() != 2 ||
            hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return fault("a key line is a letter, an attribute in hex and its colours");
        const auto attribute = static_cast<std::uint8_t>(std::stoi(hex, nullptr, 16));
        // The words are what a reader goes by: they may not say another colour than the hex.
        if (said != AttributeWords(attribute))
            return fault("attribute " + hex + " is " + AttributeWords(attribute) + ", not " + said);
        if (!key.emplace(letter[0], attribute).second) return fault("a letter twice in the key");
    }
    if (rowCount < rows.size()) return fault("fewer than 25 rows of glyphs and 25 of colours");
    GoldenScreen screen;
    for (int row = 1; row <= GoldenRows; ++row) {
        const auto glyphs = golden_detail::SplitRow(rows[row - 1]);
        const auto letters = golden_detail::SplitRow(rows[GoldenRows + row - 1]);
        if (!glyphs || !letters)
            return {std::nullopt,
                    {},
                    path.string() + ": row " + std::to_string(row) +
                        " is not 80 cells and a closing |"};
        for (int column = 1; column <= GoldenColumns; ++column) {
            const std::string& letter = (*letters)[column - 1];
            const auto known = key.find(letter[0]);
            if (letter.size() != 1 || known == key.end())
                return {std::nullopt,
                        {},
                        path.string() + ": colour \"" + letter + "\" at column " +
                            std::to_string(column) + " row " + std::to_string(row) +
                            " is not in the key"};
            screen.At(column, row) = {(*glyphs)[column - 1], known->second};
        }
    }
    return {screen, key, {}};
}

// Writes `screen` to `path` under the comment `about`. Letters the file at `path` already gives
// an attribute keep it, so that a change shows as the cells that changed; a new attribute takes
// the first letter not taken.
inline bool WriteGoldenScreen(const std::filesystem::path& path, const GoldenScreen& screen,
                              std::string_view about) {
    std::map<std::uint8_t, char> letters;
    for (const auto& [letter, attribute] : ReadGoldenScreen(path).Key) letters[attribute] = letter;
    std::string taken;
    for (const auto& [attribute, letter] : letters) taken += letter;
    for (const auto& row : screen.Cells)
        for (const GoldenCell& cell : row) {
            if (letters.contains(cell.Attribute)) continue;
            for (char letter = 'a'; letter <= 'z'; ++letter)
                if (taken.find(letter) == std::string::npos) {
                    letters[cell.Attribute] = letter;
                    taken += letter;
                    break;
                }
        }
    std::string text;
    for (std::string_view rest = about; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        text += "# " + std::string(rest.substr(0, end)) + "\n";
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    text += "#\n# Glyphs, 25 rows of 80, each closed by " + std::string(1, golden_detail::RowEnd) +
            ":\n";
    for (const auto& row : screen.Cells) {
        for (const GoldenCell& cell : row) text += cell.Glyph;
        text += golden_detail::RowEnd;
        text += '\n';
    }
    text += "# Colours, a letter a cell, as the key below gives them:\n";
    for (const auto& row : screen.Cells) {
        for (const GoldenCell& cell : row) text += letters.at(cell.Attribute);
        text += golden_detail::RowEnd;
        text += '\n';
    }
    text += "# Key: letter, attribute byte in hex (background, then foreground), colours.\n";
    // In the order the colours first come on the screen.
    std::string listed;
    for (const auto& row : screen.Cells)
        for (const GoldenCell& cell : row) {
            const char letter = letters.at(cell.Attribute);
            if (listed.find(letter) != std::string::npos) continue;
            listed += letter;
            text += std::string(1, letter) + " " + golden_detail::Hex(cell.Attribute) + " " +
                    AttributeWords(cell.Attribute) + "\n";
        }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace labeldesk::expected
