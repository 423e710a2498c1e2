// labeldesk-sheet as it is run: which labels it draws, how many times, on which layout, from a
// file or standard input, to a file or standard output, and what it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/program_run.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

using SheetRun = ProgramRun;

// Runs labeldesk-sheet in `cwd` with `input` on standard input and only `env` of the sheet's
// settings in its environment.
SheetRun RunSheet(const std::vector<std::string>& args, const fs::path& cwd,
                  const std::map<std::string, std::string>& env = {}, std::string_view input = {}) {
    return RunToEnd(LABELDESK_SHEET_BINARY, args, cwd, input,
                    {"LABELDESK_SHEET", "LABELDESK_SHEET_START", "LABELDESK_SHEET_OFFSET",
                     "LABELDESK_SHEET_OUTLINE"},
                    env);
}

std::string Shown(const SheetRun& run) {
    return "status " + std::to_string(run.Status) + "\nstandard error:\n" + run.Err;
}

// Labels "C1".."CN", sort key "even" or "odd", first line "Label-N".
std::string NumberedLabels(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        const std::string id = std::to_string(n);
        bytes +=
            LabelLines({"C" + id, n % 2 ? "odd" : "even", "Label-" + id, "second", "", "", ""});
    }
    return bytes;
}

class SheetProgram : public ::testing::Test {
  protected:
    fs::path Data() const { return Dir / "QEVA.DAT"; }
    fs::path Pdf() const { return Dir / "out.pdf"; }
    TempDir Dir;
};

TEST_F(SheetProgram, DrawsTheChosenLabelsTheirCopiesEach) {
    WriteFileBytes(Data(), NumberedLabels(5));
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
    const std::string labels = NumberedLabels(3);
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

TEST_F(SheetProgram, DrawsTheLabelsPastTheThreeHundredth) {
    WriteFileBytes(Data(), NumberedLabels(302));
    const SheetRun run = RunSheet({"--key", "even", "-o", Pdf().string(), "QEVA.DAT"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    const std::string text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Label-302\n"), 1);
    EXPECT_EQ(Occurrences(text, "second"), 151);
}

TEST_F(SheetProgram, RefusesWithAStatusOfItsOwnAndWritesNothing) {
    WriteFileBytes(Data(), NumberedLabels(2));
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        int Status;
        const char* Says;
    } cases[] = {
        {{"--sheet", "a5-1x1", "QEVA.DAT"}, {}, 3, "a4-3x7, a4-2x7, a4-3x8, letter-3x10"},
        {{"QEVA.DAT"},
         {{"LABELDESK_SHEET", "custom:210x297:8x20:25x14:0,0:25,14"}},
         3,
         "too small"},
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
        // After -- a name that starts with a dash is a data file.
        {{"--", "--key"}, {}, 1, "cannot open data file \"--key\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const SheetRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    }
}

// Options stand before or after the data file, even where POSIXLY_CORRECT would have them end
// at the first operand; "-" is standard input wherever it stands.
TEST_F(SheetProgram, OptionsStandAnywhereOnTheLine) {
    const std::string labels = NumberedLabels(5);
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
    for (const char* part : {"Usage: labeldesk-sheet", "--copies N", "roll-89x36", "custom:"})
        EXPECT_NE(run.Out.find(part), std::string::npos) << part;
    run = RunSheet({"--version"}, Dir.Path());
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "labeldesk-sheet 1.0\n");
}

}  // namespace
}  // namespace labeldesk::e2e
