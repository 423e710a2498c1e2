// Layouts by name and by geometry, and the PDF of a sheet read back as poppler reads it: where
// each line lands, in which font, as which characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "label/sheet_layout.h"
#include "printer/cups_printer.h"
#include "printer/sheet_printer.h"
#include "sheet/render_sheet.h"
#include "support/test_folder.h"
#include "tests/pdf_reading.h"

namespace labeldesk {
namespace {

constexpr double Mm = 72.0 / 25.4;
constexpr double Inch = 25.4;

struct LayoutCase {
    const char* Text;
    double PageWidth, PageHeight;
    int Columns, Rows;
    double LabelWidth, LabelHeight, Left, Top, ColumnPitch, RowPitch;
};

TEST(SheetLayout, KnownNamesAndCustomGeometriesGiveTheirMeasures) {
    const LayoutCase cases[] = {
        {"a4-3x7", 210, 297, 3, 7, 63.5, 38.1, 7.2, 15.15, 66.0, 38.1},
        {"a4-2x7", 210, 297, 2, 7, 99.1, 38.1, 4.65, 15.15, 101.6, 38.1},
        {"a4-3x8", 210, 297, 3, 8, 63.5, 33.9, 7.2, 12.9, 66.0, 33.9},
        {"letter-3x10", 8.5 * Inch, 11 * Inch, 3, 10, 2.625 * Inch, 1 * Inch, 0.1875 * Inch,
         0.5 * Inch, 2.75 * Inch, 1 * Inch},
        {"letter-2x10", 8.5 * Inch, 11 * Inch, 2, 10, 4 * Inch, 1 * Inch, 0.15625 * Inch,
         0.5 * Inch, 4.1875 * Inch, 1 * Inch},
        {"roll-62x29", 62, 29, 1, 1, 62, 29, 0, 0, 62, 29},
        {"roll-89x28", 89, 28, 1, 1, 89, 28, 0, 0, 89, 28},
        {"roll-89x36", 89, 36, 1, 1, 89, 36, 0, 0, 89, 36},
        {"roll-29x90", 29, 90, 1, 1, 29, 90, 0, 0, 29, 90},
        {"roll-54x25", 54, 25, 1, 1, 54, 25, 0, 0, 54, 25},
        {"roll-102x51", 4 * Inch, 2 * Inch, 1, 1, 4 * Inch, 2 * Inch, 0, 0, 4 * Inch, 2 * Inch},
        {"roll-102x152", 4 * Inch, 6 * Inch, 1, 1, 4 * Inch, 6 * Inch, 0, 0, 4 * Inch, 6 * Inch},
        // A continuous roll's page is its longest label.
        {"roll-62", 62, 100, 1, 1, 62, 100, 0, 0, 62, 100},
        {"custom:100x150.5:2x3:48x45:1.5,2:50,47", 100, 150.5, 2, 3, 48, 45, 1.5, 2, 50, 47},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const LayoutChoice choice = ParseLayout(c.Text);
        ASSERT_TRUE(choice.Layout) << choice.Refusal;
        const SheetLayout& l = *choice.Layout;
        EXPECT_EQ(l.Name, c.Text);
        EXPECT_NEAR(l.PageWidth, c.PageWidth, 1e-9);
        EXPECT_NEAR(l.PageHeight, c.PageHeight, 1e-9);
        EXPECT_EQ(l.Columns, c.Columns);
        EXPECT_EQ(l.Rows, c.Rows);
        EXPECT_NEAR(l.LabelWidth, c.LabelWidth, 1e-9);
        EXPECT_NEAR(l.LabelHeight, c.LabelHeight, 1e-9);
        EXPECT_NEAR(l.Left, c.Left, 1e-9);
        EXPECT_NEAR(l.Top, c.Top, 1e-9);
        EXPECT_NEAR(l.ColumnPitch, c.ColumnPitch, 1e-9);
        EXPECT_NEAR(l.RowPitch, c.RowPitch, 1e-9);
        // Only the roll too narrow for a line across has its lines down its length.
        EXPECT_EQ(l.Turned, std::string(c.Text) == "roll-29x90");
        EXPECT_EQ(l.Continuous, std::string(c.Text) == "roll-62");
    }
}

TEST(SheetLayout, MediaIsNamedAsThePrintServerKnowsIt) {
    const struct {
        const char *Layout, *Media;
    } cases[] = {
        {"a4-3x7", "iso_a4_210x297mm"},
        {"a4-2x7", "iso_a4_210x297mm"},
        {"letter-3x10", "na_letter_8.5x11in"},
        {"roll-89x36", "custom_89x36mm_89x36mm"},
        {"roll-29x90", "custom_29x90mm_29x90mm"},
        {"roll-54x25", "custom_54x25mm_54x25mm"},
        {"roll-102x152", "na_index-4x6_4x6in"},
        {"roll-102x51", "custom_4x2in_4x2in"},
        // The longest label a continuous roll can have: five lines.
        {"roll-62", "custom_62x26mm_62x26mm"},
        {"custom:100x150.5:2x3:48x45:1.5,2:50,47", "custom_100x150.5mm_100x150.5mm"},
    };
    for (const auto& c : cases) {
        const LayoutChoice choice = ParseLayout(c.Layout);
        ASSERT_TRUE(choice.Layout) << c.Layout;
        EXPECT_EQ(MediaName(*choice.Layout), c.Media) << c.Layout;
    }
}

// On the 62 mm roll 30 characters across make 9.1 point type, a line of 3.87 mm: a label is its
// lines and 3 mm before and after, in whole millimetres, never below 13.
TEST(SheetLayout, AContinuousLabelIsAsLongAsItsLinesNeedWithinItsLimits) {
    const SheetLayout roll = *ParseLayout("roll-62").Layout;
    const struct {
        int Lines;
        double Length;
    } cases[] = {{0, 13}, {1, 13}, {2, 14}, {3, 18}, {4, 22}, {5, 26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines);
        const PageSize page = PageSizeFor(roll, c.Lines);
        EXPECT_DOUBLE_EQ(page.Width, 62);
        EXPECT_DOUBLE_EQ(page.Height, c.Length);
        EXPECT_DOUBLE_EQ(JobPageSize(roll, c.Lines).Height, c.Length);
        EXPECT_EQ(MediaName(JobPageSize(roll, c.Lines)),
                  "custom_62x" + std::to_string(static_cast<int>(c.Length)) + "mm_62x" +
                      std::to_string(static_cast<int>(c.Length)) + "mm");
        // Whatever the rounding, the lines and both paddings fit.
        EXPECT_GE(page.Height, c.Lines * TypeSizeFor(roll) * LineSpacing / Mm + 2 * FeedPadding);
    }
    // Every other layout's page is its own, however many lines a label has.
    const SheetLayout sheet = *ParseLayout("a4-3x7").Layout;
    for (int lines : {0, 1, 5}) {
        EXPECT_DOUBLE_EQ(PageSizeFor(sheet, lines).Height, 297);
        EXPECT_EQ(MediaName(JobPageSize(sheet, lines)), "iso_a4_210x297mm");
    }
}

// The drawn block ends at the last line that holds more than the padding a field is filled with.
TEST(SheetLayout, TheDrawnBlockEndsAtTheLastLineThatIsNotBlank) {
    const struct {
        std::array<std::string_view, 5> Lines;
        int Drawn;
    } cases[] = {
        {{"", "", "", "", ""}, 0},      {{"   ", std::string_view("\0\xFF ", 3), "", "", ""}, 0},
        {{"one", "", "", "", ""}, 1},   {{"one", "   ", "", "", "  "}, 1},
        {{"", "", "three", "", ""}, 3}, {{"one", "", "", "", "five"}, 5},
        {{"", "", "", "", "\xFE"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Lines));
        EXPECT_EQ(DrawnLineCount(c.Lines), c.Drawn);
    }
}

TEST(SheetLayout, RefusesWhatCannotBePrintedSayingWhyAndNamingTheLayouts) {
    const struct {
        const char* Text;
        const char* Why;
    } cases[] = {
        {"a4-3x9", "is not known"},
        {"A4-3x7", "is not known"},
        {"", "is not known"},
        {"custom:210x297:3x7:63.5x38.1:7.2,15.15", "custom form"},
        {"custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1:1", "custom form"},
        {"custom:210x297:3.5x7:63.5x38.1:7.2,15.15:66,38.1", "custom form"},
        {"custom:210x297:3x7:63.5x38.1mm:7.2,15.15:66,38.1", "custom form"},
        {"custom:210x297:0x7:63.5x38.1:7.2,15.15:66,38.1", "columns and rows"},
        {"custom:210x297:3x7:63.5x38.1:7.2,15.15:60,38.1", "overlap"},
        {"custom:210x297:3x7:63.5x38.1:20,15.15:66,38.1", "leave the page"},
        {"custom:210x297:3x8:63.5x38.1:7.2,15.15:66,38.1", "leave the page"},
        {"custom:210x297:3x7:63.5x-38.1:7.2,15.15:66,38.1", "not positive"},
        // 7 mm across holds no three characters at 6 points inside the padding; 6.5 mm down no
        // line. How much more a label holds is for its own lines to say as it is printed.
        {"custom:210x297:30x7:7x38.1:0,0:7,38.1", "too small for a line of text"},
        {"custom:210x297:3x15:63.5x6.5:0,0:66,6.5", "too small for a line of text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const LayoutChoice choice = ParseLayout(c.Text);
        EXPECT_FALSE(choice.Layout);
        EXPECT_NE(choice.Refusal.find(c.Why), std::string::npos) << choice.Refusal;
        for (const char* name : {"a4-3x7", "letter-2x10", "roll-89x36", "custom:"})
            EXPECT_NE(choice.Refusal.find(name), std::string::npos) << choice.Refusal;
    }
    // Just big enough, both ways.
    EXPECT_TRUE(ParseLayout("custom:210x297:4x7:43x38.1:0,0:43,38.1").Layout);
    EXPECT_TRUE(ParseLayout("custom:210x297:3x15:63.5x17:0,0:66,17").Layout);
}

TEST(SheetSettings, StartOffsetAndOutlineAreCheckedOnTheirOwn) {
    const SettingsChoice plain = ParseSettings("a4-3x7", "", "", "");
    ASSERT_TRUE(plain.Settings);
    EXPECT_EQ(plain.Settings->Start, 1);
    EXPECT_EQ(plain.Settings->OffsetX, 0);
    EXPECT_FALSE(plain.Settings->Outline);

    const SettingsChoice set = ParseSettings("a4-3x7", "21", "-1.5,2", "1");
    ASSERT_TRUE(set.Settings) << set.Refusal;
    EXPECT_EQ(set.Settings->Start, 21);
    EXPECT_DOUBLE_EQ(set.Settings->OffsetX, -1.5);
    EXPECT_DOUBLE_EQ(set.Settings->OffsetY, 2);
    EXPECT_TRUE(set.Settings->Outline);

    const struct {
        const char *Start, *Offset, *Outline, *Why;
    } refused[] = {
        {"0", "", "", "1 to 21"},  {"22", "", "", "1 to 21"}, {"x", "", "", "1 to 21"},
        {"", "1", "", "X,Y"},      {"", "1,2,3", "", "X,Y"},  {"", "101,0", "", "X,Y"},
        {"", "", "yes", "0 or 1"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.Start) + "|" + r.Offset + "|" + r.Outline);
        const SettingsChoice choice = ParseSettings("a4-3x7", r.Start, r.Offset, r.Outline);
        EXPECT_FALSE(choice.Settings);
        EXPECT_NE(choice.Refusal.find(r.Why), std::string::npos) << choice.Refusal;
    }
    EXPECT_FALSE(ParseSettings("nonesuch", "1", "", "").Settings);
}

// ---- The PDF read back ----

struct Word {
    int Page;  // 0-based
    double XMin, YMin, XMax, YMax;
    std::string Text;
};

struct ReadBack {
    int Pages = 0;
    std::vector<Word> Words;
    const Word* Find(const std::string& text) const {
        for (const Word& word : Words)
            if (word.Text == text) return &word;
        return nullptr;
    }
};

class SheetPdf : public ::testing::Test {
  protected:
    std::string Render(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                       TextEncoding encoding = TextEncoding::Cp437) {
        const std::string path = Dir + "/sheet" + std::to_string(++Count) + ".pdf";
        const std::string failure = RenderSheetToFile(labels, settings, path, encoding);
        EXPECT_EQ(failure, "");
        return path;
    }

