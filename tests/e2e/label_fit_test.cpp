// Each label laid out by its own lines, as labeldesk-sheet draws it: the largest type up to the
// layout's at which its lines fit its text area, a line too long for 6 points wrapped at a word
// break onto an empty line, every label that fits at no size named in one refusal, a mailing of
// any length drawn in bounded memory, and a product printed to its edges given a padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "support/sanitized.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double Mm = 72.0 / 25.4;
// DejaVu Sans Mono's advance, 1233 of its 2048 units an em.
constexpr double Advance = 1233.0 / 2048;
const fs::path InstalledTemplates = "/usr/share/libglabels-3.0/templates";

// A product's first label and its padding, in millimetres, as its template gives them.
struct Product {
    const char* Name;
    double Left, Top, Width, Height, Padding;
    bool Turned;
    bool FromTemplates;
};

// The text area of the product's first label, in points of the page: inside its padding.
struct Area {
    double Left, Top, Right, Bottom;
};
Area TextAreaOf(const Product& p) {
    return {(p.Left + p.Padding) * Mm, (p.Top + p.Padding) * Mm,
            (p.Left + p.Width - p.Padding) * Mm, (p.Top + p.Height - p.Padding) * Mm};
}

// The layout's type size: the largest at which five lines of 30 characters fit the text area, at
// most 14 points, and at least 6 where they do not fit even then.
double LayoutSize(const Product& p) {
    const double along = ((p.Turned ? p.Height : p.Width) - 2 * p.Padding) * Mm;
    const double down = ((p.Turned ? p.Width : p.Height) - 2 * p.Padding) * Mm;
    return std::max(6.0, std::min({14.0, along / (30 * Advance), down / (5 * 1.2)}));
}

double AlongOf(const Product& p) { return ((p.Turned ? p.Height : p.Width) - 2 * p.Padding) * Mm; }

std::size_t Characters(const std::string& utf8) {
    std::size_t count = 0;
    for (const unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
    return count;
}

// The pieces a word may be drawn as where its line is wrapped: the word, or a run of its parts
// between hyphens, each hyphen kept with the part before it.
std::set<std::string> WholePieces(const std::vector<std::string>& lines) {
    std::set<std::string> pieces;
    for (const std::string& line : lines) {
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            const std::string word = line.substr(at, end - at);
            std::vector<std::size_t> cuts{0};
            for (std::size_t h = 0; h + 1 < word.size(); ++h)
                if (word[h] == '-') cuts.push_back(h + 1);
            cuts.push_back(word.size());
            for (std::size_t i = 0; i < cuts.size(); ++i)
                for (std::size_t j = i + 1; j < cuts.size(); ++j)
                    pieces.insert(word.substr(cuts[i], cuts[j] - cuts[i]));
            at = end + 1;
        }
    }
    return pieces;
}

const Product Products[] = {
    {"a4-3x7", 7.2, 15.15, 63.5, 38.1, 2, false, false},
    {"Avery L7160", 7.478889, 15.486944, 63.99, 38.1, 1.763889, false, true},
    {"Avery L7651", 4.699, 10.900833, 38.1, 21.2, 1.763889, false, true},
    {"roll-29x90", 0, 0, 29, 90, 2, true, false},
    {"roll-102x152", 0, 0, 101.6, 152.4, 2, false, false},
};

