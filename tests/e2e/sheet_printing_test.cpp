// Printing on label sheets from the form: a layout or printer that cannot be used is refused
// before the terminal is taken; the print commands' labels become one PDF a command, which
// replaces the one before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "printer/sheet_printer.h"
#include "support/cups_server.h"
#include "support/processes.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

class SheetPrintingTest : public ProgramTest {
  protected:
    std::filesystem::path Pdf() const { return Dir / "labels.pdf"; }
    std::map<std::string, std::string> SheetEnv(const std::string& layout = "a4-3x7") const {
        return {{"LABELDESK_SHEET", layout}, {"LABELDESK_PRINTER", "pdf:" + Pdf().string()}};
    }
    // Answers the copies question and the printer-ready prompt of L.
    ::testing::AssertionResult PrintCurrent(int copies) {
        Session.Type("l");
        auto asked = Session.WaitForScreenText("How many times would you like to print");
        if (!asked) return asked;
        TypeLine(std::to_string(copies));
        auto ready = Session.WaitForScreenText("Make Sure Printer is ON-LINE");
        if (!ready) return ready;
        Session.Type(" ");
        return ::testing::AssertionSuccess();
    }
};

// The form's sheet printer hands labeldesk-sheet each label in its data file's encoding.
TEST(SheetPrinterTest, ALabelIsDrawnAsItsDataFilesEncodingHoldsIt) {
    TempDir dir;
    const std::optional<SheetSettings> settings = ParseSettings("a4-3x7", "", "", "").Settings;
    ASSERT_TRUE(settings);
    const struct {
        TextEncoding Encoding;
        std::string Line;
        std::string Drawn;
    } cases[] = {
        {TextEncoding::Cp437, "caf\x82 \x9C 5", "caf\u00e9 \u00a3 5"},
        {TextEncoding::Utf8, "caf\u00e9 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1",
         "caf\u00e9 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Drawn);
        const std::filesystem::path pdf = dir / "labels.pdf";
        auto printer = OpenPdfFilePrinter(pdf, *settings, LABELDESK_SHEET_BINARY, dir / "QEVA.DAT");
        printer->BeginJob("a label");
        EXPECT_TRUE(printer->PrintLabel({"C1", "K", {c.Line, "", "", "", ""}}, c.Encoding));
        const PrintOutcome outcome = printer->EndJob();
        ASSERT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
        EXPECT_EQ(PdfText(pdf), c.Drawn + "\n\n\f");
    }
}

TEST_F(SheetPrintingTest, RefusesALayoutOrPrinterItCannotUseBeforeTakingTheTerminal) {
    const struct {
        std::map<std::string, std::string> Env;
        const char* Says;
    } cases[] = {
        {{{"LABELDESK_SHEET", "a4-3x9"}}, "a4-3x7, a4-2x7, a4-3x8, letter-3x10, letter-2x10"},
        {{{"LABELDESK_SHEET", "custom:210x297:7x50:30x5:0,0:30,5"}}, "too small"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_SHEET_START", "0"}}, "1 to 21"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_SHEET_OFFSET", "2;3"}}, "X,Y"},
        {{{"LABELDESK_SHEET", "roll-62x29"},
          {"LABELDESK_SHEET_CUT", "often"},
          {"LABELDESK_PRINTER", "cups:ql"}},
         "LABELDESK_SHEET_CUT takes each or end, not \"often\""},
        // A device or file takes text.
        {{{"LABELDESK_SHEET", "a4-3x7"}}, "printer.out"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", ""}}, "LPT1.PRN"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "/dev/usb/lp0"}}, "/dev/usb/lp0"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "pdf:"}}, "pdf:PATH"},
        // A PDF file takes a sheet.
        {{{"LABELDESK_PRINTER", "pdf:" + Pdf().string()}},
         "needs a sheet layout: set LABELDESK_SHEET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, c.Env));
        EXPECT_EQ(session.WaitExit(), 120) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(c.Says), std::string::npos) << session.ErrorOutput();
        // Nothing reached the terminal, and no data file was made.
        EXPECT_EQ(session.Output(), "");
        EXPECT_FALSE(std::filesystem::exists(DataFile()));
    }
}

