// Label products by brand and part, looked up in the templates glabels-data installs: the labels
// land inside the product's own rectangles, shapes other than rectangles and products not there
// are refused, --list finds them, and without the package a product is refused saying so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// Where Debian's glabels-data puts the templates the tests read.
const fs::path InstalledTemplates = "/usr/share/libglabels-3.0/templates";

// Labels "C1".."CN", each with its number on its first line ("P1".."PN") and a long second line.
std::string AddressedLabels(int count) {
    return NumberedLabels(1, count, [](int n) -> std::array<std::string, 7> {
        const std::string id = std::to_string(n);
        return {"C" + id, "K", "P" + id, "Addressee-of-label-" + id, "", "", ""};
    });
}

// A sheet's rectangles, in points, as its template gives them.
struct Grid {
    int Columns, Rows;
    double Width, Height, Left, Top, ColumnPitch, RowPitch, Padding;
};

// Each label's words stand inside the rectangle of its position, by rows, from its padding on.
void ExpectEachLabelInItsRectangle(const std::vector<PdfWord>& words, const Grid& g) {
    for (int n = 1; n <= g.Columns * g.Rows; ++n) {
        SCOPED_TRACE("label " + std::to_string(n));
        const int position = n - 1;
        const double left = g.Left + (position % g.Columns) * g.ColumnPitch;
        const double top = g.Top + (position / g.Columns) * g.RowPitch;
        int found = 0;
        for (const PdfWord& w : words) {
            if (w.Text != "P" + std::to_string(n) &&
                w.Text != "Addressee-of-label-" + std::to_string(n))
                continue;
            ++found;
            EXPECT_EQ(w.Page, 1);
            EXPECT_NEAR(w.XMin, left + g.Padding, 1.0) << w.Text;
            EXPECT_LE(w.XMax, left + g.Width - g.Padding + 0.5) << w.Text;
            EXPECT_GT(w.YMin, top) << w.Text;
            EXPECT_LT(w.YMax, top + g.Height) << w.Text;
        }
        EXPECT_EQ(found, 2);
    }
}

class LabelProducts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(InstalledTemplates / "avery-iso-templates.xml"))
            GTEST_SKIP() << "glabels-data is not installed (scripts/install-deps.sh --tests)";
    }
    fs::path Data() const { return Dir / "QEVA.DAT"; }
    fs::path Pdf() const { return Dir / "out.pdf"; }
    TempDir Dir;
};

