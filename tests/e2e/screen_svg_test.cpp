// The screen as a picture: the VGA colours, the runs cells are drawn in, and the SVG they make.
#include "e2e/screen_svg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace labeldesk::e2e {
namespace {

// A row from its glyphs (one UTF-8 character per cell) and a colour per cell.
std::vector<CellView> Row(const std::vector<std::string>& glyphs, const std::vector<int>& fg,
                          const std::vector<int>& bg, const std::vector<bool>& bold = {}) {
    std::vector<CellView> row;
    // `fg` and `bg` need an entry for each glyph, as they are indexed by the glyph's position;
    // `bold` may be shorter or left out, and cells past its end are plain.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        row.push_back({glyphs[i], fg[i], bg[i], i < bold.size() && bold[i]});
    return row;
}

// The search resumes one character past each hit, so overlapping hits would count separately; the
// tag openings counted below cannot overlap.
std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST(VgaColour, GivesThePcPaletteAndLightGreyOnBlackForTheTerminalsOwnColours) {
    // The index is the PC colour number, whose order differs from ANSI's: 1 is blue and 4 is red.
    // Colour 6 is brown, with its green halved to 55, not the dark yellow the pattern of the
    // others would give.
    const char* expected[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(VgaColour(colour, true), expected[colour]) << colour;
        EXPECT_EQ(VgaColour(colour, false), expected[colour]) << colour;
    }
    // 16 is the first number past the palette. Only for colours like these does the `foreground`
    // flag change the answer.
    for (int colour : {DefaultColour, OtherColour, 16}) {
        EXPECT_EQ(VgaColour(colour, true), "#AAAAAA") << colour;
        EXPECT_EQ(VgaColour(colour, false), "#000000") << colour;
    }
}

// A background run: where it starts, how many cells, which colour.
CellRun Fill(int column, int length, int colour) { return {column, length, colour, false, {}}; }

TEST(BackgroundRuns, CoverTheRowInMaximalRunsOfOneColour) {
    struct Case {
        std::vector<int> backgrounds;
        std::vector<CellRun> runs;
    };
    // Columns count from 1 and the lengths add up to the row. In the second case the runs start at
    // 1, 3 and 6 with lengths 2 + 3 + 1 = 6, and colour 1 coming back makes a new run.
    const Case cases[] = {
        {{1, 1, 1}, {Fill(1, 3, 1)}},
        {{1, 1, 4, 4, 4, 1}, {Fill(1, 2, 1), Fill(3, 3, 4), Fill(6, 1, 1)}},
        {{DefaultColour, 7, 7}, {Fill(1, 1, DefaultColour), Fill(2, 2, 7)}},
        {{2}, {Fill(1, 1, 2)}},
    };
    for (const Case& c : cases) {
        const std::size_t n = c.backgrounds.size();
        // Glyphs and foregrounds that change from cell to cell must not split a background run.
        std::vector<std::string> glyphs;
        std::vector<int> fg;
        for (std::size_t i = 0; i < n; ++i) {
            glyphs.push_back(i % 2 ? " " : "x");
            fg.push_back(static_cast<int>(i % 16));
        }
        // The comparison takes in every field of `CellRun`, so a background run must also leave
        // `Bold` false and `Text` empty, as `Fill` does.
        EXPECT_EQ(BackgroundRuns(Row(glyphs, fg, c.backgrounds)), c.runs)
            << "backgrounds starting " << c.backgrounds.front() << ", " << n << " cells";
    }
}

TEST(TextRuns, JoinGlyphsOfOneColourAcrossBlanksAndLeaveOutBlanksAtTheirEnds) {
    constexpr int W = 15;  // White
    constexpr int Y = 14;  // Yellow
    struct Case {
        const char* what;
        std::vector<CellView> row;
        std::vector<CellRun> runs;
    };
    // `Length` counts cells, not bytes: "│éx" is six bytes of UTF-8 but three cells. Blanks
    // trimmed from the front move `Column` on, so "AB" after two blanks starts at 3. An empty cell
    // adds a space to `Text`, which keeps one glyph for each cell of the run.
    const Case cases[] = {
        {"blanks around a word",
         Row({" ", " ", "A", "B", " "}, {W, W, W, W, W}, {1, 1, 1, 1, 1}),
         {{3, 2, W, false, "AB"}}},
        {"a blank of another colour inside a word",
         Row({"A", " ", "B"}, {W, 1, W}, {1, 4, 1}),
         {{1, 3, W, false, "A B"}}},
        {"two colours side by side",
         Row({"A", "B"}, {Y, W}, {1, 1}),
         {{1, 1, Y, false, "A"}, {2, 1, W, false, "B"}}},
        {"blanks between two colours belong to neither",
         Row({"A", " ", " ", "B"}, {Y, Y, W, W}, {1, 1, 1, 1}),
         {{1, 1, Y, false, "A"}, {4, 1, W, false, "B"}}},
        {"bold apart from plain",
         Row({"A", "B"}, {W, W}, {1, 1}, {true, false}),
         {{1, 1, W, true, "A"}, {2, 1, W, false, "B"}}},
        {"a glyph of several bytes is one cell",
         Row({"│", "é", "x"}, {W, W, W}, {1, 1, 1}),
         {{1, 3, W, false, "│éx"}}},
        {"an empty cell is a blank",
         Row({"A", "", "B"}, {W, W, W}, {1, 1, 1}),
         {{1, 3, W, false, "A B"}}},
        {"the same colour again after another",
         Row({"A", "B", "C"}, {W, Y, W}, {1, 1, 1}),
         {{1, 1, W, false, "A"}, {2, 1, Y, false, "B"}, {3, 1, W, false, "C"}}},
        {"nothing but blanks", Row({" ", " "}, {W, Y}, {1, 1}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextRuns(c.row), c.runs) << c.what;
}

TEST(ScreenSvg, DrawsEachRunAtItsCellsInItsColours) {
    // Three columns by two rows give 3 * 9 = 27 by 2 * 16 = 32 pixels.
    const ScreenCells screen = {
        Row({"<", "&", ">"}, {14, 14, 14}, {1, 1, 1}),
        Row({" ", "O", "k"}, {7, 15, 15}, {1, 4, 4}, {false, true, true}),
    };
    const std::string svg = ScreenSvg(screen);
    // `rfind` from position 0 can match only at the very start, so this checks how the document
    // begins.
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << svg;
    EXPECT_NE(svg.find("width=\"27\" height=\"32\" viewBox=\"0 0 27 32\""), std::string::npos)
        << svg;
    EXPECT_NE(svg.find("monospace"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // One rectangle per background run, one text per foreground run.
    EXPECT_EQ(Count(svg, "<rect "), 3u) << svg;
    EXPECT_EQ(Count(svg, "<text "), 2u) << svg;
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"27\" height=\"16\" fill=\"#0000AA\"/>"),
              std::string::npos)
        << svg;
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"16\" width=\"9\" height=\"16\" fill=\"#0000AA\"/>"),
              std::string::npos)
        << svg;
    // Columns 2 and 3 of the second row: x is (2 - 1) * 9 = 9, the width 2 * 9 = 18, and y one row
    // down, 16.
    EXPECT_NE(svg.find("<rect x=\"9\" y=\"16\" width=\"18\" height=\"16\" fill=\"#AA0000\"/>"),
              std::string::npos)
        << svg;
    // Each glyph at its own cell; markup in the text is escaped.
    EXPECT_NE(svg.find("x=\"0 9 18\" y=\"12\" fill=\"#FFFF55\">&lt;&amp;&gt;</text>"),
              std::string::npos)
        << svg;
    // The leading blank is not drawn, so the x list starts at the second cell. The baseline lies
    // 12 pixels below the row's top: 16 + 12 = 28.
    EXPECT_NE(svg.find("x=\"9 18\" y=\"28\" fill=\"#FFFFFF\" font-weight=\"bold\">Ok</text>"),
              std::string::npos)
        << svg;
    // The rectangles come first, so no background covers a glyph.
    EXPECT_LT(svg.rfind("<rect "), svg.find("<text "));
}

TEST(ScreenSvg, KeepsGlyphsAsUtf8AndTurnsControlsIntoBlanks) {
    // XML 1.0 does not allow U+0001 even as a character reference, so escaping it would not do; a
    // blank in its place keeps the later glyphs at their cells.
    const ScreenCells screen = {Row({"│", "\x01", "\"", "é"}, {15, 15, 15, 15}, {1, 1, 1, 1})};
    const std::string svg = ScreenSvg(screen);
    EXPECT_NE(svg.find(">│ &quot;é</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

}  // namespace
}  // namespace labeldesk::e2e