TEST_F(SheetPrintingTest, EachPrintCommandsLabelsBecomeOnePdfInPlaceOfTheLast) {
    WriteFileBytes(DataFile(), LabelLines({"S1", "X", "Alpha-one", "caf\x82", "", "", ""}) +
                                   LabelLines({"S2", "Y", "Beta-two", "", "", "", "end-two"}) +
                                   LabelLines({"S3", "X", "Gamma-three", "", "", "", ""}));
    ASSERT_TRUE(Start({}, SheetEnv()));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    Session.Type("p");
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));

    ASSERT_TRUE(PrintCurrent(3));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    std::string text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Alpha-one"), 3) << text;
    EXPECT_EQ(Occurrences(text, "café"), 3) << text;
    EXPECT_EQ(Occurrences(text, "Beta-two"), 0) << text;
    EXPECT_EQ(PdfPages(Pdf()), 1);

    // K with key X: S1 and S3, once each, in a PDF of their own.
    Session.Type("K");
    ASSERT_TRUE(Session.WaitForScreenText("Enter the key Code that You Would Like to Print"));
    TypeLine("X");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Alpha-one"), 1) << text;
    EXPECT_EQ(Occurrences(text, "Gamma-three"), 1) << text;
    EXPECT_EQ(Occurrences(text, "Beta-two"), 0) << text;
    EXPECT_LT(text.find("Alpha-one"), text.find("Gamma-three"));
    EXPECT_EQ(PdfPages(Pdf()), 1);

    ASSERT_TRUE(Quit());
}

// 22 copies on a 3x7 sheet started at its 21st label: one there, 21 on the next sheet.
TEST_F(SheetPrintingTest, CopiesPastTheSheetsEndGoOnTheNextSheetFromTheStartPosition) {
    WriteFileBytes(DataFile(), LabelLines({"S3", "X", "Gamma-three", "", "", "", ""}));
    ASSERT_TRUE(Start({}, [&] {
        auto env = SheetEnv();
        env["LABELDESK_SHEET_START"] = "21";
        return env;
    }()));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    ASSERT_TRUE(PrintCurrent(22));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    const std::string text = PdfText(Pdf());
    EXPECT_EQ(Occurrences(text, "Gamma-three"), 22);
    EXPECT_EQ(PdfPages(Pdf()), 2);
    EXPECT_EQ(Occurrences(text.substr(0, text.find('\f')), "Gamma-three"), 1);
    ASSERT_TRUE(Quit());
}

// Where on an a4-3x7 sheet each `word` was drawn, as page and position (1-based, by rows), read
// from the words' boxes that pdftotext finds, in order.
std::vector<std::pair<int, int>> PlacesOnA4By3x7(const std::filesystem::path& pdf,
                                                 const std::string& word) {
    std::vector<std::pair<int, int>> places;
    for (const PdfWord& drawn : PdfWords(pdf))
        if (drawn.Text == word) places.emplace_back(drawn.Page, PositionOnA4By3x7(drawn));
    // pdftotext reads the page in an order of its own.
    std::sort(places.begin(), places.end());
    return places;
}

// Each print goes on from the position after the last one used, around to 1 past the sheet's end.
TEST_F(SheetPrintingTest, EachPrintStartsWhereThePreviousOneEnded) {
    WriteFileBytes(DataFile(), LabelLines({"S3", "X", "Gamma-three", "", "", "", ""}));
    ASSERT_TRUE(Start({}, [&] {
        auto env = SheetEnv();
        env["LABELDESK_SHEET_START"] = "8";
        return env;
    }()));
    using Places = std::vector<std::pair<int, int>>;
    const auto print = [&](int copies) {
        std::filesystem::remove(Pdf());
        EXPECT_TRUE(WaitForLabel("S3", "Gamma-three"));
        EXPECT_TRUE(PrintCurrent(copies));
        EXPECT_TRUE(WaitForLabel("S3", "Gamma-three"));
        return PlacesOnA4By3x7(Pdf(), "Gamma-three");
    };
    EXPECT_EQ(print(3), (Places{{1, 8}, {1, 9}, {1, 10}}));
    Places rest;
    for (int position = 11; position <= 21; ++position) rest.emplace_back(1, position);
    rest.emplace_back(2, 1);
    EXPECT_EQ(print(12), rest);
    EXPECT_EQ(print(1), (Places{{1, 2}}));
    ASSERT_TRUE(Quit());
}