// A label of two lines, its CSV row, and the type size the rule gives it on a product: the
// layout's, or less where its longest line needs it; 0 where it fits at no size.
struct Case {
    const char* What;
    std::vector<std::string> Lines;
};
const Case Cases[] = {
    {"short", {"Anna Berg", "Hauptstr. 5"}},
    {"30 cells", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", ""}},
    {"39 characters", {"Dr. Hans-Joachim Müller-Lüdenscheidt 12", ""}},
    {"wide CJK", {"東京都千代田区丸の内一丁目九番", "日本"}},
};

TEST(LabelFit, EachLabelIsDrawnWholeInsideItsAreaAtTheLargestSizeItsLinesAllow) {
    TempDir dir;
    const bool products = fs::exists(InstalledTemplates / "avery-iso-templates.xml");
    for (const Product& product : Products) {
        if (product.FromTemplates && !products) continue;
        SCOPED_TRACE(product.Name);
        const Area area = TextAreaOf(product);
        const double largest = LayoutSize(product);
        for (const Case& c : Cases) {
            SCOPED_TRACE(c.What);
            WriteFileBytes(dir / "label.csv", "code,sort_key,line1,line2,line3,line4,line5\nC,K," +
                                                  c.Lines[0] + "," + c.Lines[1] + ",,,\n");
            fs::remove(dir / "out.pdf");
            const ProgramRun run = RunSheet(
                {"--csv", "label.csv", "--sheet", product.Name, "-o", "out.pdf"}, dir.Path());
            // The longest line at the layout's size, and the size it needs to fit across.
            std::size_t longest = 0;
            for (const std::string& line : c.Lines) longest = std::max(longest, Characters(line));
            const double across = AlongOf(product) / (longest * Advance);
            // Latin letters have the face's advance; CJK ones come from a face of their own.
            const bool latin = c.What != std::string("wide CJK");
            // On Avery L7651 a line of 30 unbroken letters fits at no size from 6 points up.
            if (latin && across < 6 && c.Lines[0].find(' ') == std::string::npos) {
                EXPECT_EQ(run.Status, 3) << Shown(run);
                EXPECT_NE(run.Err.find("the lines of row 2 do not fit their labels"),
                          std::string::npos)
                    << run.Err;
                EXPECT_FALSE(fs::exists(dir / "out.pdf"));
                continue;
            }
            ASSERT_EQ(run.Status, 0) << Shown(run);
            const std::vector<PdfWord> words = PdfWords(dir / "out.pdf");
            ASSERT_FALSE(words.empty());
            const std::set<std::string> whole = WholePieces(c.Lines);
            std::string drawn;
            std::set<double> lineTops;
            for (const PdfWord& w : words) {
                SCOPED_TRACE(w.Text);
                EXPECT_EQ(w.Page, 1);
                EXPECT_TRUE(whole.contains(w.Text)) << "not a whole word: " << w.Text;
                drawn += w.Text;
                EXPECT_GE(w.XMin, area.Left - 0.5);
                EXPECT_LE(w.XMax, area.Right + 0.5);
                EXPECT_GE(w.YMin, area.Top - 1.0);
                EXPECT_LE(w.YMax, area.Bottom + 1.0);
                lineTops.insert(product.Turned ? -w.XMax : w.YMin);
                if (!latin) continue;
                // A monospaced word is as long as its characters at the size it is drawn.
                const double length = product.Turned ? w.YMax - w.YMin : w.XMax - w.XMin;
                const double size = length / (Characters(w.Text) * Advance);
                const double expected = across >= 6 ? std::min(largest, across) : 6.0;
                EXPECT_NEAR(size, expected, 0.05) << Described(words);
                EXPECT_LE(size, largest + 0.05);
                EXPECT_GE(size, 6 - 0.05);
            }
            // Nothing of the lines is lost, and a line too long for 6 points takes the empty line
            // below it.
            std::string lines = c.Lines[0] + c.Lines[1];
            lines.erase(std::remove(lines.begin(), lines.end(), ' '), lines.end());
            EXPECT_EQ(drawn, lines) << Described(words);
            const std::size_t expectedLines = (latin && across < 6) || !c.Lines[1].empty() ? 2 : 1;
            EXPECT_EQ(lineTops.size(), expectedLines) << Described(words);
        }
    }
}

std::string Mailing(int rows) {
    std::string list = "First;Last;Street;Postcode;City\r\n";
    for (int n = 1; n <= rows; ++n) {
        const std::string id = std::to_string(n);
        list += "Hans-Joachim;Müller-Lüdenscheidt-" + id + ";Lange Straße " + id + ";0" + id +
                ";Town-" + id + "\r\n";
    }
    return list;
}

// A mailing of 1,000 rows, three times a data file's 300, is drawn whole: 48 pages of 21, each
// label in its place; its rows are read a page at a time, so it takes hardly more memory than one
// of 100.
TEST(LabelFit, AMailingOfAnyLengthIsDrawnInBoundedMemory) {
    TempDir dir;
    const std::string lines = "{First} {Last}|{Street}|{Postcode} {City}";
    WriteFileBytes(dir / "small.csv", Mailing(100));
    WriteFileBytes(dir / "big.csv", Mailing(1000));
    const MeasuredRun small = RunMeasured(
        LABELDESK_SHEET_BINARY,
        {"--csv", "small.csv", "--lines", lines, "--sheet", "a4-3x7", "-o", "small.pdf"},
        dir.Path());
    const MeasuredRun big = RunMeasured(
        LABELDESK_SHEET_BINARY,
        {"--csv", "big.csv", "--lines", lines, "--sheet", "a4-3x7", "-o", "big.pdf"}, dir.Path());
    ASSERT_EQ(small.Status, 0) << Shown(small);
    ASSERT_EQ(big.Status, 0) << Shown(big);
    std::printf("100 rows: %.2f s, %ld KiB at most; 1,000 rows: %.2f s, %ld KiB at most\n",
                small.Took.count() / 1000.0, small.PeakKilobytes, big.Took.count() / 1000.0,
                big.PeakKilobytes);
    EXPECT_EQ(PdfPages(dir / "big.pdf"), 48);
    if (!Sanitized) {
        EXPECT_LT(big.PeakKilobytes, small.PeakKilobytes + 4 * 1024);
    }
    const std::string text = PdfText(dir / "big.pdf");
    EXPECT_EQ(Occurrences(text, "Town-"), 1000);
    EXPECT_EQ(Occurrences(text, "Town-1000\n"), 1);
    // The last page holds the last 13 labels.
    const std::vector<PdfWord> words = PdfWords(dir / "big.pdf");
    EXPECT_EQ(std::count_if(words.begin(), words.end(),
                            [](const PdfWord& w) { return w.Page == 48 && w.Text == "Lange"; }),
              1000 - 47 * 21);
}

// Every row whose lines fit their label at no size is named in the one refusal, and nothing is
// drawn; --cut cuts such a line at its last word that fits, and never a line that smaller type
// holds.
TEST(LabelFit, EveryRowThatFitsAtNoSizeIsNamedAtOnceAndCutAtAWordWhereAsked) {
    TempDir dir;
    const std::string unbroken(70, 'W');
    const std::string words =
        "Lorem ipsum dolor sit amet consectetur adipiscing elit sed do "
        "eiusmod tempor incididunt ut labore";
    WriteFileBytes(dir / "list.csv", "Name,Town\nAnna,Oslo\n" + unbroken + ",Bergen\nBo,Rome\n" +
                                         words + ",Paris\n" + unbroken + ",Turin\n");
    // Five lines, none of them empty for a long line's rest.
    const std::string lines = "{Name}|{Town}|{Town}|{Town}|{Town}";
    const ProgramRun refused =
        RunSheet({"--csv", "list.csv", "--lines", lines, "-o", "out.pdf"}, dir.Path());
    EXPECT_EQ(refused.Status, 3) << Shown(refused);
    EXPECT_NE(refused.Err.find("the lines of row 3, row 5 and row 6 do not fit their labels of "
                               "\"a4-3x7\" even at 6 points"),
              std::string::npos)
        << refused.Err;
    EXPECT_EQ(refused.Err.find('\n'), refused.Err.size() - 1) << "one line: " << refused.Err;
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));

    // Rows 3 and 6 have no word break; row 5 has breaks, but no empty line to wrap onto.
    WriteFileBytes(dir / "list.csv", "Name,Town\n" + words +
                                         ",Paris\nDr. Hans-Joachim "
                                         "Müller-Lüdenscheidt,Bonn\n");
    const ProgramRun cut =
        RunSheet({"--csv", "list.csv", "--lines", lines, "--cut", "-o", "out.pdf"}, dir.Path());
    ASSERT_EQ(cut.Status, 0) << Shown(cut);
    const std::vector<PdfWord> drawn = PdfWords(dir / "out.pdf");
    const std::set<std::string> whole =
        WholePieces({words, "Paris", "Dr. Hans-Joachim Müller-Lüdenscheidt", "Bonn"});
    for (const PdfWord& w : drawn) EXPECT_TRUE(whole.contains(w.Text)) << Described(drawn);
    // The long name smaller type holds is drawn whole, at the size that fits it.
    ASSERT_NE(FindText(drawn, "Müller-Lüdenscheidt"), nullptr) << Described(drawn);
    EXPECT_NE(FindText(drawn, "Lorem"), nullptr);
    EXPECT_EQ(FindText(drawn, "labore"), nullptr) << "cut where 6 points no longer hold it";
}

