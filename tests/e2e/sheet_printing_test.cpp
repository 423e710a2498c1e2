// Printing on label sheets from the form: a layout or printer that cannot be used is refused
// before the terminal is taken; the print commands' labels become one PDF a command, which
// replaces the one before.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "e2e/cups_server.h"
#include "tests/pdf_reading.h"
#include "e2e/program_fixture.h"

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

TEST_F(SheetPrintingTest, RefusesALayoutOrPrinterItCannotUseBeforeTakingTheTerminal) {
    const struct {
        std::map<std::string, std::string> Env;
        const char* Says;
    } cases[] = {
        {{{"LABELDESK_SHEET", "a4-3x9"}}, "a4-3x7, a4-2x7, a4-3x8, letter-3x10, letter-2x10"},
        {{{"LABELDESK_SHEET", "custom:210x297:7x20:30x14:0,0:30,14"}}, "too small"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_SHEET_START", "0"}}, "1 to 21"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_SHEET_OFFSET", "2;3"}}, "X,Y"},
        // A device or file takes text.
        {{{"LABELDESK_SHEET", "a4-3x7"}}, "printer.out"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", ""}}, "LPT1.PRN"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "/dev/usb/lp0"}}, "/dev/usb/lp0"},
        {{{"LABELDESK_SHEET", "a4-3x7"}, {"LABELDESK_PRINTER", "pdf:"}}, "pdf:PATH"},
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