// On the continuous roll each label the form prints is a page as long as its own lines need.
TEST_F(SheetPrintingTest, OnTheContinuousRollEachLabelIsAPageOfItsOwnLength) {
    WriteFileBytes(DataFile(), LabelLines({"R1", "X", "Roll-one", "", "", "", ""}) +
                                   LabelLines({"R2", "Y", "Other", "", "", "", ""}) +
                                   LabelLines({"R3", "X", "Roll-three", "b", "c", "d", "e"}));
    ASSERT_TRUE(Start({}, SheetEnv("roll-62")));
    ASSERT_TRUE(WaitForLabel("R3", "Roll-three"));
    Session.Type("K");
    ASSERT_TRUE(Session.WaitForScreenText("Enter the key Code that You Would Like to Print"));
    TypeLine("X");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R3", "Roll-three"));
    const std::string text = PdfText(Pdf());
    EXPECT_EQ(text.substr(0, text.find('\f')), "Roll-one\n\n") << text;
    EXPECT_EQ(Occurrences(text, "Roll-three"), 1) << text;
    EXPECT_EQ(Occurrences(text, "Other"), 0) << text;
    const std::vector<std::pair<double, double>> pages = PdfPageSizes(Pdf());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].first, 62, 0.05);
    EXPECT_NEAR(pages[0].second, 13, 0.05);
    EXPECT_NEAR(pages[1].first, 62, 0.05);
    EXPECT_NEAR(pages[1].second, 26, 0.05);
    ASSERT_TRUE(Quit());
}

TEST_F(SheetPrintingTest, APdfThatCannotBeWrittenIsAPrinterErrorAndNoCopiesLeaveNoFile) {
    WriteFileBytes(DataFile(), LabelLines({"S1", "X", "Alpha-one", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "roll-62x29"},
                           {"LABELDESK_PRINTER", "pdf:" + (Dir / "missing/labels.pdf").string()}}));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(PrintCurrent(0));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(PrintCurrent(1));
    EXPECT_TRUE(Session.WaitForScreenText("Printer error: No such file or directory"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(Quit());
    EXPECT_FALSE(std::filesystem::exists(Dir / "missing"));
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

constexpr milliseconds SheetJobTimeout{20000};

class SheetCupsTest : public SheetPrintingTest {
  protected:
    void SetUp() override {
        if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
        Server.emplace();
        ASSERT_TRUE(Server->Start());
        ASSERT_TRUE(Server->AddRawQueue("sheets", Listener.DeviceUri()));
    }

    // Every job's attributes as the server keeps them, in its control files: the IPP bytes, where
    // the names and values stand as plain text.
    std::string JobAttributes() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(Server->Directory() / "spool"))
            if (entry.path().filename().string().starts_with("c"))
                all += ReadFileBytes(entry.path()).value_or("");
        return all;
    }

    PrinterListener Listener;
    std::optional<CupsServer> Server;
};

TEST_F(SheetCupsTest, APrintCommandIsOnePdfJobOnTheSheetsMediaUnscaled) {
    WriteFileBytes(DataFile(), LabelLines({"S1", "X", "Alpha-one", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "roll-62x29"},
                           {"LABELDESK_PRINTER", "cups:sheets"},
                           {"CUPS_SERVER", Server->Address()}}));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(PrintCurrent(2));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(Listener.WaitForJobs(1, SheetJobTimeout));
    const std::string pdf = Listener.Jobs().at(0);
    EXPECT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 40);
    WriteFileBytes(Pdf(), pdf);
    EXPECT_EQ(Occurrences(PdfText(Pdf()), "Alpha-one"), 2);
    EXPECT_EQ(PdfPages(Pdf()), 2);
    ASSERT_TRUE(Server->WaitForCompletedJobs("sheets", 1, SheetJobTimeout));
    ASSERT_TRUE(Quit());
    // The server writes what it keeps of its jobs by the time it ends.
    Server->Stop();
    const std::string attributes = JobAttributes();
    // Each attribute as IPP writes it: its name, the value's two-byte length, the value.
    auto attribute = [](std::string name, const std::string& value) {
        return name + '\0' + static_cast<char>(value.size()) + value;
    };
    EXPECT_NE(attributes.find(attribute("print-scaling", "none")), std::string::npos);
    EXPECT_NE(attributes.find(attribute("media", "custom_62x29mm_62x29mm")), std::string::npos);
    EXPECT_NE(attributes.find(attribute("document-format", "application/pdf")), std::string::npos);
    EXPECT_EQ(Listener.Jobs().size(), 1u);
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// A job has one media: on the continuous roll, the size of its longest label's page.
TEST_F(SheetCupsTest, AContinuousRollsJobAsksForTheMediaOfItsLongestLabel) {
    WriteFileBytes(DataFile(), LabelLines({"R1", "X", "Roll-one", "", "", "", ""}) +
                                   LabelLines({"R2", "X", "Roll-two", "", "three", "", " "}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "roll-62"},
                           {"LABELDESK_PRINTER", "cups:sheets"},
                           {"CUPS_SERVER", Server->Address()}}));
    ASSERT_TRUE(WaitForLabel("R2", "Roll-two"));
    Session.Type("K");
    ASSERT_TRUE(Session.WaitForScreenText("Enter the key Code that You Would Like to Print"));
    TypeLine("X");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R2", "Roll-two"));
    ASSERT_TRUE(Listener.WaitForJobs(1, SheetJobTimeout));
    WriteFileBytes(Pdf(), Listener.Jobs().at(0));
    const std::vector<std::pair<double, double>> pages = PdfPageSizes(Pdf());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].second, 13, 0.05);
    EXPECT_NEAR(pages[1].second, 18, 0.05);
    ASSERT_TRUE(Server->WaitForCompletedJobs("sheets", 1, SheetJobTimeout));
    ASSERT_TRUE(Quit());
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    auto attribute = [](std::string name, const std::string& value) {
        return name + '\0' + static_cast<char>(value.size()) + value;
    };
    EXPECT_NE(attributes[0].find(attribute("media", "custom_62x18mm_62x18mm")), std::string::npos);
}

