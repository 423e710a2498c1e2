// labeldesk-sheet as it is run: which labels it draws, how many times, on which layout, from a
// file or standard input, to a file or standard output, and what it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_fixture.h"
#include "label/sheet_layout.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double Mm = 72.0 / 25.4;

using SheetRun = ProgramRun;

// Labels "C1".."CN", sort key "even" or "odd", first line "Label-N".
std::string OddAndEvenLabels(int count) {
    return NumberedLabels(1, count, [](int n) -> std::array<std::string, 7> {
        const std::string id = std::to_string(n);
        return {"C" + id, n % 2 ? "odd" : "even", "Label-" + id, "second", "", "", ""};
    });
}

// Labels as the form hands them over (--labels): the stream's first line, then each field as
// LENGTH:BYTES.
std::string LabelStream(const std::string& start,
                        const std::vector<std::array<std::string, 7>>& labels) {
    std::string stream = start;
    for (const auto& label : labels)
        for (const std::string& field : label)
            stream += std::to_string(field.size()) + ":" + field + "\n";
    return stream;
}

// GoogleTest makes a new fixture for each test, so each has a directory of its own and finds no
// PDF from another test. Within one test the same PDF path is used run after run. The paths are
// only names: a test writes its data file itself before it runs the program there.
class SheetProgram : public ::testing::Test {
  protected:
    // Tests run the program in this directory, which is why they can pass the bare name
    // "QEVA.DAT".
    fs::path Data() const { return Dir / "QEVA.DAT"; }
    fs::path Pdf() const { return Dir / "out.pdf"; }
    TempDir Dir;
};

TEST_F(SheetProgram, DrawsTheChosenLabelsTheirCopiesEach) {
    WriteFileBytes(Data(), OddAndEvenLabels(5));
    const struct {
        std::vector<std::string> Args;
        std::vector<int> Drawn;  // label numbers, each drawn `Copies` times
        int Copies;
        int Pages;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5}, 1, 1},
        {{"--key", "odd"}, {1, 3, 5}, 1, 1},
        {{"--key", "even", "--copies", "11"}, {2, 4}, 11, 2},
        {{"--code", "C4", "--copies", "3"}, {4}, 3, 1},
        {{"--key=odd", "--copies=2"}, {1, 3, 5}, 2, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", Pdf().string(), "QEVA.DAT"});
        const SheetRun run = RunSheet(args, Dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(run.Out, "");
        const std::string text = PdfText(Pdf());
        for (int n = 1; n <= 5; ++n) {
            const bool drawn = std::find(c.Drawn.begin(), c.Drawn.end(), n) != c.Drawn.end();
            EXPECT_EQ(Occurrences(text, "Label-" + std::to_string(n) + "\n"), drawn ? c.Copies : 0)
                << "label " << n << " in\n"
                << text;
        }
        EXPECT_EQ(PdfPages(Pdf()), c.Pages);
    }
}

