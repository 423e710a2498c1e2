// labeldesk-sheet's symbologies beyond the first three as a scanner meets them: each label's crop
// of the page decoded by a real reader (zbarimg, dmtxread, ZXingReader for PDF417), a linear code's
// text found beneath its bars by pdftotext; a symbol moved inward by the printer's margins still
// read and inside them; and the memory a print of many symbols takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "support/sanitized.h"
#include "tests/barcode_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double Mm = 72.0 / 25.4;

// A box of a page, in points from its top left.
struct Box {
    double Left, Top, Width, Height;
};

// The label at `position` of an a4-2x7 sheet.
Box OnA4TwoBySeven(int position) {
    return {(4.65 + (position % 2) * 101.6) * Mm, (15.15 + (position / 2) * 38.1) * Mm, 99.1 * Mm,
            38.1 * Mm};
}

// ZXingReader's texts of the symbols in a box of page 1, drawn at 300 dpi.
std::vector<std::string> ZxingReadings(const fs::path& pdf, const Box& box) {
    const double dots = 300.0 / 72.0;
    auto at = [&](const char* option, double points) {
        return std::string(" -") + option + " " + std::to_string(std::lround(points * dots));
    };
    const std::string png = pdf.string() + "-zxing";
    CommandOutput("pdftoppm -r 300 -png -singlefile -f 1 -l 1" + at("x", box.Left) +
                  at("y", box.Top) + at("W", box.Width) + at("H", box.Height) + " '" +
                  pdf.string() + "' '" + png + "'");
    std::vector<std::string> texts;
    for (const std::string& line : LinesOf(CommandOutput("ZXingReader '" + png + ".png' 2>&1")))
        if (line.starts_with("Text:"))
            texts.push_back(line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
    fs::remove(png + ".png");
    return texts;
}

// How many dark pixels page 1 has in `box`, drawn in grey at 300 dpi.
long DarkPixels(const fs::path& pdf, const Box& box) {
    const double dots = 300.0 / 72.0;
    auto at = [&](const char* option, double points) {
        return std::string(" -") + option + " " + std::to_string(std::lround(points * dots));
    };
    const std::string pgm = pdf.string() + "-ink";
    CommandOutput("pdftoppm -r 300 -gray -singlefile -f 1 -l 1" + at("x", box.Left) +
                  at("y", box.Top) + at("W", box.Width) + at("H", box.Height) + " '" +
                  pdf.string() + "' '" + pgm + "'");
    std::ifstream in(pgm + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, most = 0;
    in >> magic >> width >> height >> most;
    in.get();
    long dark = 0;
    for (long pixel = 0; pixel < static_cast<long>(width) * height; ++pixel)
        if (in.get() < 128) ++dark;
    fs::remove(pgm + ".pgm");
    EXPECT_EQ(magic, "P5");
    return dark;
}

std::string DataFileOf(const std::vector<std::pair<std::string, std::string>>& labels) {
    std::string bytes;
    for (const auto& [code, line] : labels) bytes += LabelLines({code, "K", line, "", "", "", ""});
    return bytes;
}

// Each kind's codes on an a4-2x7 sheet, each read back from its own label alone as the reader
// reports it; a linear code's text stands beneath the label's line, inside the label, and says the
// code (its digits in the retail codes' groups, Code 39's between its stars).
TEST(BarcodeKinds, EachKindsCodeReadsBackFromItsLabelWithItsTextBeneath) {
    const struct {
        const char* Kind;
        std::vector<std::string> Codes;
        std::vector<std::string> Read;  // as zbarimg, dmtxread or ZXingReader give them
        std::vector<std::string> Text;  // beneath the bars, as pdftotext finds it; none if empty
    } cases[] = {
        {"ean13",
         {"5901234123457", "400638133393"},
         {"EAN-13:5901234123457", "EAN-13:4006381333931"},
         {"5901234123457", "4006381333931"}},
        // zbar reads a UPC-A as the EAN-13 of a leading 0, as its scanners are set by default.
        {"upca", {"036000291452"}, {"EAN-13:0036000291452"}, {"036000291452"}},
        {"code39",
         {"ABC-123", "SHELF 7"},
         {"CODE-39:ABC-123", "CODE-39:SHELF 7"},
         {"*ABC-123*", "*SHELF7*"}},
        {"pdf417", {"PDF-417 CODE", "P-2"}, {"PDF-417 CODE", "P-2"}, {}},
        {"datamatrix", {"DM-1", "SHELF 7"}, {"DM-1", "SHELF 7"}, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        std::vector<std::pair<std::string, std::string>> labels;
        for (std::size_t i = 0; i < c.Codes.size(); ++i)
            labels.push_back({c.Codes[i], "Line-" + std::to_string(i + 1)});
        WriteFileBytes(dir / "QEVA.DAT", DataFileOf(labels));
        const fs::path pdf = dir / (std::string(c.Kind) + ".pdf");
        const ProgramRun run = RunSheet(
            {"--sheet", "a4-2x7", "--barcode", c.Kind, "-o", pdf.string(), "QEVA.DAT"}, dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const std::vector<PdfWord> words = PdfWords(pdf);
        for (std::size_t i = 0; i < c.Codes.size(); ++i) {
            SCOPED_TRACE(c.Codes[i]);
            const Box box = OnA4TwoBySeven(static_cast<int>(i));
            std::vector<std::string> read;
            if (std::string(c.Kind) == "pdf417")
                read = ZxingReadings(pdf, box);
            else if (std::string(c.Kind) == "datamatrix")
                read = ReadBarcodes(pdf, 1, box.Left, box.Top, box.Width, box.Height,
                                    BarcodeReader::DataMatrix);
            else
                read = ZbarReadings(pdf, 1, box.Left, box.Top, box.Width, box.Height);
            EXPECT_EQ(read, std::vector<std::string>{c.Read[i]});

            // The label's words: its line, and the code's text beneath it, left to right.
            const std::string line = labels[i].second;
            const PdfWord* lineWord = FindText(words, line);
            ASSERT_NE(lineWord, nullptr) << Described(words);
            std::vector<PdfWord> beneath;
            for (const PdfWord& word : words) {
                if (word.Text == line || word.XMin < box.Left || word.YMin < box.Top ||
                    word.XMax > box.Left + box.Width || word.YMax > box.Top + box.Height)
                    continue;
                EXPECT_GT(word.YMin, lineWord->YMax) << word.Text;
                beneath.push_back(word);
            }
            std::sort(beneath.begin(), beneath.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.XMin < b.XMin; });
            std::string text;
            for (const PdfWord& word : beneath) text += word.Text;
            EXPECT_EQ(text, c.Text.empty() ? "" : c.Text[i]) << Described(words);
        }
    }
}

// Where a printer's margins reach into the symbol's place it moves inward, quiet zone and all, and
// reads back from the printable part of the page alone, which holds all its ink; where no place
// holds it the refusal names a padding that would, and that padding prints it.
TEST(BarcodeKinds, ASymbolMovesInsideThePrintersMarginsAndReadsBackFromThem) {
    TempDir dir;
    WriteFileBytes(dir / "QEVA.DAT", DataFileOf({{"SHELF-A1-0042", "Inside the margins"}}));
    const struct {
        const char* Layout;
        const char* Barcode;
        const char* Margins;   // left, top, right, bottom
        double Width, Height;  // the page, in millimetres
        double Left, Top, Right, Bottom;
        BarcodeReader Reader;
    } cases[] = {
        {"roll-89x36", "qr", "0,0,8,0", 89, 36, 0, 0, 8, 0, BarcodeReader::Qr},
        {"roll-89x36", "datamatrix", "0,0,9,0", 89, 36, 0, 0, 9, 0, BarcodeReader::DataMatrix},
        {"roll-102x152", "code128", "0,0,0,10", 101.6, 152.4, 0, 0, 0, 10, BarcodeReader::Code128},
        {"roll-102x152", "code128", "30,0,0,0", 101.6, 152.4, 30, 0, 0, 0, BarcodeReader::Code128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Layout) + " " + c.Barcode + " " + c.Margins);
        const fs::path pdf = dir / "margins.pdf";
        const ProgramRun run = RunSheet({"--sheet", c.Layout, "--barcode", c.Barcode, "--margins",
                                         c.Margins, "-o", pdf.string(), "QEVA.DAT"},
                                        dir.Path());
        ASSERT_EQ(run.Status, 0) << Shown(run);
        const Box printable{c.Left * Mm, c.Top * Mm, (c.Width - c.Left - c.Right) * Mm,
                            (c.Height - c.Top - c.Bottom) * Mm};
        EXPECT_EQ(ReadBarcodes(pdf, 1, printable.Left, printable.Top, printable.Width,
                               printable.Height, c.Reader),
                  std::vector<std::string>{"SHELF-A1-0042"});
        // Not a dot in the margins.
        if (c.Right > 0) {
            EXPECT_EQ(DarkPixels(pdf, {(c.Width - c.Right) * Mm, 0, c.Right * Mm, c.Height * Mm}),
                      0);
        }
        if (c.Bottom > 0) {
            EXPECT_EQ(DarkPixels(pdf, {0, (c.Height - c.Bottom) * Mm, c.Width * Mm, c.Bottom * Mm}),
                      0);
        }
        if (c.Left > 0) {
            EXPECT_EQ(DarkPixels(pdf, {0, 0, c.Left * Mm, c.Height * Mm}), 0);
        }
        for (const PdfWord& word : PdfWords(pdf)) {
            EXPECT_GE(word.XMin, printable.Left - 0.01) << word.Text;
            EXPECT_LE(word.XMax, printable.Left + printable.Width + 0.01) << word.Text;
            EXPECT_LE(word.YMax, printable.Top + printable.Height + 0.01) << word.Text;
        }
    }
    // A margin that leaves the label's own symbol (15 bytes: QR version 2, 14 mm with its quiet
    // zones) no place at the padding: refused, naming the label and the padding that fits, which
    // then prints it.
    WriteFileBytes(dir / "LONG.DAT", DataFileOf({{"shelf-a1-0042xy", "Inside the margins"}}));
    const fs::path pdf = dir / "padded.pdf";
    const std::vector<std::string> args = {"--sheet", "roll-89x36", "--barcode",
                                           "qr",      "--margins",  "0,20.5,0,0",
                                           "-o",      pdf.string(), "LONG.DAT"};
    const ProgramRun refused = RunSheet(args, dir.Path());
    EXPECT_EQ(refused.Status, 3);
    EXPECT_NE(refused.Err.find("the qr barcode of label 1 (\"shelf-a1-0042xy\", 14 x 14 mm) does "
                               "not fit its label of \"roll-89x36\" beside a line of text at 6 "
                               "points; a padding of 1.5 mm or"),
              std::string::npos)
        << refused.Err;
    EXPECT_FALSE(fs::exists(pdf));
    std::vector<std::string> padded = args;
    padded.insert(padded.begin(), {"--padding", "1.5"});
    const ProgramRun run = RunSheet(padded, dir.Path());
    ASSERT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(ReadBarcodes(pdf, 1, 0, 20.5 * Mm, 89 * Mm, 15.5 * Mm, BarcodeReader::Qr),
              std::vector<std::string>{"shelf-a1-0042xy"});
    EXPECT_EQ(DarkPixels(pdf, {0, 0, 89 * Mm, 20.5 * Mm}), 0);
}

// Peak memory of a run, as the kernel counts it for the child alone; -1 where it failed.
long PeakKilobytes(const std::vector<std::string>& args, const fs::path& cwd) {
    const MeasuredRun run = RunMeasured(LABELDESK_SHEET_BINARY, args, cwd);
    EXPECT_EQ(run.Status, 0) << Shown(run);
    return run.Status == 0 ? run.PeakKilobytes : -1;
}

// Each label's symbol is let go once its label is drawn: a mailing of 600 QR codes takes little
// more memory than the same mailing without them.
TEST(BarcodeKinds, AMailingOfManySymbolsTakesLittleMoreMemoryThanOneWithout) {
    TempDir dir;
    std::string list = "Name;Street;Code\r\n";
    for (int n = 1; n <= 600; ++n)
        list += "Customer " + std::to_string(n) + ";High Street " + std::to_string(n) + ";C" +
                std::to_string(100000 + n) + "-QR\r\n";
    WriteFileBytes(dir / "list.csv", list);
    const std::vector<std::string> common = {"--csv",           "list.csv",        "--lines",
                                             "{Name}|{Street}", "--code-template", "{Code}",
                                             "--sheet",         "a4-3x7"};
    std::vector<std::string> with = common, without = common;
    with.insert(with.end(), {"--barcode", "qr", "-o", "with.pdf"});
    without.insert(without.end(), {"-o", "without.pdf"});
    const long plain = PeakKilobytes(without, dir.Path());
    const long coded = PeakKilobytes(with, dir.Path());
    ASSERT_GT(plain, 0);
    ASSERT_GT(coded, 0);
    std::printf("600 labels: %ld KiB at most without barcodes, %ld KiB with QR codes (%.2fx)\n",
                plain, coded, static_cast<double>(coded) / static_cast<double>(plain));
    if (!Sanitized) {
        EXPECT_LT(static_cast<double>(coded), 1.25 * static_cast<double>(plain));
    }
    EXPECT_EQ(
        ReadBarcodes(dir / "with.pdf", 29, 0, 0, 210 * Mm, 297 * Mm, BarcodeReader::Qr).size(),
        12u);  // the last page's 600 - 28 x 21
}

}  // namespace
}  // namespace labeldesk::e2e