// A print the queue took nothing of, refused at its start, leaves the sheet where it was: the
// next print starts at the same position.
TEST_F(SheetCupsTest, APrintTheQueueTookNothingOfUsesNoPosition) {
    WriteFileBytes(DataFile(), LabelLines({"S3", "X", "Gamma-three", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "a4-3x7"},
                           {"LABELDESK_SHEET_START", "8"},
                           {"LABELDESK_PRINTER", "cups:sheets"},
                           {"CUPS_SERVER", Server->Address()}}));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    ASSERT_TRUE(Server->Admin({"cupsreject", "sheets"}));
    ASSERT_TRUE(PrintCurrent(3));
    EXPECT_TRUE(
        Session.WaitForScreenText("Printer error: Print queue sheets is not accepting jobs"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    ASSERT_TRUE(Server->Admin({"cupsaccept", "sheets"}));
    ASSERT_TRUE(PrintCurrent(2));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    ASSERT_TRUE(Listener.WaitForJobs(1, SheetJobTimeout));
    WriteFileBytes(Pdf(), Listener.Jobs().at(0));
    using Places = std::vector<std::pair<int, int>>;
    EXPECT_EQ(PlacesOnA4By3x7(Pdf(), "Gamma-three"), (Places{{1, 8}, {1, 9}}));
    ASSERT_TRUE(Server->WaitForCompletedJobs("sheets", 1, SheetJobTimeout));
    // The sheet the queue took counts: the print after it goes on from there.
    ASSERT_TRUE(PrintCurrent(1));
    ASSERT_TRUE(WaitForLabel("S3", "Gamma-three"));
    ASSERT_TRUE(Listener.WaitForJobs(2, SheetJobTimeout));
    WriteFileBytes(Pdf(), Listener.Jobs().at(1));
    EXPECT_EQ(PlacesOnA4By3x7(Pdf(), "Gamma-three"), (Places{{1, 10}}));
    ASSERT_TRUE(Quit());
}

// The QL printers' own driver (printer-driver-ptouch) takes the continuous roll's job on its
// media: each label comes out on 62 mm continuous tape as long as the job's longest label.
TEST_F(SheetCupsTest, AContinuousRollPrintedToAQLDriverComesOutOnTheJobsMedia) {
    const std::string model = "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd";
    if (Server->Run({"lpinfo", "-m"}).Output.find(model) == std::string::npos)
        GTEST_SKIP() << "printer-driver-ptouch is not installed";
    PrinterListener ql;
    ASSERT_TRUE(Server->AddDriverQueue("ql", ql.DeviceUri(), model));
    WriteFileBytes(DataFile(), LabelLines({"R1", "X", "Roll-one", "", "", "", ""}) +
                                   LabelLines({"R2", "X", "Roll-two", "two", "three", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "roll-62"},
                           {"LABELDESK_PRINTER", "cups:ql"},
                           {"CUPS_SERVER", Server->Address()}}));
    ASSERT_TRUE(WaitForLabel("R2", "Roll-two"));
    Session.Type("K");
    ASSERT_TRUE(Session.WaitForScreenText("Enter the key Code that You Would Like to Print"));
    TypeLine("X");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R2", "Roll-two"));
    ASSERT_TRUE(Server->WaitForCompletedJobs("ql", 1, SheetJobTimeout));
    ASSERT_TRUE(ql.WaitForJobs(1, SheetJobTimeout));
    const std::string output = ql.Jobs().at(0);
    ASSERT_NE(output.find("\x1b@"), std::string::npos) << output.substr(0, 40);
    // Each page's print information, ESC i z: its flags, the media type (0x0A continuous
    // tape), the width and length in millimetres (no length on continuous tape), and the raster
    // lines, four bytes little-endian. The job's media is the three-line label's 18 mm, less
    // the 2.96 mm the driver leaves unprinted at either end, at 300 dots an inch: 142 lines.
    std::vector<int> lines;
    for (std::size_t at = output.find("\x1biz");
         at != std::string::npos && at + 11 <= output.size(); at = output.find("\x1biz", at + 1)) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(output[at + i]); };
        EXPECT_EQ(byte(4), 0x0A);
        EXPECT_EQ(byte(5), 62);
        lines.push_back(byte(7) | byte(8) << 8 | byte(9) << 16 | byte(10) << 24);
    }
    EXPECT_EQ(lines, (std::vector<int>{142, 142}));
    ASSERT_TRUE(Quit());
}