TEST_F(SheetProgram, TakesTheLayoutFromTheEnvironmentOrItsOptionsAndWritesStandardOutput) {
    const std::string labels = OddAndEvenLabels(3);
    WriteFileBytes(Data(), labels);
    // A roll has one label a page, of the roll's size: 62 x 29 mm.
    SheetRun run = RunSheet({"-"}, Dir.Path(), {{"LABELDESK_SHEET", "roll-62x29"}}, labels);
    ASSERT_EQ(run.Status, 0) << Shown(run);
    ASSERT_TRUE(run.Out.starts_with("%PDF-")) << run.Out.substr(0, 20);
    WriteFileBytes(Pdf(), run.Out);
    EXPECT_EQ(PdfPages(Pdf()), 3);
    EXPECT_EQ(PdfInfo(Pdf(), "Page size").substr(0, 16), "175.748 x 82.204");

    // The option wins over the environment.
    run = RunSheet({"--sheet", "letter-3x10", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path(),
                   {{"LABELDESK_SHEET", "roll-62x29"}});
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(PdfPages(Pdf()), 1);
    EXPECT_EQ(PdfInfo(Pdf(), "Page size").substr(0, 9), "612 x 792");

    // Starting at the last position of a 3x7 sheet, the second label is on a second page.
    run = RunSheet({"--start", "21", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(PdfPages(Pdf()), 2);
    run =
        RunSheet({"-o", Pdf().string(), "QEVA.DAT"}, Dir.Path(), {{"LABELDESK_SHEET_START", "20"}});
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(PdfPages(Pdf()), 2);
    EXPECT_EQ(PdfInfo(Pdf(), "Page size").substr(0, 16), "595.276 x 841.89");
}

// The continuous roll, named by the option or the environment: a page a label, as long as the
// label's lines need.
TEST_F(SheetProgram, DrawsTheContinuousRollALabelAPageOfItsOwnLength) {
    // The labels have one line, five lines, and two lines with an empty one between them, so that
    // three different lengths are expected.
    WriteFileBytes(Data(), LabelLines({"C1", "K", "one", "", "", "", ""}) +
                               LabelLines({"C2", "K", "one", "two", "three", "four", "five"}) +
                               LabelLines({"C3", "K", "one", "", "three", "", ""}));
    // Width and length in millimetres, in the order of the labels in the file. The width is the
    // roll's and stays the same; only the length varies.
    const std::vector<std::pair<double, double>> lengths{{62, 13}, {62, 26}, {62, 18}};
    // The first case sets another layout in the environment, so it passes only if the option wins.
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
    } cases[] = {
        {{"--sheet", "roll-62", "-o", "out.pdf", "QEVA.DAT"}, {{"LABELDESK_SHEET", "a4-3x7"}}},
        {{"-o", "out.pdf", "QEVA.DAT"}, {{"LABELDESK_SHEET", "roll-62"}}},
    };
    for (const auto& c : cases) {
        // The number of arguments, 5 or 3, is enough to tell the two cases apart in a failure
        // message.
        SCOPED_TRACE(c.Args.size());
        // Both cases write to the same path, so the PDF of the first must not be there to be
        // measured in the second.
        fs::remove(Pdf());
        const SheetRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const std::vector<std::pair<double, double>> pages = PdfPageSizes(Pdf());
        // Has to stop the test on failure, because the loop below indexes `lengths` by page.
        ASSERT_EQ(pages.size(), lengths.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // The tolerance of 0.05 mm takes up the rounding between points and millimetres.
            EXPECT_NEAR(pages[i].first, lengths[i].first, 0.05) << "page " << i + 1;
            EXPECT_NEAR(pages[i].second, lengths[i].second, 0.05) << "page " << i + 1;
        }
    }
    // A roll of one label a page has no later start.
    const SheetRun run = RunSheet({"--sheet", "roll-62", "--start", "2", "QEVA.DAT"}, Dir.Path());
    EXPECT_EQ(run.Status, 3) << Shown(run);
}

TEST_F(SheetProgram, DrawsTheLabelsPastTheThreeHundredth) {
    WriteFileBytes(Data(), OddAndEvenLabels(302));
    const SheetRun run = RunSheet({"--key", "even", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    const std::string text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Label-302\n"), 1);
    EXPECT_EQ(Occurrences(text, "second"), 151);
}

TEST_F(SheetProgram, RefusesWithAStatusOfItsOwnAndWritesNothing) {
    WriteFileBytes(Data(), OddAndEvenLabels(2));
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        int Status;
        const char* Says;
    } cases[] = {
        {{"--sheet", "a5-1x1", "QEVA.DAT"}, {}, 3, "a4-3x7, a4-2x7, a4-3x8, letter-3x10"},
        {{"QEVA.DAT"},
         {{"LABELDESK_SHEET", "custom:210x297:8x50:25x5:0,0:25,5"}},
         3,
         "too small for a line of text at 6 points"},
        {{"--offset", "1", "QEVA.DAT"}, {}, 3, "X,Y"},
        {{"--start", "22", "QEVA.DAT"}, {}, 3, "1 to 21"},
        {{"QEVA.DAT"}, {{"LABELDESK_SHEET_OUTLINE", "2"}}, 3, "0 or 1"},
        {{"--key", "none", "QEVA.DAT"}, {}, 1, "no label has the sort key \"none\""},
        {{"--code", "C9", "QEVA.DAT"}, {}, 1, "no label has the code \"C9\""},
        {{"MISSING.DAT"}, {}, 1, "MISSING.DAT"},
        {{"."}, {}, 1, "not a regular file"},
        {{"--copies", "0", "QEVA.DAT"}, {}, 2, "--copies"},
        {{"--key", "odd", "--code", "C1", "QEVA.DAT"}, {}, 2, "do not go together"},
        {{}, {}, 2, "missing"},
        {{"--wide", "QEVA.DAT"}, {}, 2, "unknown option \"--wide\""},
        {{"--outline=1", "QEVA.DAT"}, {}, 2, "unknown option \"--outline=1\""},
        {{"-xo", "out.pdf", "QEVA.DAT"}, {}, 2, "unknown option \"-x\""},
        {{"QEVA.DAT", "--key"}, {}, 2, "--key needs a value"},
        {{"QEVA.DAT", "-o"}, {}, 2, "-o needs a value"},
        {{"QEVA.DAT", "OTHER.DAT"}, {}, 2, "one data file only: \"OTHER.DAT\" is one too many"},
        {{"--lp-options", "QEVA.DAT"}, {}, 2, "takes no data file"},
        {{"--lp-options", "--sheet", "a4-3x9"}, {}, 3, "a4-3x7"},
        // After -- a name that starts with a dash is a data file.
        {{"--", "--key"}, {}, 1, "cannot open data file \"--key\""},
        // Labels in an encoding it does not know are not drawn as another's.
        {{"--labels", "LATIN1.LBL"}, {}, 1, "\"latin1\", which is neither cp437 nor utf-8"},
        // A printer's margins: four lengths, and room left inside them for 6 points.
        {{"--margins", "1,2,3", "QEVA.DAT"}, {}, 2, "--margins takes LEFT,TOP,RIGHT,BOTTOM"},
        {{"--sheet", "roll-89x36", "--margins", "28,0,28,0", "QEVA.DAT"},
         {},
         3,
         "label sheet \"roll-89x36\" with the margins 28,0,28,0 mm: label too small for 6 pt"},
    };
    WriteFileBytes(Dir / "LATIN1.LBL", LabelStream("labeldesk labels 1 latin1\n",
                                                   {{"C1", "K", "Ren\xE9", "", "", "", ""}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const SheetRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    }
}

// The lp options for a layout's PDF name its own paper, from --sheet or else the environment.
TEST_F(SheetProgram, GivesTheLpOptionsThatPrintALayoutOnItsOwnPaper) {
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        const char* Out;
    } cases[] = {
        {{"--lp-options"}, {}, "-o media=iso_a4_210x297mm -o print-scaling=none\n"},
        {{"--lp-options"},
         {{"LABELDESK_SHEET", "letter-3x10"}},
         "-o media=na_letter_8.5x11in -o print-scaling=none\n"},
        {{"--sheet", "roll-62x29", "--lp-options"},
         {{"LABELDESK_SHEET", "letter-3x10"}},
         "-o media=custom_62x29mm_62x29mm -o print-scaling=none\n"},
        // A continuous roll's longest label, on which none is cut short.
        {{"--lp-options"},
         {{"LABELDESK_SHEET", "roll-62"}},
         "-o media=custom_62x26mm_62x26mm -o print-scaling=none\n"},
    };
    for (const auto& c : cases) {
        const SheetRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(run.Out, c.Out);
    }
}

// Options stand before or after the data file, even where POSIXLY_CORRECT would have them end
// at the first operand; "-" is standard input wherever it stands.
TEST_F(SheetProgram, OptionsStandAnywhereOnTheLine) {
    const std::string labels = OddAndEvenLabels(5);
    WriteFileBytes(Data(), labels);
    for (const char* posixly : {"", "1"}) {
        SCOPED_TRACE(std::string("POSIXLY_CORRECT=") + posixly);
        std::map<std::string, std::string> env;
        if (*posixly) env["POSIXLY_CORRECT"] = posixly;
        for (const std::string file : {"QEVA.DAT", "-"}) {
            const SheetRun run = RunSheet({file, "--key", "even", "-o", Pdf().string()}, Dir.Path(),
                                          env, file == "-" ? labels : "");
            ASSERT_EQ(run.Status, 0) << file << "\n" << Shown(run);
            const std::string text = PdfText(Pdf());
            EXPECT_EQ(Occurrences(text, "Label-2\n") + Occurrences(text, "Label-4\n"), 2) << text;
            EXPECT_EQ(Occurrences(text, "Label-1\n"), 0) << text;
        }
    }
}

TEST_F(SheetProgram, HelpAndVersionNeedNoDataFile) {
    SheetRun run = RunSheet({"--help"}, Dir.Path());
    EXPECT_EQ(run.Status, 0);
    for (const char* part :
         {"Usage: labeldesk-sheet", "--copies N", "roll-89x36", "roll-62", "custom:"})
        EXPECT_NE(run.Out.find(part), std::string::npos) << part;
    run = RunSheet({"--version"}, Dir.Path());
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, std::string("labeldesk-sheet ") + LABELDESK_EXPECTED_VERSION + "\n");
}

TEST_F(SheetProgram, UTF8LabelsAreDrawnInEveryScriptWithTheFontsEmbedded) {
    // Lines of 30 cells each: a CJK character takes two.
    const std::vector<std::array<std::string, 7>> labels = {
        {"PL1", "pl", "\u0141\u00f3d\u017a, ul. \u017b\u00f3\u0142ci",
         "\u00c6r\u00f8 \u00d8rsted \u00c5", "\u00c7anakkale \u015f\u011f\u0131 \u010d\u0159\u0161",
         "\u00c0 \u00c9 \u00ca \u00d3 \u20ac 5", ""},
        {"GR1", "gr", "\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 \u0391\u03b8\u03ae\u03bd\u03b1",
         "\u041c\u043e\u0441\u043a\u0432\u0430 \u0420\u043e\u0441\u0441\u0438\u044f", "", "", ""},
        {"CN1", "cn",
         "\u5317\u4eac\u5e02\u671d\u9633\u533a\u5efa\u56fd\u8def\u4e00\u53f7\u4e1c\u4eac\u90fd"
         "\u6e2f",
         "\u6771\u4eac\u90fd", "", "", ""},
    };
    const bool cjkFont = !CommandOutput("fc-list :lang=zh family").empty();
    WriteFileBytes(Dir / "UTF8.LBL", LabelStream("labeldesk labels 1 utf-8\n", labels));
    const struct {
        std::vector<std::string> Args;
        std::string Input;
    } runs[] = {
        {{"--labels", "-o", Pdf().string(), "UTF8.LBL"}, ""},
        {{"--labels", "-o", Pdf().string(), "-"},
         LabelStream("labeldesk labels 1 utf-8\n", labels)},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Args.back());
        const SheetRun run = RunSheet(r.Args, Dir.Path(), {}, r.Input);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const std::string text = PdfText(Pdf());
        for (const auto& label : labels)
            for (std::size_t line = 2; line < 7; ++line) {
                if (label[line].empty()) continue;
                if (label[0] == "CN1" && !cjkFont) continue;
                EXPECT_EQ(Occurrences(text, label[line] + "\n"), 1) << label[line] << " in\n"
                                                                    << text;
            }
        // Each label's lines in its place, every glyph of each: one under another, from the left
        // padding of the label's position on, inside it, whichever font drew them.
        const std::vector<PdfWord> lines = PdfLines(Pdf());
        for (std::size_t position = 0; position < labels.size(); ++position) {
            const auto& label = labels[position];
            if (label[0] == "CN1" && !cjkFont) continue;
            SCOPED_TRACE(label[0]);
            const double left = (7.2 + 66.0 * static_cast<double>(position)) * Mm;
            const double top = 15.15 * Mm;
            double above = top;
            for (std::size_t line = 2; line < 7; ++line) {
                if (label[line].empty()) continue;
                const PdfWord* drawn = FindText(lines, label[line]);
                ASSERT_NE(drawn, nullptr) << label[line] << " among the lines\n"
                                          << Described(lines);
                EXPECT_NEAR(drawn->XMin, left + LabelPadding * Mm, 1.0) << label[line];
                EXPECT_LE(drawn->XMax, left + 63.5 * Mm) << label[line];
                EXPECT_GT(drawn->YMin, above) << label[line];
                EXPECT_LE(drawn->YMax, top + 38.1 * Mm) << label[line];
                above = drawn->YMin;
            }
        }
        // Every font embedded, and each one of those the tests' font configuration holds.
        const std::string held = CommandOutput("fc-list : postscriptname");
        const auto fonts = PdfFonts(Pdf());
        ASSERT_FALSE(fonts.empty());
        for (const auto& [name, embedded] : fonts) {
            EXPECT_TRUE(embedded) << name;
            EXPECT_NE(held.find("=" + name + "\n"), std::string::npos)
                << name << " is none of the tests' fonts:\n"
                << held;
        }
    }
}

TEST_F(SheetProgram, TheKeyAndCodeTypedAreComparedAsTheFileHoldsThem) {
    // A code page 437 file holds é as \x82; a UTF-8 file as two bytes, composed: e and a
    // combining acute typed are the same key.
    const std::string cp437 = LabelStream(
        "labeldesk labels 1\n",
        {{"C1", "caf\x82", "Label-1", "", "", "", ""}, {"C2", "cafe", "Label-2", "", "", "", ""}});
    const std::string utf8 = LabelStream("labeldesk labels 1 utf-8\n",
                                         {{"C1", "caf\u00e9", "Label-1", "", "", "", ""},
                                          {"\u5317\u4eac", "cafe", "Label-2", "", "", "", ""},
                                          {"\u5317", "x", "Label-3", "", "", "", ""}});
    const struct {
        const std::string* Stream;
        std::vector<std::string> Args;
        std::string Drawn;
    } cases[] = {
        {&cp437, {"--key", "caf\u00e9"}, "Label-1"},    {&cp437, {"--key", "cafe"}, "Label-2"},
        {&utf8, {"--key", "caf\u00e9"}, "Label-1"},     {&utf8, {"--key", "cafe\u0301"}, "Label-1"},
        {&utf8, {"--code", "\u5317\u4eac"}, "Label-2"}, {&utf8, {"--code", "\u5317"}, "Label-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--labels", "-o", Pdf().string(), "-"});
        const SheetRun run = RunSheet(args, Dir.Path(), {}, *c.Stream);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const std::string text = PdfText(Pdf());
        // Together the two counts say that one label was drawn and that it is the right one; the
        // second alone would miss a further label.
        EXPECT_EQ(Occurrences(text, "Label-"), 1) << text;
        EXPECT_EQ(Occurrences(text, c.Drawn + "\n"), 1) << text;
    }
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// Where on an a4-3x7 sheet each word stands: its page, its position (1-based, by rows) and its
// top in millimetres, from the words' boxes pdftotext finds.
struct WordPlace {
    // Counted from 1.
    int Page = 0;
    int Position = 0;
    double Top = 0;
};
std::map<std::string, std::vector<WordPlace>> WordsOnA4By3x7(const fs::path& pdf) {
    std::map<std::string, std::vector<WordPlace>> words;
    for (const PdfWord& drawn : PdfWords(pdf))
        words[drawn.Text].push_back({drawn.Page, PositionOnA4By3x7(drawn), drawn.YMin * 25.4 / 72});
    return words;
}

TEST_F(SheetProgram, DrawsAMailingStraightFromACsvFile) {
    // 50 addresses as a spreadsheet saves them: every other one without a company.
    std::string list = "FirstName;LastName;Company;Street;Postcode;City\r\n";
    for (int n = 1; n <= 50; ++n) {
        const std::string id = std::to_string(n);
        list += "Name-" + id + ";Last;" + (n % 2 ? "" : "Firm-" + id) + ";Street-" + id + ";0" +
                id + ";Town-" + id + "\r\n";
    }
    WriteFileBytes(Dir / "list.csv", list);
    const std::string lines = "{FirstName} {LastName}|{Company}|{Street}|{Postcode} {City}";
    for (const bool fromInput : {false, true}) {
        SCOPED_TRACE(fromInput ? "from standard input" : "from the file");
        fs::remove(Pdf());
        const SheetRun run = RunSheet({"--csv", fromInput ? "-" : "list.csv", "--lines", lines,
                                       "--sheet", "a4-3x7", "-o", Pdf().string()},
                                      Dir.Path(), {}, fromInput ? list : "");
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(PdfPages(Pdf()), 3);
        const auto words = WordsOnA4By3x7(Pdf());
        for (int n = 1; n <= 50; ++n) {
            SCOPED_TRACE("label " + std::to_string(n));
            const std::string id = std::to_string(n);
            const int page = (n - 1) / 21 + 1, position = (n - 1) % 21 + 1;
            // The lines of each label in its place and in their order; a missing company
            // leaves no gap.
            std::vector<std::string> order = {"Name-" + id, "Street-" + id, "Town-" + id};
            if (n % 2 == 0) order.insert(order.begin() + 1, "Firm-" + id);
            double above = 0;
            for (const std::string& word : order) {
                ASSERT_EQ(words.count(word), 1u) << word;
                const std::vector<WordPlace>& places = words.at(word);
                ASSERT_EQ(places.size(), 1u) << word;
                EXPECT_EQ(places[0].Page, page) << word;
                EXPECT_EQ(places[0].Position, position) << word;
                EXPECT_GT(places[0].Top, above) << word;
                EXPECT_LT(places[0].Top - above, above ? 6.0 : 1000.0) << word;
                above = places[0].Top;
            }
        }
        EXPECT_EQ(words.count("Firm-1"), 0u);
    }
}

TEST_F(SheetProgram, DrawsACsvFileWithTheRestOfItsOptions) {
    WriteFileBytes(Dir / "labels.csv",
                   "code,sort_key,line1,line2,line3,line4,line5\nA,shop,Alpha-one,,,,\n"
                   "B,home,Beta-two,,,,\nC,shop,Gamma-three,,,,\n");
    const SheetRun run = RunSheet({"--csv", "labels.csv", "--key", "shop", "--copies", "2",
                                   "--start", "20", "-o", Pdf().string()},
                                  Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    const auto words = WordsOnA4By3x7(Pdf());
    ASSERT_EQ(words.count("Alpha-one"), 1u);
    ASSERT_EQ(words.count("Gamma-three"), 1u);
    EXPECT_EQ(words.count("Beta-two"), 0u);
    const auto placed = [&](const std::string& word) {
        std::vector<std::pair<int, int>> at;
        for (const WordPlace& place : words.at(word)) at.emplace_back(place.Page, place.Position);
        std::sort(at.begin(), at.end());
        return at;
    };
    EXPECT_EQ(placed("Alpha-one"), (std::vector<std::pair<int, int>>{{1, 20}, {1, 21}}));
    EXPECT_EQ(placed("Gamma-three"), (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}}));

    // What cannot be read is refused, naming the file, and nothing is drawn.
    WriteFileBytes(Dir / "bad.csv", "Name;Town\nAnna;Oslo\n");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Said;
    } refusals[] = {
        {{"--csv", "bad.csv", "--lines", "{Name}|{Street}"},
         1,
         "labeldesk-sheet: CSV file \"bad.csv\", row 1: the header has no column \"Street\" for "
         "{Street}; its columns are Name, Town\n"},
        {{"--csv", "missing.csv"},
         1,
         "labeldesk-sheet: cannot open CSV file \"missing.csv\": No such file or directory\n"},
        {{"--csv", "bad.csv", "QEVA.DAT"},
         2,
         "labeldesk-sheet: --csv draws the labels of its CSV file and takes no data file\n"},
        {{"--lines", "{Name}", "QEVA.DAT"}, 2, "labeldesk-sheet: --lines goes with --csv\n"},
        {{"--csv", "bad.csv", "--code-template", "{Name}"},
         2,
         "labeldesk-sheet: --code-template goes with --lines\n"},
    };
    for (const auto& c : refusals) {
        fs::remove(Pdf());
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", Pdf().string()});
        const SheetRun refused = RunSheet(args, Dir.Path());
        EXPECT_EQ(refused.Status, c.Status) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(refused.Err.substr(0, refused.Err.find("Usage:")), c.Said);
        EXPECT_FALSE(fs::exists(Pdf())) << ::testing::PrintToString(c.Args);
    }
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// A terminal as standard output gets no PDF unless -o - asks for it: the pages would be binary
// noise on the screen.
TEST(SheetProgramOnATerminal, WritesThePdfThereOnlyWithDashO) {
    TempDir dir;
    WriteFileBytes(dir / "QEVA.DAT", LabelLines({"R1", "X", "JOHN SMITH", "", "", "", ""}));
    const struct {
        std::vector<std::string> Args;
        int Status;
        bool Pdf;  // the terminal shows the PDF's bytes
    } cases[] = {
        {{"QEVA.DAT"}, 2, false},
        {{"--calibration"}, 2, false},
        {{"-o", "-", "QEVA.DAT"}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front());
        TerminalSession session;
        ASSERT_TRUE(session.Start(c.Args, {}, dir.Path(), 25, 80, LABELDESK_SHEET_BINARY));
        EXPECT_EQ(session.WaitExit(), c.Status) << session.Dump();
        EXPECT_EQ(session.Output().find("%PDF-") != std::string::npos, c.Pdf) << session.Dump();
        if (!c.Pdf) {
            EXPECT_NE(session.ErrorOutput().find("labeldesk-sheet: standard output is a terminal: "
                                                 "give -o FILE for the pages, or -o - to write "
                                                 "them there all the same"),
                      std::string::npos)
                << session.ErrorOutput();
        }
    }
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// Sizes in points come out to a hundredth of a millimetre, as lp and CUPS write them, in the media
// asked for and in what the form is told of a layout.
TEST(SheetProgramFigures, MediaNamesAndDescribedSizesAreRoundedToAHundredthOfAMillimetre) {
    TempDir dir;
    // A label of 82 x 255 points, as a product's template gives it.
    const std::string points = "28.927777777777774x89.95833333333333";
    const std::string layout =
        "custom:" + points + ":1x1:" + points + ":0,0:28.927777777777774,89.95833333333333";
    const ProgramRun media =
        RunProgram(LABELDESK_SHEET_BINARY, {"--lp-options", "--sheet", layout}, dir.Path());
    EXPECT_EQ(media.Out, "-o media=custom_28.93x89.96mm_28.93x89.96mm -o print-scaling=none\n")
        << Shown(media);
    const ProgramRun described =
        RunProgram(LABELDESK_SHEET_BINARY, {"--describe", layout}, dir.Path());
    EXPECT_TRUE(described.Out.starts_with("custom:28.93x89.96:1x1:28.93x89.96:0,0:28.93,89.96\n"))
        << Shown(described);
}

}  // namespace
}  // namespace labeldesk::e2e