// A product that keeps no margin, printed to its edges, gets 1.5 mm of padding; --padding 0 asks
// for none.
TEST(LabelFit, AProductWithoutAMarginGetsPaddingUnlessOneIsSet) {
    if (!fs::exists(InstalledTemplates / "dymo-other-templates.xml"))
        GTEST_SKIP() << "glabels-data is not installed (scripts/install-deps.sh --tests)";
    TempDir dir;
    WriteFileBytes(dir / "label.csv",
                   "code,sort_key,line1,line2,line3,line4,line5\nC,K,Edge,,,,\n");
    for (const auto& [padding, left] :
         {std::pair<std::string, double>{"", 1.5}, {"0", 0.0}, {"3", 3.0}}) {
        SCOPED_TRACE("padding " + padding);
        std::vector<std::string> args{"--csv",      "label.csv", "--sheet",
                                      "Dymo 11352", "-o",        "out.pdf"};
        if (!padding.empty()) args.insert(args.end(), {"--padding", padding});
        const ProgramRun run = RunSheet(args, dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const std::vector<PdfWord> words = PdfWords(dir / "out.pdf");
        const PdfWord* word = FindText(words, "Edge");
        ASSERT_NE(word, nullptr);
        EXPECT_NEAR(word->XMin, left * Mm, 0.6);
    }
}

}  // namespace
}  // namespace labeldesk::e2e
