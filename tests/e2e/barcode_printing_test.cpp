// Label codes drawn as barcodes by the programs as they are run: labeldesk-sheet --barcode (or
// LABELDESK_SHEET_BARCODE), and the form printing on a sheet with LABELDESK_SHEET_BARCODE, each
// read back by a real decoder; what either refuses, and when.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "tests/barcode_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// Points in a millimetre, as PDF counts 72 points to the inch: a label 63.5 mm wide is 180 points.
constexpr double Mm = 72.0 / 25.4;

// The codes read from each of the first `count` labels of an a4-3x7 sheet, by rows.
std::vector<std::string> CodesOnA4Sheet(const fs::path& pdf, int count, BarcodeReader reader) {
    // Each label's area is cropped and decoded by itself, so the codes come in label order
    // whatever order a decoder would report a whole page in. A label without a symbol adds
    // nothing, so an index here is not a label's position. Only page 1 is read, and count must
    // stay within its labels.
    std::vector<std::string> codes;
    for (int position = 0; position < count; ++position) {
        // The remainder picks the column and the quotient the row: position 4 is column 1, row 1,
        // at 7.2 + 66 = 73.2 mm from the left and 15.15 + 38.1 = 53.25 mm from the top. The
        // columns lie 2.5 mm apart, the rows touch.
        const double left = (7.2 + (position % 3) * 66.0) * Mm;
        const double top = (15.15 + (position / 3) * 38.1) * Mm;
        for (const std::string& code :
             ReadBarcodes(pdf, 1, left, top, 63.5 * Mm, 38.1 * Mm, reader))
            codes.push_back(code);
    }
    return codes;
}

// Gives each test a directory of its own with a data file of three labels, the middle one without
// a code. The tests run the program inside that directory, which is why they can name the file
// plainly as QEVA.DAT.
class BarcodeProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(Data(), LabelLines({"SHELF-A1-0042", "K", "Shelf", "", "", "", ""}) +
                                   LabelLines({"", "K", "No-code", "", "", "", ""}) +
                                   LabelLines({"PARCEL 7", "K", "Parcel", "", "", "", ""}));
    }
    fs::path Data() const { return Dir / "QEVA.DAT"; }
    // Several runs within a test write to this one path, so a run's status is asserted before its
    // PDF is read: after a failed run the reading could come from the run before.
    fs::path Pdf() const { return Dir / "out.pdf"; }
    TempDir Dir;
};

TEST_F(BarcodeProgram, DrawsEachCodeAsTheBarcodeOfItsOptionOrElseTheEnvironment) {
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        BarcodeReader Reader;
    } cases[] = {
        {{"--barcode", "code128"}, {}, BarcodeReader::Code128},
        {{"--barcode=qr"}, {}, BarcodeReader::Qr},
        {{}, {{"LABELDESK_SHEET_BARCODE", "datamatrix"}}, BarcodeReader::DataMatrix},
        {{"--barcode", "qr"}, {{"LABELDESK_SHEET_BARCODE", "code128"}}, BarcodeReader::Qr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? "environment" : c.Args[0]);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"-o", Pdf().string(), "QEVA.DAT"});
        const ProgramRun run = RunSheet(args, Dir.Path(), c.Env);
        ASSERT_EQ(run.Status, 0) << Shown(run);
        // The second label's blank code has no symbol.
        EXPECT_EQ(CodesOnA4Sheet(Pdf(), 3, c.Reader),
                  (std::vector<std::string>{"SHELF-A1-0042", "PARCEL 7"}));
        // The lines are drawn; the code as text only beneath a linear code's bars, below the
        // label's line.
        const std::string text = PdfText(Pdf());
        for (const char* line : {"Shelf", "No-code", "Parcel"})
            EXPECT_EQ(Occurrences(text, line), 1) << text;
        const bool linear = c.Reader == BarcodeReader::Code128;
        EXPECT_EQ(Occurrences(text, "SHELF-A1-0042"), linear ? 1 : 0) << text;
        if (linear) {
            const std::vector<PdfWord> words = PdfWords(Pdf());
            const PdfWord* code = FindText(words, "SHELF-A1-0042");
            const PdfWord* line = FindText(words, "Shelf");
            ASSERT_TRUE(code && line) << Described(words);
            EXPECT_GT(code->YMin, line->YMax);
            EXPECT_LT(code->YMax, (15.15 + 38.1) * Mm);  // within the first label
        }
    }
    // None, or no barcode at all, draws the labels without one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--barcode", "none"}, std::vector<std::string>{}}) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-o", Pdf().string(), "QEVA.DAT"});
        const ProgramRun run = RunSheet(all, Dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(CodesOnA4Sheet(Pdf(), 3, BarcodeReader::Qr), std::vector<std::string>{});
        EXPECT_EQ(CodesOnA4Sheet(Pdf(), 3, BarcodeReader::Code128), std::vector<std::string>{});
    }
}

