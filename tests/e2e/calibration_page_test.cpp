// labeldesk-sheet --calibration: the page a user finds the printer's offset by, read back with
// pdftotext: the sentence that says how, the scales' figures where the layout puts each label's
// edges, the outlines moved by the offset set, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double Mm = 72.0 / 25.4;

class CalibrationPage : public ::testing::Test {
  protected:
    ProgramRun Run(std::vector<std::string> args, const Variables& env = {}) {
        args.insert(args.begin(), "--calibration");
        return RunSheet(args, Dir.Path(), env);
    }
    fs::path Pdf() const { return Dir / "calibration.pdf"; }
    TempDir Dir;
};

// The words of the page's text, in order, joined by spaces, pdftotext's &apos; read back.
std::string Joined(const std::vector<PdfWord>& words) {
    std::string text;
    for (const PdfWord& w : words) text += (text.empty() ? "" : " ") + w.Text;
    for (std::size_t at; (at = text.find("&apos;")) != std::string::npos;) text.replace(at, 6, "'");
    return text;
}

// The figures of the top scale of the label whose corner the layout puts at (left, top) mm: each
// figure "N" centred on left + N mm, just below the scale's line 5 mm down the label.
int TopScaleFiguresAt(const std::vector<PdfWord>& words, double left, double top) {
    int found = 0;
    for (int value = -5; value <= 55; value += 5) {
        if (value == 5) continue;  // where the left scale crosses it
        for (const PdfWord& w : words)
            if (w.Text == std::to_string(value) &&
                std::abs((w.XMin + w.XMax) / 2 - (left + value) * Mm) < 1.0 &&
                w.YMin > (top + 5) * Mm && w.YMin < (top + 7) * Mm)
                ++found;
    }
    return found;
}

// The figures of the left scale: "N" beside left + 5 mm, level with top + N mm.
int LeftScaleFiguresAt(const std::vector<PdfWord>& words, double left, double top) {
    int found = 0;
    for (int value = -5; value <= 30; value += 5) {
        if (value == 5) continue;
        for (const PdfWord& w : words)
            if (w.Text == std::to_string(value) &&
                std::abs((w.YMin + w.YMax) / 2 - (top + value) * Mm) < 1.5 &&
                w.XMin > (left + 5) * Mm && w.XMin < (left + 7) * Mm)
                ++found;
    }
    return found;
}

TEST_F(CalibrationPage, ScalesStandWhereTheLayoutPutsTheEdgesWhateverTheOffset) {
    for (const char* offset : {"0,0", "1.5,-2"}) {
        SCOPED_TRACE(offset);
        const ProgramRun run = Run({"--sheet", "a4-3x7", "--offset", offset, "-o", Pdf().string()});
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(PdfPages(Pdf()), 1);
        EXPECT_TRUE(PdfInfo(Pdf(), "Page size").starts_with("595.276 x 841.89"));
        const std::vector<PdfWord> words = PdfWords(Pdf());
        EXPECT_NE(Joined(words).find("Set LABELDESK_SHEET_OFFSET=X,Y: X is the top scale's mark "
                                     "on the label's own left edge, Y the left scale's mark on "
                                     "its top edge"),
                  std::string::npos)
            << Joined(words);
        // The first label, at 7.2, 15.15 mm, and the last, two columns right and six rows down:
        // the top scale from -5 to 55 bar 5, the left one from -5 to 30 bar 5.
        for (const auto& [left, top] : {std::pair{7.2, 15.15}, {7.2 + 2 * 66, 15.15 + 6 * 38.1}}) {
            SCOPED_TRACE(left);
            EXPECT_EQ(TopScaleFiguresAt(words, left, top), 12);
            EXPECT_EQ(LeftScaleFiguresAt(words, left, top), 7);
        }
    }
}

// A roll's scales start at the page's edge, and a turned label's sentence runs down its length;
// a product is drawn as its roll is; a barcode setting changes nothing of the page.
TEST_F(CalibrationPage, EveryLayoutAndProductHasOne) {
    const struct {
        std::vector<std::string> Args;
        const char* PageSize;
        bool Turned;
    } cases[] = {
        {{"--sheet", "roll-29x90"}, "82.2", true},
        {{"--sheet", "roll-62"}, "175.748", false},
        {{"--sheet", "Dymo 99010"}, "252.283 x 79.37", false},
        {{"--sheet", "a4-3x7", "--barcode", "qr"}, "595.276 x 841.89", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args[1]);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", Pdf().string()});
        const ProgramRun run = Run(args);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_TRUE(PdfInfo(Pdf(), "Page size").starts_with(c.PageSize))
            << PdfInfo(Pdf(), "Page size");
        const std::vector<PdfWord> words = PdfWords(Pdf());
        const PdfWord* set = FindText(words, "LABELDESK_SHEET_OFFSET=X,Y:");
        ASSERT_NE(set, nullptr) << Joined(words);
        EXPECT_EQ(set->YMax - set->YMin > set->XMax - set->XMin, c.Turned);
        // The scales' first figure is the label's edge, 0, on the page's edge.
        EXPECT_NE(FindText(words, "0"), nullptr);
        EXPECT_EQ(FindText(words, "-5") != nullptr, c.Args[1] == "a4-3x7");
    }
    const ProgramRun plain = Run({"--sheet", "a4-3x7", "-o", (Dir / "plain.pdf").string()});
    ASSERT_EQ(plain.Status, 0) << Shown(plain);
    EXPECT_EQ(PdfText(Dir / "plain.pdf"), PdfText(Pdf()));
}

TEST_F(CalibrationPage, RefusesWhatItCannotDraw) {
    WriteFileBytes(Dir / "QEVA.DAT", "");
    const struct {
        std::vector<std::string> Args;
        int Status;
        const char* Says;
    } cases[] = {
        {{"QEVA.DAT"}, 2, "--calibration draws no labels and takes no data file"},
        {{"--queue", "office"}, 2, "--calibration writes its page to -o FILE"},
        {{"--sheet", "roll-1x1"}, 3, "label sheet \"roll-1x1\" is neither a layout"},
        {{"--offset", "200,0"}, 3, "offset \"200,0\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const ProgramRun run = Run(c.Args);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty());
    }
}

}  // namespace
}  // namespace labeldesk::e2e