    static ReadBack Read(const std::string& path) {
        const std::string xml = CommandOutput("pdftotext -bbox-layout '" + path + "' - 2>&1");
        ReadBack back;
        static const std::regex word(
            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
        std::size_t at = 0;
        for (std::size_t page; (page = xml.find("<page ", at)) != std::string::npos;) {
            const std::size_t end = xml.find("</page>", page);
            const std::string body = xml.substr(page, end - page);
            for (std::sregex_iterator i(body.begin(), body.end(), word), e; i != e; ++i)
                back.Words.push_back({back.Pages, std::stod((*i)[1]), std::stod((*i)[2]),
                                      std::stod((*i)[3]), std::stod((*i)[4]), (*i)[5]});
            ++back.Pages;
            at = end;
        }
        return back;
    }

    static SheetSettings On(const char* layout) {
        SettingsChoice choice = ParseSettings(layout, "", "", "");
        EXPECT_TRUE(choice.Settings) << choice.Refusal;
        return choice.Settings.value_or(SheetSettings{});
    }

    const TempDir Folder;
    const std::string Dir = Folder.Path().string();
    int Count = 0;
};

LabelRecord Label(std::vector<std::string> lines) {
    LabelRecord label;
    for (std::size_t i = 0; i < lines.size(); ++i) label.Lines[i] = lines[i];
    return label;
}

std::string LineName(std::size_t label, int line) {
    return "L" + std::to_string(label + 1) + "-" + std::to_string(line + 1);
}

TEST_F(SheetPdf, EachLabelsLinesLieInOrderInsideItsPositionOnItsPage) {
    for (const char* layoutName : {"a4-3x7", "letter-3x10", "roll-62x29"}) {
        SCOPED_TRACE(layoutName);
        const SheetSettings settings = On(layoutName);
        const SheetLayout& l = settings.Layout;
        const std::size_t count = static_cast<std::size_t>(l.LabelsPerPage()) + 1;
        std::vector<LabelRecord> labels;
        for (std::size_t i = 0; i < count; ++i) {
            // Labels of one to five lines: a short block is centred, not pushed to the top.
            std::vector<std::string> lines;
            for (int line = 0; line <= static_cast<int>(i % 5); ++line)
                lines.push_back(LineName(i, line));
            labels.push_back(Label(lines));
        }
        const ReadBack back = Read(Render(labels, settings));
        // The label after a full page starts the next one.
        EXPECT_EQ(back.Pages, 2);
        for (std::size_t i = 0; i < count; ++i) {
            const int position = static_cast<int>(i) % l.LabelsPerPage();
            const double left = (l.Left + (position % l.Columns) * l.ColumnPitch) * Mm;
            const double top = (l.Top + (position / l.Columns) * l.RowPitch) * Mm;
            const double right = left + l.LabelWidth * Mm;
            const double bottom = top + l.LabelHeight * Mm;
            const int lines = static_cast<int>(i % 5) + 1;
            double above = top;
            double blockTop = 0;
            double blockBottom = 0;
            for (int line = 0; line < lines; ++line) {
                SCOPED_TRACE(LineName(i, line));
                const Word* word = back.Find(LineName(i, line));
                ASSERT_NE(word, nullptr);
                EXPECT_EQ(word->Page, static_cast<int>(i) / l.LabelsPerPage());
                EXPECT_GE(word->XMin, left);
                EXPECT_LE(word->XMax, right);
                EXPECT_GT(word->YMin, above - 0.01);
                EXPECT_LE(word->YMax, bottom);
                // Left-aligned at the padding.
                EXPECT_NEAR(word->XMin, left + LabelPadding * Mm, 1.0);
                above = word->YMax;
                if (line == 0) blockTop = word->YMin;
                blockBottom = word->YMax;
            }
            EXPECT_NEAR((blockTop + blockBottom) / 2, (top + bottom) / 2, 2.0) << "label " << i + 1;
        }
    }
}

TEST_F(SheetPdf, FullLabelsOnEachRollKeepEveryLineInsideTheLabelInOrder) {
    for (const char* layoutName : {"roll-29x90", "roll-54x25", "roll-102x51", "roll-102x152"}) {
        SCOPED_TRACE(layoutName);
        const SheetSettings settings = On(layoutName);
        const SheetLayout& l = settings.Layout;
        // Five lines of 30 of the widest letter, each found by its first characters.
        std::vector<LabelRecord> labels;
        for (std::size_t i = 0; i < 2; ++i) {
            std::vector<std::string> lines;
            for (int line = 0; line < 5; ++line) {
                const std::string name = LineName(i, line);
                lines.push_back(name + std::string(30 - name.size(), 'W'));
            }
            labels.push_back(Label(lines));
        }
        const ReadBack back = Read(Render(labels, settings));
        EXPECT_EQ(back.Pages, 2);
        const double along = ((l.Turned ? l.LabelHeight : l.LabelWidth) - 2 * LabelPadding) * Mm;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const Word* previous = nullptr;
            for (int line = 0; line < 5; ++line) {
                SCOPED_TRACE(LineName(i, line));
                const Word* word = back.Find(labels[i].Lines[static_cast<std::size_t>(line)]);
                ASSERT_NE(word, nullptr);
                EXPECT_EQ(word->Page, static_cast<int>(i));
                EXPECT_GE(word->XMin, 0);
                EXPECT_LE(word->XMax, l.LabelWidth * Mm);
                EXPECT_GE(word->YMin, 0);
                EXPECT_LE(word->YMax, l.LabelHeight * Mm);
                // The line runs along the label from its padding, and no further than the padding
                // at its other end.
                const double start = l.Turned ? word->YMin : word->XMin;
                const double length = l.Turned ? word->YMax - word->YMin : word->XMax - word->XMin;
                EXPECT_NEAR(start, LabelPadding * Mm, 1.0);
                EXPECT_LE(length, along + 0.5);
                EXPECT_GT(length, along * (TypeSizeFor(l) < LargestTypeSize ? 0.8 : 0.5));
                // Each line after the one before: below it, or on a turned label to its left.
                if (previous) {
                    if (l.Turned)
                        EXPECT_LE(word->XMax, previous->XMin + 0.01);
                    else
                        EXPECT_GE(word->YMin, previous->YMax - 0.01);
                }
                previous = word;
            }
        }
    }
}

// On the continuous roll each label is a page of its own, 62 mm across and as long as its lines
// need: a label of one short line gets the shortest page, and every line lies on its label's page
// in order, clear of the edges by the padding, the block centred along the page.
TEST_F(SheetPdf, EachLabelOnTheContinuousRollIsAPageAsLongAsItsLines) {
    const SheetSettings settings = On("roll-62");
    const std::string wide(26, 'W');
    const struct {
        std::vector<std::string> Lines;  // each named by LineName, "" for a blank line
        double Length;                   // millimetres
    } cases[] = {
        {{"L1-1"}, settings.Layout.MinimumLength},
        // A blank line inside the block takes its place; those after the last are not drawn.
        {{"L2-1", "", "L2-3", "", "  "}, 18},
        {{"L3-1" + wide, "L3-2" + wide, "L3-3" + wide, "L3-4" + wide, "L3-5" + wide}, 26},
        {{"L4-1", "L4-2"}, 14},
    };
    std::vector<LabelRecord> labels;
    for (const auto& c : cases) labels.push_back(Label(c.Lines));
    const std::string path = Render(labels, settings);
    const ReadBack back = Read(path);
    const std::vector<std::pair<double, double>> pages = PdfPageSizes(path);
    ASSERT_EQ(pages.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("label " + std::to_string(i + 1));
        const double length = cases[i].Length;
        EXPECT_NEAR(pages[i].first, 62, 0.05);
        EXPECT_NEAR(pages[i].second, length, 0.05);
        const Word* first = nullptr;
        const Word* last = nullptr;
        for (const std::string& text : cases[i].Lines) {
            if (text.find_first_not_of(' ') == std::string::npos) continue;
            SCOPED_TRACE(text);
            const Word* word = back.Find(text);
            ASSERT_NE(word, nullptr);
            EXPECT_EQ(word->Page, static_cast<int>(i));
            EXPECT_NEAR(word->XMin, LabelPadding * Mm, 1.0);
            EXPECT_LE(word->XMax, (62 - LabelPadding) * Mm + 0.5);
            EXPECT_GE(word->YMin, FeedPadding * Mm);
            EXPECT_LE(word->YMax, (length - FeedPadding) * Mm);
            if (last) {
                EXPECT_GE(word->YMin, last->YMax - 0.01);
            }
            if (!first) first = word;
            last = word;
        }
        ASSERT_TRUE(first && last);
        EXPECT_NEAR((first->YMin + last->YMax) / 2, length * Mm / 2, 2.0);
    }
}

// Margins at the continuous roll's ends lengthen the label drawn, and its lines keep clear of them.
TEST_F(SheetPdf, AContinuousLabelsLinesKeepClearOfThePrintersEndMargins) {
    SheetSettings settings = On("roll-62");
    settings.Margins = {0, 5, 0, 5};
    const std::string path = Render({Label({"E-1", "E-2", "E-3"})}, settings);
    const std::vector<std::pair<double, double>> pages = PdfPageSizes(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].second, 22, 0.05);
    const ReadBack back = Read(path);
    for (const char* line : {"E-1", "E-2", "E-3"}) {
        SCOPED_TRACE(line);
        const Word* word = back.Find(line);
        ASSERT_NE(word, nullptr);
        EXPECT_GE(word->YMin, 5 * Mm);
        EXPECT_LE(word->YMax, (22 - 5) * Mm);
    }
}

TEST_F(SheetPdf, ThirtyCharactersFillTheLabelWidthAndTheFontIsEmbedded) {
    for (const char* layoutName : {"letter-3x10", "a4-3x7", "roll-89x36"}) {
        SCOPED_TRACE(layoutName);
        const SheetSettings settings = On(layoutName);
        const std::string path = Render({Label({std::string(30, 'W'), "short"})}, settings);
        const ReadBack back = Read(path);
        const Word* word = back.Find(std::string(30, 'W'));
        ASSERT_NE(word, nullptr);
        const double room = (settings.Layout.LabelWidth - 2 * LabelPadding) * Mm;
        const double width = word->XMax - word->XMin;
        EXPECT_LE(width, room + 0.5);
        // Big labels get the largest type, not a poster; small ones fill their width.
        const double size = TypeSizeFor(settings.Layout);
        if (size < LargestTypeSize) {
            EXPECT_GT(width, room * 0.95);
        }
        EXPECT_LT(width, 30 * LargestTypeSize * 0.61);

        const std::string fonts = CommandOutput("pdffonts '" + path + "'");
        const std::size_t column = fonts.find("emb");
        ASSERT_NE(column, std::string::npos) << fonts;
        int listed = 0;
        std::size_t at = fonts.find('\n', fonts.find('\n') + 1) + 1;  // past the two header lines
        for (std::size_t end; (end = fonts.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = fonts.substr(at, end - at);
            const std::size_t lineStart = fonts.rfind('\n', column);
            const std::size_t offset = column - (lineStart + 1);
            ASSERT_GT(line.size(), offset + 3) << line;
            EXPECT_EQ(line.substr(offset, 3), "yes") << line;
            ++listed;
        }
        EXPECT_EQ(listed, 1) << fonts;
    }
}

TEST_F(SheetPdf, CodePageBytesComeBackAsTheirCharacters) {
    const ReadBack back =
        Read(Render({Label({"\xC9\xCD\xCD\xBB", "caf\x82", "\xBA\x84\x94\x81\xE1\xBA",
                            "\xC8\xCD\xCD\xBC", "\x9C\xF8\xAB"})},
                    On("a4-3x7")));
    for (const char* text : {"╔══╗", "café", "║äöüß║", "╚══╝", "£°½"})
        EXPECT_NE(back.Find(text), nullptr) << text;
}

TEST_F(SheetPdf, UTF8LinesOfThirtyCellsLieInTheirPlacesAsCodePageLinesDo) {
    // Fifteen CJK characters are thirty cells, as wide in a field as thirty letters: drawn in
    // another font, they still fit the label, left-aligned, in their line's place. Each line is
    // read back whole, every glyph of it, whichever fonts drew it, and they are embedded.
    const std::string cjk =
        "\u5317\u4eac\u5e02\u671d\u9633\u533a\u5efa\u56fd\u8def\u4e00\u53f7\u4e1c\u4eac\u90fd"
        "\u6e2f";
    const std::string greek = "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1";
    const std::string latin = "\u0141\u00f3d\u017a";
    for (const char* layoutName : {"a4-3x7", "roll-62x29"}) {
        SCOPED_TRACE(layoutName);
        const SheetSettings settings = On(layoutName);
        const SheetLayout& l = settings.Layout;
        const std::string utf8 = Render({Label({latin, cjk, greek})}, settings, TextEncoding::Utf8);
        const std::string cp437 = Render({Label({"Lodz", "x", "Hellas"})}, settings);
        const std::vector<PdfWord> lines = PdfLines(utf8);
        const std::vector<PdfWord> old = PdfLines(cp437);
        const PdfWord* first = FindText(lines, latin);
        const PdfWord* wide = FindText(lines, cjk);
        const PdfWord* third = FindText(lines, greek);
        ASSERT_TRUE(first && wide && third) << "the lines drawn:\n" << Described(lines);
        for (const auto& [name, embedded] : PdfFonts(utf8)) EXPECT_TRUE(embedded) << name;
        for (const PdfWord* word : {first, wide, third}) {
            SCOPED_TRACE(word->Text);
            EXPECT_NEAR(word->XMin, (l.Left + LabelPadding) * Mm, 1.0);
            EXPECT_LE(word->XMax, (l.Left + l.LabelWidth) * Mm);
        }
        EXPECT_GT(wide->XMax - wide->XMin, (l.LabelWidth - 2 * LabelPadding) * Mm * 0.6);
        EXPECT_GT(wide->YMin, first->YMin);
        EXPECT_GT(third->YMin, wide->YMin);
        // The first and last lines stand where a code page 437 label's do.
        const PdfWord* lodz = FindText(old, "Lodz");
        const PdfWord* hellas = FindText(old, "Hellas");
        ASSERT_TRUE(lodz && hellas) << Described(old);
        EXPECT_NEAR(first->YMin, lodz->YMin, 0.05);
        EXPECT_NEAR(third->YMin, hellas->YMin, 0.05);
    }
}

TEST_F(SheetPdf, StartPositionAndOffsetMoveTheTextByTheirAmounts) {
    const std::vector<LabelRecord> one{Label({"Moved"})};
    SheetSettings settings = On("a4-3x7");
    const ReadBack first = Read(Render(one, settings));
    settings.Start = 5;  // second row, second column
    const ReadBack fifth = Read(Render(one, settings));
    settings.Start = 1;
    settings.OffsetX = 3;
    settings.OffsetY = -2;
    const ReadBack offset = Read(Render(one, settings));
    settings.Start = 21;
    settings.OffsetX = settings.OffsetY = 0;
    std::vector<LabelRecord> two{Label({"Last"}), Label({"Next"})};
    const ReadBack last = Read(Render(two, settings));

    const Word* a = first.Find("Moved");
    const Word* b = fifth.Find("Moved");
    const Word* c = offset.Find("Moved");
    ASSERT_TRUE(a && b && c);
    EXPECT_NEAR(b->XMin - a->XMin, 66.0 * Mm, 0.05);
    EXPECT_NEAR(b->YMin - a->YMin, 38.1 * Mm, 0.05);
    EXPECT_NEAR(c->XMin - a->XMin, 3 * Mm, 0.05);
    EXPECT_NEAR(c->YMin - a->YMin, -2 * Mm, 0.05);
    // From the last position on, the next label is the first of a new sheet.
    const Word* l = last.Find("Last");
    const Word* n = last.Find("Next");
    ASSERT_TRUE(l && n);
    EXPECT_EQ(l->Page, 0);
    EXPECT_NEAR(l->XMin - a->XMin, 2 * 66.0 * Mm, 0.05);
    EXPECT_NEAR(l->YMin - a->YMin, 6 * 38.1 * Mm, 0.05);
    EXPECT_EQ(n->Page, 1);
    EXPECT_NEAR(n->XMin, a->XMin, 0.05);
    EXPECT_NEAR(n->YMin, a->YMin, 0.05);
}

// The page drawn as a grey map at 72 dots an inch, one dot a point: a border is dark where the
// label's edge is.
TEST_F(SheetPdf, OutlineDrawsEachLabelsBorderAndOnlyThen) {
    SheetSettings settings = On("a4-3x7");
    const std::vector<LabelRecord> labels(3, Label({"x"}));
    auto darkAlongLeftEdge = [&](const std::string& pdf, int column) {
        const std::string base = Dir + "/grey" + std::to_string(++Count);
        CommandOutput("pdftoppm -gray -r 72 -singlefile '" + pdf + "' '" + base + "'");
        FILE* file = std::fopen((base + ".pgm").c_str(), "rb");
        EXPECT_NE(file, nullptr);
        if (!file) return 0;
        int width = 0, height = 0, most = 0;
        EXPECT_EQ(std::fscanf(file, "P5 %d %d %d", &width, &height, &most), 3);
        std::fgetc(file);
        std::vector<unsigned char> grey(static_cast<std::size_t>(width * height));
        EXPECT_EQ(std::fread(grey.data(), 1, grey.size(), file), grey.size());
        std::fclose(file);
        const double edge = (7.2 + column * 66.0) * Mm;
        int dark = 0;
        // Down the middle of the first row's label, a dot either side of the edge.
        for (int y = static_cast<int>(20 * Mm); y < static_cast<int>(50 * Mm); ++y) {
            bool rowDark = false;
            for (int x = static_cast<int>(edge) - 1; x <= static_cast<int>(edge) + 1; ++x)
                rowDark |= grey[static_cast<std::size_t>(y * width + x)] < 200;
            dark += rowDark;
        }
        return dark;
    };
    const std::string plain = Render(labels, settings);
    settings.Outline = true;
    const std::string outlined = Render(labels, settings);
    const int rows = static_cast<int>(50 * Mm) - static_cast<int>(20 * Mm);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(darkAlongLeftEdge(plain, column), 0);
        EXPECT_EQ(darkAlongLeftEdge(outlined, column), rows);
    }
}

// ---- The printer's margins ----

// Where the lines may stand: the padding, and past it only the margins that reach into the label,
// each in the label's own frame (a turned label's upright one).
TEST(SheetMargins, ALabelsTextAreaIsItsPaddingOrTheMarginWhereTheMarginReachesFurther) {
    const struct {
        const char* Layout;
        PageMargins Margins;
        double OffsetX;
        int Position;
        TextArea Area;
    } cases[] = {
        {"roll-89x36", {}, 0, 0, {2, 2, 85, 32}},
        // The sample label driver's 5.26 mm at each end of the roll.
        {"roll-89x36", {5.26, 0.71, 5.26, 0.71}, 0, 0, {5.26, 2, 78.48, 32}},
        // Only the side a margin reaches into moves.
        {"roll-89x36", {0, 0, 10, 3}, 0, 0, {2, 2, 77, 31}},
        // An offset moves the label against margins that stay on the paper.
        {"roll-89x36", {5, 0, 0, 0}, 2, 0, {3, 2, 84, 32}},
        // Turned: the lines run down the page, so the page's top margin is the lines' start and
        // its right margin the block's top.
        {"roll-29x90", {0, 6, 4, 0}, 0, 0, {6, 4, 82, 23}},
        // An office printer's 4.23 mm stay outside an A4 sheet's labels...
        {"a4-3x7", {4.23, 4.23, 4.23, 4.23}, 0, 0, {2, 2, 59.5, 34.1}},
        // ... but a deep top margin reaches into a letter sheet's first row, half an inch down.
        {"letter-3x10", {4.23, 16, 4.23, 4.23}, 0, 1, {2, 3.3, 62.675, 20.1}},
        // A margin past the whole label leaves nothing.
        {"roll-54x25", {60, 0, 0, 0}, 0, 0, {60, 2, 0, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Layout) + " at " + std::to_string(c.Position + 1) + " margins " +
                     MarginsText(c.Margins));
        SheetSettings settings = ParseSettings(c.Layout, "", "", "").Settings.value();
        settings.Margins = c.Margins;
        settings.OffsetX = c.OffsetX;
        const TextArea area = LabelTextArea(settings, c.Position);
        EXPECT_NEAR(area.Left, c.Area.Left, 0.01);
        EXPECT_NEAR(area.Top, c.Area.Top, 0.01);
        EXPECT_NEAR(area.Width, c.Area.Width, 0.01);
        EXPECT_NEAR(area.Height, c.Area.Height, 0.01);
    }
}

// The type shrinks with the room the tightest label has, to 6 pt, and is refused below.
TEST(SheetMargins, TypeShrinksToSixPointsInsideTheMarginsAndIsRefusedBelow) {
    SheetSettings settings = ParseSettings("roll-89x36", "", "", "").Settings.value();
    const double unhindered = TypeSizeWithin(settings);
    EXPECT_NEAR(unhindered, TypeSizeFor(settings.Layout), 1e-9);
    const struct {
        double Ends;  // the margin at each end of the roll
        double Size;  // the type size then
        bool Refused;
    } cases[] = {
        {0, unhindered, false},
        {2, unhindered, false},  // inside the padding: nothing changes
        {5.26, 78.48 * PointsPerMillimetre / 18, false},
        {25.45, 38.1 * PointsPerMillimetre / 18, false},  // 6 pt: just fits
        {25.6, 37.8 * PointsPerMillimetre / 18, true},
        {44.5, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ends);
        settings.Margins = {c.Ends, 0, c.Ends, 0};
        EXPECT_NEAR(TypeSizeWithin(settings), c.Size, 0.01);
        EXPECT_EQ(MarginsRefusal(settings).empty(), !c.Refused) << MarginsRefusal(settings);
    }
    // On a sheet, one label that a margin reaches into sets the size of all.
    SheetSettings sheet = ParseSettings("a4-3x7", "", "", "").Settings.value();
    const double full = TypeSizeWithin(sheet);
    sheet.Margins = {30, 0, 0, 0};
    EXPECT_LT(TypeSizeWithin(sheet), full);
    EXPECT_NEAR(TypeSizeWithin(sheet), LabelTextArea(sheet, 0).Width * PointsPerMillimetre / 18,
                0.01);
}

// A sheet's further grid meets the margins where its own labels stand, and a barcode's room moves
// inward, quiet zone and all, where a margin reaches into it, the lines beside or above it giving
// way; where no place holds it the refusal names a padding or a label size that would.
TEST(SheetMargins, AFurtherGridAndABarcodesRoomMeetTheMarginsWhereTheyStand) {
    SheetSettings grids =
        ParseSettings("custom:210x297:1x7:63.5x38.1:5,15:66,38.1:1x7:141,15:66,38.1", "", "", "")
            .Settings.value();
    grids.Margins = {0, 0, 8, 0};
    EXPECT_NEAR(LabelTextArea(grids, 0).Width, 59.5, 0.01);
    EXPECT_NEAR(LabelTextArea(grids, 7).Width, 59, 0.01);  // 204.5 mm less the padding, to 202
    EXPECT_NEAR(LabelTextArea(grids, 13).Width, 59, 0.01);

    const struct {
        const char* Layout;
        const char* Barcode;
        PageMargins Margins;  // left, top, right, bottom
        // Where the symbol's room stands, in millimetres of the label as read; or the refusal.
        double Left, Top;
        const char* Refusal;
    } cases[] = {
        {"roll-89x36", "qr", {}, 69.64, 9.32, ""},
        // The lines' end of the label may lose its padding to a margin; the symbol's end moves
        // the symbol inward by what the margin takes past the padding.
        {"roll-89x36", "qr", {5.26, 0, 0, 0}, 69.64, 9.32, ""},
        {"roll-89x36", "qr", {0, 0, 5.26, 0}, 66.38, 9.32, ""},
        {"roll-89x36", "qr", {0, 9, 0, 9.5}, 69.64, 9.14, ""},
        {"roll-102x152", "code128", {0, 0, 0, 1.5}, 2, 142.78, ""},
        {"roll-102x152", "code128", {0, 0, 0, 3}, 2, 141.78, ""},
        {"roll-102x152", "code128", {40, 0, 0, 0}, 40, 142.78, ""},
        // Turned, the symbol's room lies along the page's left edge.
        {"roll-29x90", "datamatrix", {0, 0, 3, 0}, 71.91, 6.46, ""},
        {"roll-29x90", "datamatrix", {0, 0, 0, 12}, 61.91, 6.46, ""},
        // No place at the padding: a smaller one, or larger labels, said as the layout is.
        {"roll-89x36",
         "qr",
         {0, 17, 0, 0},
         0,
         0,
         "the qr barcode (17.4 x 17.4 mm) has no place inside the printer's margins; a padding "
         "of 1.5 mm would fit it"},
        {"roll-89x36",
         "qr",
         {0, 0, 0, 18.2},
         0,
         0,
         "the qr barcode (17.4 x 17.4 mm) has no place inside the printer's margins; a padding "
         "of 0 mm would fit it"},
        {"roll-102x152",
         "code128",
         {48, 0, 0, 0},
         0,
         0,
         "the code128 barcode (55.9 x 7.6 mm) has no place inside the printer's margins; labels "
         "of 104 x 153 mm would fit it"},
        {"roll-29x90",
         "datamatrix",
         {0, 0, 14, 0},
         0,
         0,
         "the datamatrix barcode (16.1 x 16.1 mm) has no place inside the printer's margins; "
         "labels of 31 x 90 mm would fit it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Layout) + " " + c.Barcode + " margins " +
                     MarginsText(c.Margins));
        SheetSettings settings = ParseSettings(c.Layout, "", "", "", c.Barcode).Settings.value();
        settings.Margins = c.Margins;
        // The room of the longest codes, as a print of them measures it.
        settings.Room = LongestRoom(settings.Barcode);
        EXPECT_EQ(MarginsRefusal(settings), c.Refusal);
        const std::optional<SymbolPlace> place = PlaceSymbol(settings, 0);
        ASSERT_EQ(place.has_value(), std::string(c.Refusal).empty());
        if (!place) continue;
        EXPECT_NEAR(place->Left, c.Left, 0.01);
        EXPECT_NEAR(place->Top, c.Top, 0.01);
        // The lines' room ends before the symbol's place on every label.
        const TextArea area = LabelTextArea(settings, 0);
        if (FormOf(settings.Barcode).BesideTheLines)
            EXPECT_LE(area.Left + area.Width, place->Left + 1e-9);
        else
            EXPECT_LE(area.Top + area.Height, place->Top - LinearGap + 1e-9);
    }
}

// On the continuous roll the printer's margins at a label's ends lengthen it by what they take
// past the 3 mm kept clear there (past the padding around a matrix code); the margins at its sides
// and a sheet's page leave the length alone.
TEST(SheetMargins, TheEndMarginsOfAContinuousRollMakeEachLabelLonger) {
    const SheetLayout roll = *ParseLayout("roll-62").Layout;
    const struct {
        PageMargins Margins;
        double Length;  // of a label of three lines
    } cases[] = {
        {{}, 18},           {{0, 2.96, 0, 2.96}, 18},  // a QL printer's driver
        {{5, 0, 5, 0}, 18}, {{0, 5, 0, 5}, 22},       {{0, 8, 0, 3}, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(MarginsText(c.Margins));
        EXPECT_DOUBLE_EQ(PageSizeFor(roll, 3, BarcodeKind::None, c.Margins).Height, c.Length);
        EXPECT_DOUBLE_EQ(JobPageSize(roll, 3, BarcodeKind::None, c.Margins).Height, c.Length);
    }
    // A one-line label beside a QR code is as long as the symbol and its padding: the ends' 5 mm
    // take 3 mm more at each end.
    const PageMargins ends{0, 5, 0, 5};
    EXPECT_DOUBLE_EQ(PageSizeFor(roll, 1, BarcodeKind::Qr, ends).Height -
                         PageSizeFor(roll, 1, BarcodeKind::Qr).Height,
                     6);
    // Code 128's bars end the label; only the top margin lengthens it.
    EXPECT_DOUBLE_EQ(PageSizeFor(roll, 1, BarcodeKind::Code128, {0, 5, 0, 0}).Height -
                         PageSizeFor(roll, 1, BarcodeKind::Code128).Height,
                     2);
    EXPECT_DOUBLE_EQ(PageSizeFor(*ParseLayout("a4-3x7").Layout, 3, BarcodeKind::None, ends).Height,
                     297);
}

// A queue that has media of every size it is asked for, each with the same margins, as a label
// printer's driver with custom sizes has; it keeps the lengths it was asked for.
class EverySizeQueue final : public CupsQueue {
  public:
    explicit EverySizeQueue(PageMargins margins) : Margins(margins) {}
    QueuePaper DescribePaper(double width, double length) override {
        Asked.push_back(length);
        QueuePaper paper;
        paper.Size = QueueMedia{MediaName(PageSize{width, length}), width, length, Margins};
        return paper;
    }
    PrintOutcome SendDocument(std::string_view, std::string_view, const std::string&,
                              const JobOptions&) override {
        return {};
    }
    void BeginJob(std::string_view) override {}
    PrintOutcome EndJob() override { return {}; }
    bool PrintLine(std::string_view) override { return true; }

    PageMargins Margins;
    std::vector<double> Asked;
};

// The job on a continuous roll asks for the media its longest label needs, and where the margins
// of that media lengthen the label, for the longer media: the labels as drawn fit what is asked.
TEST(SheetMargins, AContinuousRollsJobAsksForTheMediaItsEndMarginsMakeIt) {
    SheetSettings roll = ParseSettings("roll-62", "", "", "").Settings.value();
    EverySizeQueue queue({1, 5, 1, 5});
    const QueueSheet sheet = SheetOnQueue(queue, roll, 3);
    EXPECT_EQ(sheet.Failure, "");
    EXPECT_EQ(sheet.Media, "custom_62x22mm_62x22mm");
    EXPECT_EQ(queue.Asked, (std::vector<double>{18, 22}));
    EXPECT_EQ(MarginsText(sheet.Margins), "1,5,1,5");
    roll.Margins = sheet.Margins;
    EXPECT_EQ(PageSizeFor(roll.Layout, 3, roll.Barcode, roll.Margins).Height, 22);
    // Margins inside the 3 mm, and a sheet, are asked for once.
    EverySizeQueue ql({1.52, 2.96, 1.52, 2.96});
    EXPECT_EQ(SheetOnQueue(ql, ParseSettings("roll-62", "", "", "").Settings.value(), 3).Media,
              "custom_62x18mm_62x18mm");
    EXPECT_EQ(ql.Asked.size(), 1u);
    EverySizeQueue office({4.23, 4.23, 4.23, 4.23});
    EXPECT_EQ(SheetOnQueue(office, ParseSettings("a4-3x7", "", "", "").Settings.value(), 5).Media,
              "iso_a4_210x297mm");
    EXPECT_EQ(office.Asked.size(), 1u);
}

TEST(SheetMargins, MarginsAreReadAsFourLengthsAndWrittenBackAlike) {
    const std::optional<PageMargins> read = ParseMargins("5.26,0.71,5.26,0");
    ASSERT_TRUE(read);
    EXPECT_EQ(MarginsText(*read), "5.26,0.71,5.26,0");
    EXPECT_EQ(read->Left, 5.26);
    EXPECT_EQ(read->Top, 0.71);
    EXPECT_EQ(read->Bottom, 0);
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,x,4", "-1,0,0,0", "1,,2,3", "1e9,0,0,0"})
        EXPECT_FALSE(ParseMargins(bad)) << bad;
}

// A label printer's media gives the roll of its size, either way round, else a label the media's
// own size laid the way its lines are longer; wider media is no label.
TEST(SheetMargins, ALabelPrintersMediaGivesItsRollsLayout) {
    const struct {
        double Width, Length;  // as the driver lays the media
        const char* Layout;    // "" for none
    } cases[] = {
        {35.63, 88.9, "roll-89x36"},   // CUPS's sample label driver, w101h252
        {35.73, 88.56, "roll-89x36"},  // a LabelWriter's 30321
        {28.58, 88.9, "roll-89x28"},
        {62.09, 28.93, "roll-62x29"},  // a QL printer's 62 x 29
        {62, 100, "roll-62"},          // its continuous tape, on the driver's 100 mm page
        {101.6, 152.4, "roll-102x152"},
        {101.6, 50.8, "roll-102x51"},
        {25.4, 54, "roll-54x25"},
        {29, 90, "roll-29x90"},
        {19.05, 50.8, "custom:50.8x19.05:1x1:50.8x19.05:0,0:50.8,19.05"},
        {104.1, 150, "custom:104.1x150:1x1:104.1x150:0,0:104.1,150"},
        {215.9, 279.4, ""},
        {104.2, 50, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Length));
        const std::optional<SheetLayout> roll = RollForMedia(c.Width, c.Length);
        EXPECT_EQ(roll ? roll->Name : "", c.Layout);
        // What the sheet program is told is the same layout.
        if (roll && roll->Name.starts_with("custom:")) {
            const LayoutChoice parsed = ParseLayout(roll->Name);
            ASSERT_TRUE(parsed.Layout) << parsed.Refusal;
            EXPECT_EQ(parsed.Layout->PageWidth, roll->PageWidth);
            EXPECT_EQ(parsed.Layout->PageHeight, roll->PageHeight);
        }
    }
}

// Drawn inside the margins: the lines start where the margin ends, shrink to keep 30 characters
// inside, and stay inside on every side.
TEST_F(SheetPdf, LinesStayInsideThePrintersMarginsAndShrinkToFit) {
    const std::string full(30, 'W');
    const struct {
        const char* Layout;
        PageMargins Margins;
    } cases[] = {
        {"roll-89x36", {5.26, 0.71, 5.26, 0.71}},
        {"roll-89x36", {12, 3, 20, 9}},
        {"roll-29x90", {0.71, 5.26, 0.71, 5.26}},
        {"roll-62x29", {1.52, 2.96, 1.52, 2.96}},
        {"a4-3x7", {9, 20, 9, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Layout) + " " + MarginsText(c.Margins));
        SheetSettings settings = On(c.Layout);
        settings.Margins = c.Margins;
        const SheetLayout& l = settings.Layout;
        std::vector<LabelRecord> labels(static_cast<std::size_t>(l.LabelsPerPage()),
                                        Label({full, "two", "three", "four", full}));
        const ReadBack back = Read(Render(labels, settings));
        ASSERT_EQ(back.Words.size(), labels.size() * 5);
        const double printableLeft = std::max(c.Margins.Left, 0.0) * Mm;
        const double printableRight = (l.PageWidth - c.Margins.Right) * Mm;
        const double printableTop = c.Margins.Top * Mm;
        const double printableBottom = (l.PageHeight - c.Margins.Bottom) * Mm;
        double firstStart = 1e9;
        for (const Word& word : back.Words) {
            SCOPED_TRACE(word.Text);
            EXPECT_GE(word.XMin, printableLeft - 0.3);
            EXPECT_LE(word.XMax, printableRight + 0.3);
            EXPECT_GE(word.YMin, printableTop - 0.3);
            EXPECT_LE(word.YMax, printableBottom + 0.3);
            firstStart = std::min(firstStart, l.Turned ? word.YMin : word.XMin);
        }
        // The lines start at whichever is further in, the margin or the padding.
        const double start = l.Turned ? std::max(c.Margins.Top, l.Top + LabelPadding)
                                      : std::max(c.Margins.Left, l.Left + LabelPadding);
        EXPECT_NEAR(firstStart, start * Mm, 1.0);
    }
}

}  // namespace
}  // namespace labeldesk