TEST_F(SheetCupsTest, ARollPrintedToALabelPrintersDriverReachesItAsTheDriversOutput) {
    PrinterListener dymo;
    ASSERT_TRUE(Server->AddDriverQueue("dymo", dymo.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    WriteFileBytes(DataFile(), LabelLines({"R1", "X", "Roll-one", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "roll-62x29"},
                           {"LABELDESK_PRINTER", "cups:dymo"},
                           {"CUPS_SERVER", Server->Address()}}));
    ASSERT_TRUE(WaitForLabel("R1", "Roll-one"));
    ASSERT_TRUE(PrintCurrent(1));
    ASSERT_TRUE(WaitForLabel("R1", "Roll-one"));
    // The driver's filters made the PDF into the label printer's own commands: it is reset with
    // ESC @ before its raster lines.
    ASSERT_TRUE(Server->WaitForCompletedJobs("dymo", 1, SheetJobTimeout));
    ASSERT_TRUE(dymo.WaitForJobs(1, SheetJobTimeout));
    const std::string output = dymo.Jobs().at(0);
    EXPECT_FALSE(output.starts_with("%PDF-")) << output.substr(0, 40);
    EXPECT_NE(output.find("\x1b@"), std::string::npos) << output.substr(0, 40);
    ASSERT_TRUE(Quit());
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    auto attribute = [](std::string name, const std::string& value) {
        return name + '\0' + static_cast<char>(value.size()) + value;
    };
    // Completed (9), not aborted by a filter on the way.
    EXPECT_NE(attributes[0].find(attribute("job-state", std::string("\0\0\0\x09", 4))),
              std::string::npos);
    EXPECT_NE(attributes[0].find(attribute("print-scaling", "none")), std::string::npos);
    EXPECT_NE(attributes[0].find(attribute("document-format", "application/pdf")),
              std::string::npos);
    EXPECT_EQ(Listener.Connections(), 0);
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

// The PDF file may be none of the data file's own files, under any name that leads to one.
TEST_F(SheetPrintingTest, RefusesAPdfFileThatIsOneOfTheDataFilesOwnAndLeavesItAlone) {
    const std::string label = LabelLines({"S1", "X", "Alpha-one", "", "", "", ""});
    fs::create_directory(Dir / "sub");
    fs::create_directory(Dir / "other");
    const struct {
        const char* Pdf;  // relative to the test's directory, or "ABS" for the data file's path
        std::vector<std::string> Args;
        const char* DataFile;  // as the refusal names it
        std::function<void()> Prepare;
    } cases[] = {
        {"QEVA.DAT", {}, "QEVA.DAT", {}},
        {"./sub/../QEVA.DAT", {}, "QEVA.DAT", {}},
        {"ABS", {}, "QEVA.DAT", {}},
        {"link.pdf", {}, "QEVA.DAT", [&] { fs::create_symlink("QEVA.DAT", Dir / "link.pdf"); }},
        {"sub/up.pdf",
         {},
         "QEVA.DAT",
         [&] {
             fs::create_symlink("QEVA.DAT", Dir / "link.pdf");
             fs::create_symlink("../link.pdf", Dir / "sub/up.pdf");
         }},
        {"hard.pdf", {}, "QEVA.DAT", [&] { fs::create_hard_link(DataFile(), Dir / "hard.pdf"); }},
        {"QEVA.DAT~", {}, "QEVA.DAT~", {}},
        {"QEVA.DAT.~2~", {}, "QEVA.DAT.~2~", {}},
        {"QEVA.DAT.save", {}, "QEVA.DAT.save", {}},
        {"QEVA.DAT.save.3", {}, "QEVA.DAT.save.3", {}},
        // A link to a save not made yet.
        {"later.pdf",
         {},
         "QEVA.DAT.save.7",
         [&] { fs::create_symlink("QEVA.DAT.save.7", Dir / "later.pdf"); }},
        {"other/L.DAT.save.12", {"other/L.DAT"}, "other/L.DAT.save.12", {}},
        // The data file named through a link: its target's names are its own too.
        {"QEVA.DAT",
         {"DATA.LNK"},
         "QEVA.DAT",
         [&] { fs::create_symlink("QEVA.DAT", Dir / "DATA.LNK"); }},
        {"DATA.LNK~",
         {"DATA.LNK"},
         "DATA.LNK~",
         [&] { fs::create_symlink("QEVA.DAT", Dir / "DATA.LNK"); }},
    };
    for (const auto& c : cases) {
        const std::string pdf = c.Pdf == std::string("ABS") ? DataFile().string() : c.Pdf;
        SCOPED_TRACE(pdf);
        for (const char* name : {"link.pdf", "sub/up.pdf", "hard.pdf", "later.pdf", "DATA.LNK"})
            fs::remove(Dir / name);
        WriteFileBytes(DataFile(), label);
        WriteFileBytes(Dir / "other/L.DAT", label);
        if (c.Prepare) c.Prepare();
        TerminalSession session;
        ASSERT_TRUE(StartCopy(
            session, c.Args, {{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "pdf:" + pdf}}));
        EXPECT_EQ(session.WaitExit(), 120) << session.Dump();
        const std::string said = session.ErrorOutput();
        EXPECT_NE(said.find("LABELDESK_PRINTER=pdf:" + pdf + " would write each PDF over"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("\"" + std::string(c.DataFile) + "\""), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(session.Output(), "");
        EXPECT_EQ(ReadFileBytes(DataFile()), label);
        EXPECT_EQ(ReadFileBytes(Dir / "other/L.DAT"), label);
        EXPECT_FALSE(fs::exists(Dir / pdf) && !fs::is_symlink(Dir / pdf) &&
                     fs::file_size(Dir / pdf) != label.size());
    }

    // Names that only look like the data file's are files of their own.
    for (const char* pdf : {"QEVA.DAT.pdf", "QEVA.DAT.save.x", "QEVA.DAT.~x~", "sub/QEVA.DAT"}) {
        SCOPED_TRACE(pdf);
        TerminalSession session;
        ASSERT_TRUE(StartCopy(
            session, {},
            {{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "pdf:" + std::string(pdf)}}));
        ASSERT_TRUE(WaitForLabelIn(session, "S1", "Alpha-one"));
        EXPECT_TRUE(QuitWithQ(session));
    }
}

// The PDF goes through a link to where it leads, but never over the data file, even where the
// link is turned to it while the program runs; and a file that is no regular file is not waited
// on.
TEST_F(SheetPrintingTest, ThePdfIsRenamedIntoPlaceAndNeverOverTheDataFileOrIntoAPipe) {
    const std::string label = LabelLines({"S1", "X", "Alpha-one", "", "", "", ""});
    WriteFileBytes(DataFile(), label);
    fs::create_symlink("labels.pdf", Dir / "out.pdf");
    ASSERT_TRUE(Start({}, {{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "pdf:out.pdf"}}));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    ASSERT_TRUE(PrintCurrent(1));
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    EXPECT_TRUE(fs::is_symlink(Dir / "out.pdf"));
    EXPECT_EQ(Occurrences(PdfText(Pdf()), "Alpha-one"), 1);

    fs::remove(Dir / "out.pdf");
    fs::create_symlink("QEVA.DAT", Dir / "out.pdf");
    ASSERT_TRUE(PrintCurrent(1));
    EXPECT_TRUE(Session.WaitForScreenText("Printer error: the PDF would replace \"QEVA.DAT\""));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    EXPECT_EQ(ReadFileBytes(DataFile()), label);

    // A pipe with no reader would keep a write into it waiting for good.
    fs::remove(Dir / "out.pdf");
    ASSERT_EQ(::mkfifo((Dir / "out.pdf").c_str(), 0600), 0);
    ASSERT_TRUE(PrintCurrent(1));
    EXPECT_TRUE(Session.WaitForScreenText("Printer error: not a regular file: out.pdf"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("S1", "Alpha-one"));
    EXPECT_TRUE(fs::is_fifo(Dir / "out.pdf"));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
    // Nothing of the new files is left behind.
    EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"QEVA.DAT", "labels.pdf", "out.pdf"}));
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

class SheetProgramWaitTest : public ProgramTest {
  protected:
    // The form run beside a labeldesk-sheet of the test's own, a shell script, which it takes in
    // place of the one the build made (the sheet program is looked for beside the program first).
    // The script says its process id in sheet.pid, then runs `then`. `more` is added to the
    // environment.
    static ::testing::AssertionResult StartWithSheetProgram(
        TerminalSession& session, const TempDir& dir, const std::string& then,
        const std::string& label, const std::map<std::string, std::string>& more = {}) {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        fs::copy_file(LABELDESK_BINARY, bin / "labeldesk");
        WriteFileBytes(bin / "labeldesk-sheet", "#!/bin/sh\necho $$ > sheet.pid\n" + then + "\n");
        fs::permissions(bin / "labeldesk-sheet", fs::perms::owner_all);
        WriteFileBytes(dir / "QEVA.DAT", label);
        std::map<std::string, std::string> env{
            {"LABELDESK_SHEET", "a4-3x7"},
            {"LABELDESK_PRINTER", "pdf:" + (dir / "labels.pdf").string()}};
        env.insert(more.begin(), more.end());
        if (auto started = session.Start({}, env, dir.Path(), 25, 80, (bin / "labeldesk").string());
            !started)
            return started;
        return WaitForLabelIn(session, "S1", "Alpha-one");
    }

    // Prints the current label once and waits until the sheet program has started: its process id,
    // or 0.
    static pid_t PrintAndWaitForSheetProgram(TerminalSession& session, const TempDir& dir) {
        session.Type("l");
        if (!session.WaitForScreenText("How many times would you like to print")) return 0;
        session.Type("1\r");
        if (!session.WaitForScreenText("Make Sure Printer is ON-LINE")) return 0;
        session.Type(" ");
        pid_t pid = 0;
        const bool started = session.WaitFor(
            [&] {
                const std::string said = ReadFileBytes(dir / "sheet.pid").value_or("");
                if (!said.ends_with("\n")) return false;
                pid = std::stoi(said);
                return true;
            },
            "the sheet program to start");
        return started ? pid : 0;
    }

    // The form's own child is reaped by it; what that child started ends, and is reaped by whoever
    // takes it on.
    static ::testing::AssertionResult WaitUntilEnded(TerminalSession& session, pid_t pid,
                                                     bool reaped, milliseconds within) {
        return session.WaitFor(
            [&] {
                const std::optional<ProcessStat> stat = StatOfProcess(pid);
                return !stat || (!reaped && stat->State == 'Z');
            },
            "process " + std::to_string(pid) + " to be gone", within);
    }
};

const std::string WaitLabel = LabelLines({"S1", "X", "Alpha-one", "", "", "", ""});

// The sheet program gets the printer's wait, shortened here to 2 s: the failure says that wait
// and comes well before the usual 10 s.
TEST_F(SheetProgramWaitTest, ASheetProgramThatSaysNothingFailsTheJobAfterThePrinterWait) {
    TempDir dir;
    TerminalSession session;
    ASSERT_TRUE(StartWithSheetProgram(session, dir, "exec sleep 1000", WaitLabel,
                                      {{"LABELDESK_PRINTER_WAIT", "2"}}));
    const pid_t sheet = PrintAndWaitForSheetProgram(session, dir);
    ASSERT_GT(sheet, 0);
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(session.WaitForScreenText("Printer error: labeldesk-sheet gave no output for 2 s",
                                          milliseconds{8000}));
    EXPECT_GE(Clock::now() - started, milliseconds{1000});
    EXPECT_TRUE(WaitUntilEnded(session, sheet, true, milliseconds{3000}));
    session.Type(" ");
    ASSERT_TRUE(WaitForLabelIn(session, "S1", "Alpha-one"));
    ASSERT_TRUE(QuitWithQ(session));
    EXPECT_EQ(ReadFileBytes(dir / "QEVA.DAT"), WaitLabel);
}

// Escape stops the sheet program, and a break ends the form, at once, even with a sheet program
// that does not end when it is asked to: it is killed, never waited for.
TEST_F(SheetProgramWaitTest, EscapeOrABreakEndsTheSheetProgramAtOnce) {
    constexpr milliseconds Promptly{3000};
    const struct {
        const char* Name;
        const char* Then;
        int Signal;  // sent to the form; 0 presses Escape
    } cases[] = {
        {"Escape", "exec sleep 1000", 0},
        {"Escape, SIGTERM ignored", "trap '' TERM\nexec sleep 1000", 0},
        {"SIGTERM to the form, SIGTERM ignored", "trap '' TERM\nexec sleep 1000", SIGTERM},
        // What the sheet program started goes with it.
        {"SIGHUP to the form, a child of its own left", "trap '' TERM\nsleep 1000", SIGHUP},
        {"Escape, a child of its own left", "sleep 1000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        TerminalSession session;
        ASSERT_TRUE(StartWithSheetProgram(session, dir, c.Then, WaitLabel));
        const pid_t sheet = PrintAndWaitForSheetProgram(session, dir);
        ASSERT_GT(sheet, 0);
        // The script's own child, where it did not give its place to sleep.
        std::vector<pid_t> left;
        if (std::string_view(c.Then).find("exec") == std::string_view::npos) {
            ASSERT_TRUE(session.WaitFor([&] { return !(left = ChildrenOf(sheet)).empty(); },
                                        "the sheet program's own child"));
        }
        if (c.Signal == 0) {
            session.Press(Key::Escape);
            EXPECT_TRUE(session.WaitForScreenText("Printer error: printing cancelled", Promptly));
            EXPECT_TRUE(WaitUntilEnded(session, sheet, true, Promptly));
            session.Type(" ");
            EXPECT_TRUE(WaitForLabelIn(session, "S1", "Alpha-one"));
            session.Type("q");
            EXPECT_EQ(session.WaitExit(Promptly), 0) << session.Dump();
        } else {
            session.SendSignal(c.Signal);
            EXPECT_EQ(session.WaitExit(Promptly), 255) << session.Dump();
            // The way out went by the emergency save, which found nothing changed.
            EXPECT_NE(session.ErrorOutput().find("no label was changed"), std::string::npos)
                << session.ErrorOutput();
            EXPECT_TRUE(WaitUntilEnded(session, sheet, true, Promptly));
        }
        for (pid_t child : left) EXPECT_TRUE(WaitUntilEnded(session, child, false, Promptly));
        EXPECT_EQ(ReadFileBytes(dir / "QEVA.DAT"), WaitLabel);
    }
}

// A font setting that names a pipe keeps labeldesk-sheet waiting for good; the form is not kept.
TEST_F(SheetProgramWaitTest, AFontSettingThatBlocksTheSheetProgramDoesNotBlockTheForm) {
    constexpr milliseconds Promptly{3000};
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fonts.conf").c_str(), 0600), 0);
    WriteFileBytes(dir / "QEVA.DAT", WaitLabel);
    TerminalSession session;
    ASSERT_TRUE(session.Start({},
                              {{"LABELDESK_SHEET", "a4-3x7"},
                               {"LABELDESK_PRINTER", "pdf:labels.pdf"},
                               {"FONTCONFIG_FILE", (dir / "fonts.conf").string()}},
                              dir.Path()));
    ASSERT_TRUE(WaitForLabelIn(session, "S1", "Alpha-one"));
    session.Type("l");
    ASSERT_TRUE(session.WaitForScreenText("How many times would you like to print"));
    session.Type("1\r");
    ASSERT_TRUE(session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    session.Type(" ");
    std::vector<pid_t> sheet;
    ASSERT_TRUE(session.WaitFor([&] { return !(sheet = ChildrenOf(session.ProcessId())).empty(); },
                                "labeldesk-sheet to start"));
    session.Press(Key::Escape);
    EXPECT_TRUE(session.WaitForScreenText("Printer error: printing cancelled", Promptly));
    EXPECT_TRUE(WaitUntilEnded(session, sheet.at(0), true, Promptly));
    session.Type(" ");
    ASSERT_TRUE(WaitForLabelIn(session, "S1", "Alpha-one"));
    session.Type("q");
    EXPECT_EQ(session.WaitExit(Promptly), 0) << session.Dump();
    EXPECT_FALSE(fs::exists(dir / "labels.pdf"));
}

}  // namespace
}  // namespace labeldesk::e2e