TEST_F(LabelProducts, LabelsLieInsideTheProductsOwnRectangles) {
    const struct {
        const char* Product;
        const char* PageSize;
        Grid Sheet;
    } cases[] = {
        // An equivalent of the Avery 7160, its sizes in points; its margin is 5 pt.
        {"Avery L7160", "595.276 x 841.89", {3, 7, 181.4, 108, 21.2, 43.9, 187.2, 108, 5}},
        // Inches on US Letter, a margin of 1/16 in.
        {"avery-5160", "612 x 792", {3, 10, 189, 72, 11.25, 36, 200.25, 72, 4.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Product);
        WriteFileBytes(Data(), AddressedLabels(c.Sheet.Columns * c.Sheet.Rows));
        const ProgramRun run =
            RunSheet({"--sheet", c.Product, "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(PdfPages(Pdf()), 1);
        EXPECT_TRUE(PdfInfo(Pdf(), "Page size").starts_with(c.PageSize))
            << PdfInfo(Pdf(), "Page size");
        ExpectEachLabelInItsRectangle(PdfWords(Pdf()), c.Sheet);
    }
}

// A product named in LABELDESK_SHEET is looked up too, and the padding set takes the place of
// the product's own.
TEST_F(LabelProducts, ThePaddingSetReplacesTheProductsMargin) {
    WriteFileBytes(Data(), AddressedLabels(21));
    const ProgramRun run =
        RunSheet({"-o", Pdf().string(), "QEVA.DAT"}, Dir.Path(),
                 {{"LABELDESK_SHEET", "AVERY L 7160"}, {"LABELDESK_SHEET_PADDING", "6"}});
    ASSERT_EQ(run.Status, 0) << Shown(run);
    ExpectEachLabelInItsRectangle(PdfWords(Pdf()),
                                  {3, 7, 181.4, 108, 21.2, 43.9, 187.2, 108, 6 * 72 / 25.4});
}

// A template of three grids: positions run through the first grid, then the second, then the
// third, each by rows.
TEST_F(LabelProducts, ASheetOfSeveralGridsFillsThemInTurn) {
    WriteFileBytes(Data(), AddressedLabels(6));
    const ProgramRun run =
        RunSheet({"--sheet", "JAC 987349-2", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(PdfPages(Pdf()), 2);
    const double mm = 72 / 25.4;
    // The template's grids: 1 x 2 at 133.5, 5.5 mm; 1 x 2 at 133, 216.5 mm; one at 5.5, 130 mm.
    const struct {
        double Left, Top;
    } places[] = {{133.5, 5.5}, {133.5, 44.5}, {133, 216.5}, {133, 255.5}, {5.5, 130}};
    const std::vector<PdfWord> words = PdfWords(Pdf());
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("label " + std::to_string(n));
        const auto& place = places[(n - 1) % 5];
        const auto word = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.Text == "P" + std::to_string(n);
        });
        ASSERT_NE(word, words.end());
        EXPECT_EQ(word->Page, n == 6 ? 2 : 1);
        EXPECT_NEAR(word->XMin, (place.Left + 2) * mm, 1.0);
        EXPECT_GT(word->YMin, place.Top * mm);
        EXPECT_LT(word->YMax, (place.Top + 34) * mm);
    }
}

TEST_F(LabelProducts, RefusesWhatItCannotPrintOnSayingWhy) {
    WriteFileBytes(Data(), AddressedLabels(1));
    TempDir empty;
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        int Status;
        const char* Says;
    } cases[] = {
        {{"--sheet", "Avery 5194", "QEVA.DAT"}, {}, 3, "is a round label"},
        {{"--sheet", "Avery 5931-Disc", "QEVA.DAT"}, {}, 3, "is a CD or DVD label"},
        {{"--sheet", "Avery L0000", "QEVA.DAT"}, {}, 3, "labeldesk-sheet --list"},
        {{"--sheet", "Avery L7160", "--padding", "20", "QEVA.DAT"}, {}, 3, "too small"},
        {{"--sheet", "Avery L7160", "--padding", "x", "QEVA.DAT"}, {}, 3, "from 0 to 20"},
        // Without the templates, a product is refused naming the package; the layouts built in
        // are drawn all the same.
        {{"--sheet", "Avery L7160", "QEVA.DAT"},
         {{"LABELDESK_TEMPLATES_DIR", empty.Path().string()}},
         3,
         "install the glabels-data package"},
        {{"--list", "avery"},
         {{"LABELDESK_TEMPLATES_DIR", empty.Path().string()}},
         1,
         "install the glabels-data package"},
        {{"--list", "avery", "no-such-word"}, {}, 1, "no label product"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const ProgramRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        EXPECT_EQ(run.Status, c.Status) << Shown(run).substr(0, 300);
        EXPECT_TRUE(run.Out.empty()) << run.Out.substr(0, 100);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    }
    const ProgramRun builtIn =
        RunSheet({"--sheet", "a4-3x7", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path(),
                 {{"LABELDESK_TEMPLATES_DIR", empty.Path().string()}});
    EXPECT_EQ(builtIn.Status, 0) << Shown(builtIn);
}

TEST_F(LabelProducts, ListsTheProductsEveryWordMatches) {
    const ProgramRun run = RunSheet({"--list", "avery", "7160"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_NE(run.Out.find("Avery L7160  64 x 38.1 mm  21 on A4  Mailing labels\n"),
              std::string::npos)
        << run.Out;
    // Every line is an Avery product whose part holds 7160; case does not matter.
    const ProgramRun upper = RunSheet({"--list", "AVERY", "7160"}, Dir.Path());
    EXPECT_EQ(upper.Out, run.Out);
    for (std::size_t at = 0, end; (end = run.Out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string line = run.Out.substr(at, end - at);
        EXPECT_TRUE(line.starts_with("Avery ")) << line;
        EXPECT_NE(line.substr(0, line.find("  ")).find("7160"), std::string::npos) << line;
    }
    // A word of the description; round labels are not listed, for they are not printed on.
    const ProgramRun round = RunSheet({"--list", "avery", "round"}, Dir.Path());
    EXPECT_EQ(round.Out.find("Avery 5194"), std::string::npos) << round.Out;
}

// The names on the boxes, a template rounded off its sheet, and a name that matches nothing: what
// each stands for, as the form is told it.
TEST_F(LabelProducts, TheNamesOnTheBoxesAreFound) {
    auto described = [&](const std::string& name) {
        const ProgramRun run = RunSheet({"--describe", name}, Dir.Path());
        EXPECT_EQ(run.Status, 0) << name << ": " << Shown(run);
        return run.Out;
    };
    const struct {
        const char* Name;
        const char* Means;
    } same[] = {
        {"Brother DK-11201", "Brother DK-1201"},
        {"brother dk 11208", "Brother DK-1208"},
        {"Brother DK-22205", "roll-62"},
        {"Dymo 30252", "Dymo 99010"},
    };
    for (const auto& c : same) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(described(c.Name), described(c.Means));
    }
    // DK-22205 is the continuous roll, cut to each label's length.
    EXPECT_NE(described("Brother DK-22205").find("\ncontinuous 13,"), std::string::npos);
    // Zweckform's 3475 reaches 0.15 mm past A4 in its template's points: drawn to its edge.
    WriteFileBytes(Data(), AddressedLabels(24));
    const ProgramRun run =
        RunSheet({"--sheet", "Zweckform 3475", "--padding", "2", "-o", Pdf().string(), "QEVA.DAT"},
                 Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(PdfPages(Pdf()), 1);
    const double mm = 72 / 25.4;
    ExpectEachLabelInItsRectangle(PdfWords(Pdf()),
                                  {3, 8, 70 * mm, 102.121, 0, 12.566, 70 * mm, 102.121, 2 * mm});
    // A part without its brand is refused, naming the products it may be.
    const ProgramRun bare = RunSheet({"--sheet", "L7160", "QEVA.DAT"}, Dir.Path());
    EXPECT_EQ(bare.Status, 3) << Shown(bare);
    EXPECT_NE(bare.Err.find("the nearest products are \"Avery L7160\""), std::string::npos)
        << bare.Err;
    EXPECT_EQ(bare.Err.find('\n'), bare.Err.size() - 1) << "one line: " << bare.Err;
}

// A label of one size is drawn alike by the name of the roll built in and by the product's.
TEST_F(LabelProducts, ALabelOfOneSizeIsDrawnAlikeByEveryName) {
    WriteFileBytes(Data(), AddressedLabels(1));
    const struct {
        const char* BuiltIn;
        const char* Product;
        bool Turned;  // the lines run down the page
    } pairs[] = {
        {"roll-89x28", "Dymo 99010", false},
        {"roll-89x36", "Dymo 99012", false},
        {"roll-29x90", "Brother DK-1201", true},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.Product);
        std::vector<std::string> sizes;
        for (const char* name : {c.BuiltIn, c.Product}) {
            const ProgramRun run =
                RunSheet({"--sheet", name, "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
            ASSERT_EQ(run.Status, 0) << Shown(run);
            sizes.push_back(PdfInfo(Pdf(), "Page size"));
            const std::vector<PdfWord> words = PdfWords(Pdf());
            const PdfWord* line = FindText(words, "Addressee-of-label-1");
            ASSERT_NE(line, nullptr) << name;
            const bool down = line->YMax - line->YMin > line->XMax - line->XMin;
            EXPECT_EQ(down, c.Turned) << name << " " << Described(words);
        }
        // The same page, to a tenth of a millimetre.
        double width[2], height[2];
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(std::sscanf(sizes[i].c_str(), "%lf x %lf", &width[i], &height[i]), 2);
        EXPECT_NEAR(width[0], width[1], 0.3) << sizes[0] << " / " << sizes[1];
        EXPECT_NEAR(height[0], height[1], 0.3) << sizes[0] << " / " << sizes[1];
    }
}

class LabelProductPrinting : public ProgramTest {
  protected:
    void SetUp() override {
        if (!fs::exists(InstalledTemplates / "avery-iso-templates.xml"))
            GTEST_SKIP() << "glabels-data is not installed (scripts/install-deps.sh --tests)";
    }
    fs::path Pdf() const { return Dir / "labels.pdf"; }
};

// The form looks the product up before it takes the terminal, and its prints land in the
// product's rectangles.
TEST_F(LabelProductPrinting, TheFormPrintsOnAProductsSheetInPlace) {
    WriteFileBytes(DataFile(), AddressedLabels(1));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "Avery L7160"},
                           {"LABELDESK_SHEET_START", "5"},
                           {"LABELDESK_PRINTER", "pdf:" + Pdf().string()}}));
    ASSERT_TRUE(WaitForLabel("C1", "P1"));
    Session.Type("l");
    ASSERT_TRUE(Session.WaitForScreenText("How many times would you like to print"));
    TypeLine("2");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("C1", "P1"));
    ASSERT_TRUE(Quit());
    const std::vector<PdfWord> words = PdfWords(Pdf());
    std::vector<std::pair<double, double>> at;
    for (const PdfWord& w : words)
        if (w.Text == "P1") at.emplace_back(w.XMin, w.YMin);
    // Positions 5 and 6: the middle and right labels of the second row, from their margin.
    ASSERT_EQ(at.size(), 2u) << PdfText(Pdf());
    std::sort(at.begin(), at.end());
    EXPECT_NEAR(at[0].first, 21.2 + 187.2 + 5, 1.0);
    EXPECT_NEAR(at[1].first, 21.2 + 2 * 187.2 + 5, 1.0);
    for (const auto& [x, y] : at) {
        EXPECT_GT(y, 43.9 + 108);
        EXPECT_LT(y, 43.9 + 2 * 108);
    }
}

TEST_F(LabelProductPrinting, TheFormRefusesAProductItCannotUseBeforeTakingTheTerminal) {
    TempDir empty;
    // A pipe among the templates is passed over, never waited on: a folder of nothing else holds
    // no products. (A sheet program that says nothing at start is given up: tool_output_test.)
    TempDir stuck;
    ASSERT_EQ(mkfifo((stuck / "stuck-templates.xml").c_str(), 0600), 0);
    const struct {
        std::map<std::string, std::string> Env;
        const char* Says;
    } cases[] = {
        {{{"LABELDESK_SHEET", "Avery 5194"}}, "is a round label"},
        {{{"LABELDESK_SHEET", "Avery L7160"}, {"LABELDESK_TEMPLATES_DIR", empty.Path().string()}},
         "install the glabels-data package"},
        {{{"LABELDESK_SHEET", "Avery L7160"}, {"LABELDESK_SHEET_PADDING", "25"}}, "0 to 20"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_SHEET_PADDING", "18"}}, "too small"},
        // The start position is checked against the product's count.
        {{{"LABELDESK_SHEET", "Avery L7160"}, {"LABELDESK_SHEET_START", "22"}}, "1 to 21"},
        {{{"LABELDESK_SHEET", "Avery L7160"},
          {"LABELDESK_TEMPLATES_DIR", stuck.Path().string()},
          {"LABELDESK_PRINTER_WAIT", "1"}},
         "no label products are installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        TerminalSession session;
        std::map<std::string, std::string> env = c.Env;
        env["LABELDESK_PRINTER"] = "pdf:" + Pdf().string();
        ASSERT_TRUE(StartCopy(session, {}, env));
        EXPECT_EQ(session.WaitExit(), 120) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(c.Says), std::string::npos) << session.ErrorOutput();
        EXPECT_EQ(session.Output(), "");
    }
}

}  // namespace
}  // namespace labeldesk::e2e