TEST_F(BarcodeProgram, RefusesABarcodeItCannotDrawWithAStatusOfItsOwnAndDrawsNothing) {
    WriteFileBytes(Dir / "CAFE.DAT", LabelLines({"OK-1", "K", "one", "", "", "", ""}) +
                                         LabelLines({"caf\x82", "K", "two", "", "", "", ""}));
    WriteFileBytes(Dir / "LONG.DAT", LabelLines({"WAREHOUSE-B-077", "K", "Far", "", "", "", ""}) +
                                         LabelLines({"PARCEL 7", "K", "Near", "", "", "", ""}));
    const struct {
        std::vector<std::string> Args;
        std::map<std::string, std::string> Env;
        int Status;
        const char* Says;
    } cases[] = {
        {{"--barcode", "ean", "QEVA.DAT"}, {}, 3, "code128, gs1-128, ean13"},
        {{"--barcode", "ean", "QEVA.DAT"}, {}, 3, "hibc-aztec or none"},
        {{"QEVA.DAT"}, {{"LABELDESK_SHEET_BARCODE", "QR"}}, 3, "barcode \"QR\" is not known"},
        // The first label's code is too long for the roll; the second's fits.
        {{"--sheet", "roll-54x25", "--barcode", "code128", "LONG.DAT"},
         {},
         3,
         "the code128 barcode of label 1 (\"WAREHOUSE-B-077\", 55.9 x 7.5 mm) does not fit its "
         "label of \"roll-54x25\" below a line of text at 6 points; labels of at least 60 x 25 "
         "mm (as \"letter-3x10\") would fit it"},
        // No code's symbol fits beside a line: refused before any label is read.
        {{"--barcode", "datamatrix", "QEVA.DAT"},
         {{"LABELDESK_SHEET", "custom:12x9:1x1:12x9:0,0:12,9"}},
         3,
         "has labels too small for the smallest datamatrix barcode (5.1 x 5.1 mm) beside a line "
         "of text at 6 points; a padding of 1.5 mm or labels of at least 13 x 10 mm (as "
         "\"roll-54x25\")"},
        {{"--barcode"}, {}, 2, "--barcode needs a value"},
        // A code Code 128 cannot carry refuses the whole print, its first label too.
        {{"--barcode", "code128", "CAFE.DAT"},
         {},
         1,
         "the code \"caf\u00e9\" cannot be drawn as Code 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const ProgramRun run = RunSheet(c.Args, Dir.Path(), c.Env);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    }
    // The matrix codes take the same code, marked as UTF-8, which zbarimg reads as such.
    const ProgramRun run =
        RunSheet({"--barcode", "qr", "-o", Pdf().string(), "CAFE.DAT"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(CodesOnA4Sheet(Pdf(), 2, BarcodeReader::Qr),
              (std::vector<std::string>{"OK-1", "caf\u00e9"}));
}

// Dymo's 11354, 57 x 32 mm, holds no longest code beside five lines of 30 characters, but a short
// code beside or below the few lines a label has: each label is judged by its own code and lines.
TEST_F(BarcodeProgram, ASmallLabelTakesAShortCodeAndItsLinesAndACodeTooLongIsRefusedByName) {
    WriteFileBytes(Dir / "SHELF.DAT",
                   LabelLines({"SHELF-42", "K", "Shelf 42", "Aisle 3", "", "", ""}));
    for (const auto& [kind, reader] :
         {std::pair{"qr", BarcodeReader::Qr}, {"code128", BarcodeReader::Code128}}) {
        SCOPED_TRACE(kind);
        const ProgramRun run = RunSheet(
            {"--sheet", "Dymo 11354", "--barcode", kind, "-o", Pdf().string(), "SHELF.DAT"},
            Dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(ReadBarcodes(Pdf(), 1, 0, 0, 57 * Mm, 32 * Mm, reader),
                  std::vector<std::string>{"SHELF-42"});
        // Inside the label and its padding of 1.5 mm, as the product has no margin of its own.
        const std::vector<PdfWord> words = PdfWords(Pdf());
        for (const char* word : {"Shelf", "42", "Aisle", "3"}) {
            const PdfWord* found = FindText(words, word);
            ASSERT_TRUE(found) << word << Described(words);
            EXPECT_GE(found->XMin, 1.5 * Mm - 0.5) << word;
            EXPECT_GE(found->YMin, 1.5 * Mm - 0.5) << word;
            EXPECT_LE(found->XMax, (57 - 1.5) * Mm + 0.5) << word;
            EXPECT_LE(found->YMax, (32 - 1.5) * Mm + 0.5) << word;
        }
    }
    // Fifteen characters of Code 128 are 55.9 mm with their quiet zones: the label that has them
    // is named, with what would take it, and nothing is written.
    WriteFileBytes(Dir / "LONG.DAT",
                   LabelLines({"SHELF-42", "K", "Shelf 42", "", "", "", ""}) +
                       LabelLines({"WAREHOUSE-B-077", "K", "Far end", "", "", "", ""}));
    const fs::path refused = Dir / "refused.pdf";
    const ProgramRun run = RunSheet(
        {"--sheet", "Dymo 11354", "--barcode", "code128", "-o", refused.string(), "LONG.DAT"},
        Dir.Path());
    EXPECT_EQ(run.Status, 3) << Shown(run);
    EXPECT_NE(run.Err.find("the code128 barcode of label 2 (\"WAREHOUSE-B-077\", 55.9 x 7.5 mm) "
                           "does not fit its label of \"Dymo 11354\" below a line of text at 6 "
                           "points; a padding of 0.5 mm or labels of at least 59 x 32 mm (as "
                           "\"a4-3x8\") would fit it"),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(fs::exists(refused));
    // The layout named takes both.
    const ProgramRun taken =
        RunSheet({"--sheet", "a4-3x8", "--barcode", "code128", "-o", Pdf().string(), "LONG.DAT"},
                 Dir.Path());
    ASSERT_EQ(taken.Status, 0) << Shown(taken);
    std::vector<std::string> codes;
    for (int position = 0; position < 2; ++position)
        for (const std::string& code :
             ReadBarcodes(Pdf(), 1, (7.2 + position * 66.0) * Mm, 12.9 * Mm, 63.5 * Mm, 33.9 * Mm,
                          BarcodeReader::Code128))
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"SHELF-42", "WAREHOUSE-B-077"}));
}

TEST_F(BarcodeProgram, TheHelpTellsOfTheBarcodesWithinEightyColumns) {
    const ProgramRun run = RunSheet({"--help"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    for (const char* part : {"--barcode KIND", "code128", "datamatrix", "LABELDESK_SHEET_BARCODE"})
        EXPECT_NE(run.Out.find(part), std::string::npos) << part;
    // size() counts bytes, which equal columns for ASCII text; a letter of several bytes would
    // count more than once. LinesOf drops whatever follows the last newline, so an unended last
    // line would go unmeasured.
    for (const std::string& line : LinesOf(run.Out)) EXPECT_LE(line.size(), 80u) << line;
}

class BarcodeFormTest : public ProgramTest {
  protected:
    fs::path Pdf() const { return Dir / "labels.pdf"; }
};

TEST_F(BarcodeFormTest, RefusesABarcodeItCannotPrintBeforeTakingTheTerminal) {
    const struct {
        std::map<std::string, std::string> Env;
        const char* Says;
    } cases[] = {
        {{{"LABELDESK_SHEET_BARCODE", "ean"}}, "code128, gs1-128, ean13"},
        {{{"LABELDESK_SHEET_BARCODE", "ean"}}, "hibc-aztec or none"},
        {{{"LABELDESK_SHEET", "custom:30x14:1x1:30x14:0,0:30,14"},
          {"LABELDESK_SHEET_BARCODE", "qr"}},
         "label sheet \"custom:30x14:1x1:30x14:0,0:30,14\" has labels too small for the "
         "smallest qr barcode (12.3 x 12.3 mm) beside a line of text at 6 points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        std::map<std::string, std::string> env = {{"LABELDESK_SHEET", "a4-3x7"},
                                                  {"LABELDESK_PRINTER", "pdf:" + Pdf().string()}};
        for (const auto& [name, value] : c.Env) env[name] = value;
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, env));
        EXPECT_EQ(session.WaitExit(), 120) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(c.Says), std::string::npos) << session.ErrorOutput();
        EXPECT_EQ(session.Output(), "");
        EXPECT_FALSE(fs::exists(DataFile()));
    }
}

TEST_F(BarcodeFormTest, APrintCommandsLabelsCarryTheirCodesAsTheBarcode) {
    WriteFileBytes(DataFile(), LabelLines({"BIN-07", "X", "Bin seven", "", "", "", ""}) +
                                   LabelLines({"BIN-08", "Y", "Bin eight", "", "", "", ""}) +
                                   LabelLines({"BIN-09", "X", "Bin nine", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "a4-3x7"},
                           {"LABELDESK_SHEET_BARCODE", "datamatrix"},
                           {"LABELDESK_PRINTER", "pdf:" + Pdf().string()}}));
    ASSERT_TRUE(WaitForLabel("BIN-09", "Bin nine"));
    // K with key X: BIN-07 and BIN-09, in the order of the file.
    Session.Type("K");
    // Each answer is typed only once its question shows, so that no key goes to an earlier state
    // of the form.
    ASSERT_TRUE(Session.WaitForScreenText("Enter the key Code that You Would Like to Print"));
    TypeLine("X");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    // The PDF is read while the program still runs, so the form's return to the last label is
    // awaited first.
    ASSERT_TRUE(WaitForLabel("BIN-09", "Bin nine"));
    // Three positions are read for two expected labels: the third must be empty, and BIN-08, whose
    // key is Y, must appear nowhere among them.
    EXPECT_EQ(CodesOnA4Sheet(Pdf(), 3, BarcodeReader::DataMatrix),
              (std::vector<std::string>{"BIN-07", "BIN-09"}));
    ASSERT_TRUE(Quit());
}

}  // namespace
}  // namespace labeldesk::e2e
