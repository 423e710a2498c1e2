// What a CUPS queue prints on, as its real driver says it: each sheet job goes on the driver's own
// media for the layout's size, its lines inside the margins the driver reports; a label printer's
// queue without a sheet gets its labels drawn on its default media; text that cannot stand inside
// the margins is refused before anything is sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/driver_queues.h"
#include "e2e/program_fixture.h"
#include "label/sheet_layout.h"
#include "support/cups_server.h"
#include "support/driver_raster.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

constexpr milliseconds JobTimeout{30000};
constexpr double PointsPerMm = 72.0 / 25.4;

// Five full lines, each a word of its own, so that pdftotext gives one box a line.
const std::vector<std::string> FullLines = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "line-two",
                                            "line-three", "line-four",
                                            "Z123456789abcdefghijklmnopqrst"};

// An IPP attribute as the server keeps it in a job's control file: its name, the value's two-byte
// length, the value.
std::string Attribute(const std::string& name, const std::string& value) {
    return name + static_cast<char>(value.size() >> 8) + static_cast<char>(value.size() & 0xFF) +
           value;
}

class QueuePaperTest : public ProgramTest {
  protected:
    void SetUp() override {
        if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
    }

    // A fresh server, for a test that reads what it kept once it has ended.
    ::testing::AssertionResult StartServer() {
        Server.emplace();
        return Server->Start();
    }

    std::map<std::string, std::string> Env(const std::string& queue,
                                           const std::string& layout) const {
        std::map<std::string, std::string> env{{"LABELDESK_PRINTER", "cups:" + queue},
                                               {"CUPS_SERVER", Server->Address()}};
        if (!layout.empty()) env["LABELDESK_SHEET"] = layout;
        return env;
    }

    void WriteFullLabel() {
        WriteFileBytes(DataFile(), LabelLines({"R1", "X", FullLines[0], FullLines[1], FullLines[2],
                                               FullLines[3], FullLines[4]}));
    }

    // L, one copy, past the printer-ready prompt.
    static ::testing::AssertionResult PrintOnce(TerminalSession& session) {
        session.Type("l");
        if (auto asked = session.WaitForScreenText("How many times would you like to print");
            !asked)
            return asked;
        session.Type("1\r");
        if (auto ready = session.WaitForScreenText("Make Sure Printer is ON-LINE"); !ready)
            return ready;
        session.Type(" ");
        return ::testing::AssertionSuccess();
    }

    // Every line of the label in the PDF `pdf`, each whole and inside the page less `margins`
    // (millimetres); the first line starting at `start` mm along it.
    static void ExpectLinesInside(const std::filesystem::path& pdf, const PageMargins& margins,
                                  double pageWidth, double pageHeight, double start) {
        const std::vector<PdfWord> words = PdfWords(pdf);
        ASSERT_EQ(words.size(), FullLines.size())
            << CommandOutput("pdftotext -bbox '" + pdf.string() + "' -");
        for (std::size_t i = 0; i < words.size(); ++i) {
            const PdfWord& word = words[i];
            SCOPED_TRACE(word.Text);
            EXPECT_EQ(word.Text, FullLines[i]);
            EXPECT_GE(word.XMin, margins.Left * PointsPerMm - 0.3);
            EXPECT_LE(word.XMax, (pageWidth - margins.Right) * PointsPerMm + 0.3);
            EXPECT_GE(word.YMin, margins.Top * PointsPerMm - 0.3);
            EXPECT_LE(word.YMax, (pageHeight - margins.Bottom) * PointsPerMm + 0.3);
        }
        EXPECT_NEAR(words.at(0).XMin, start * PointsPerMm, 1.0);
    }

    // The queue "narrow": the queue "dymo"'s driver (CUPS's sample DYMO, added first), its
    // 36 x 89 mm media left with 28 mm unprintable at each end.
    ::testing::AssertionResult AddNarrowQueue(const std::string& deviceUri) {
        const std::string ppd =
            ReadFileBytes(Server->Directory() / "etc/ppd/dymo.ppd").value_or("");
        const std::regex area(R"(\*ImageableArea w101h252/([^:]*): "[^"]*")");
        if (!std::regex_search(ppd, area))
            return ::testing::AssertionFailure() << "the sample DYMO driver has no w101h252 size";
        WriteFileBytes(
            Dir / "narrow.ppd",
            std::regex_replace(ppd, area, R"(*ImageableArea w101h252/$1: "2 80 99 172")"));
        return Server->Admin({"lpadmin", "-p", "narrow", "-E", "-v", deviceUri, "-P",
                              (Dir / "narrow.ppd").string()});
    }

    std::optional<CupsServer> Server;
};

// Each driver gets the sheet on its own name for the roll's size, and every line lies inside what
// it says it can print: the label drivers keep 5 mm or more unprintable at each end of the roll.
TEST_F(QueuePaperTest, EachDriverGetsItsOwnMediaAndEveryLineInsideItsMargins) {
    const struct {
        const char* Name;
        const char* Model;
        const char* Layout;
        const char* Media;    // the driver's own name for the size
        PageMargins Margins;  // what it cannot print, on the layout's page
        double Start;         // where the lines start on the page, mm
    } cases[] = {
        // Its 36 x 89 mm media, laid along the feed, takes the 89 x 36 mm page turned: the
        // 5.26 mm at each end of the media are the page's left and right.
        {"CUPS sample DYMO",
         "drv:///sample.drv/dymo.ppd",
         "roll-89x36",
         "custom_35.63x88.9mm_35.63x88.9mm",
         {5.26, 0.71, 5.26, 0.71},
         5.26},
        {"DYMO LabelWriter 450",
         "dymo:0/cups/model/lw450.ppd",
         "roll-89x36",
         "custom_35.73x88.56mm_35.73x88.56mm",
         {5.67, 1.52, 5.67, 1.52},
         5.67},
        {"Brother QL-570",
         "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd",
         "roll-62x29",
         "custom_62.09x28.93mm_62.09x28.93mm",
         {1.52, 2.96, 1.52, 2.96},
         2},
        {"CUPS sample Zebra ZPL",
         "drv:///sample.drv/zebra.ppd",
         "roll-102x152",
         "na_index-4x6_4x6in_borderless",
         {0, 0, 0, 0},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!DriverInstalled(c.Model)) {
            std::cout << "[ SKIPPED  ] " << c.Name << ": " << c.Model
                      << " is not installed (scripts/install-deps.sh --tests)\n";
            continue;
        }
        ASSERT_TRUE(StartServer());
        PrinterListener printer;
        ASSERT_TRUE(Server->AddDriverQueue("labels", printer.DeviceUri(), c.Model));
        WriteFullLabel();
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, Env("labels", c.Layout)));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(PrintOnce(session));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(Server->WaitForCompletedJobs("labels", 1, JobTimeout));
        ASSERT_TRUE(printer.WaitForJobs(1, JobTimeout));
        // The driver made its printer's own commands of the PDF.
        EXPECT_GT(printer.Jobs().at(0).size(), 100u);
        EXPECT_FALSE(printer.Jobs().at(0).starts_with("%PDF-"));
        ASSERT_TRUE(QuitWithQ(session));

        const std::vector<std::string> documents = Server->JobDocuments();
        ASSERT_EQ(documents.size(), 1u);
        WriteFileBytes(Dir / "sent.pdf", documents[0]);
        const SheetLayout layout = ParseLayout(c.Layout).Layout.value();
        ExpectLinesInside(Dir / "sent.pdf", c.Margins, layout.PageWidth, layout.PageHeight,
                          c.Start);
        Server->Stop();
        const std::vector<std::string> attributes = Server->JobAttributes();
        ASSERT_EQ(attributes.size(), 1u);
        EXPECT_EQ(AttributeValue(attributes[0], "media"), c.Media);
        EXPECT_NE(attributes[0].find(Attribute("print-scaling", "none")), std::string::npos);
        // Completed (9), not aborted by a filter on the way.
        EXPECT_NE(attributes[0].find(Attribute("job-state", std::string("\0\0\0\x09", 4))),
                  std::string::npos);
        std::filesystem::remove(Dir / "sent.pdf");
    }
}

// A driver whose margins leave too little of the label: the print is refused with the reason in
// the banner, and nothing reaches the queue.
TEST_F(QueuePaperTest, TextThatCannotStandInsideTheMarginsIsRefusedAndNothingSent) {
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    ASSERT_TRUE(AddNarrowQueue(printer.DeviceUri()));
    WriteFullLabel();
    ASSERT_TRUE(Start({}, Env("narrow", "roll-89x36")));
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(PrintOnce(Session));
    EXPECT_TRUE(
        Session.WaitForScreenText("Printer error: label too small for 6 pt text inside margins"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(Quit());
    // The same label on the driver's own margins prints.
    TerminalSession session;
    ASSERT_TRUE(StartCopy(session, {}, Env("dymo", "roll-89x36")));
    ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
    ASSERT_TRUE(PrintOnce(session));
    ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
    ASSERT_TRUE(Server->WaitForCompletedJobs("dymo", 1, JobTimeout));
    ASSERT_TRUE(QuitWithQ(session));
    EXPECT_TRUE(Server->JobLines("narrow", "all").empty());
    EXPECT_EQ(Server->JobDocuments().size(), 1u);
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// Without a sheet layout, a label printer's queue gets each label drawn on a page of its default
// media, laid as that media's roll; an office printer's driver keeps the lines as text for its
// text filter.
TEST_F(QueuePaperTest, ALabelPrintersQueueWithoutASheetGetsDrawnPagesAndAnOfficeQueueText) {
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    // Its 36 x 89 mm media as the default: the roll-89x36 layout.
    ASSERT_TRUE(Server->Admin({"lpadmin", "-p", "dymo", "-o", "PageSize=w101h252"}));
    ASSERT_TRUE(
        Server->AddDriverQueue("office", printer.DeviceUri(), "drv:///sample.drv/generic.ppd"));
    WriteFullLabel();
    for (const char* queue : {"dymo", "office"}) {
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, Env(queue, "")));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(PrintOnce(session));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(Server->WaitForCompletedJobs(queue, 1, JobTimeout));
        ASSERT_TRUE(QuitWithQ(session));
    }
    const std::vector<std::string> documents = Server->JobDocuments();
    ASSERT_EQ(documents.size(), 2u);
    ASSERT_TRUE(documents[0].starts_with("%PDF-")) << documents[0].substr(0, 40);
    WriteFileBytes(Dir / "sent.pdf", documents[0]);
    EXPECT_EQ(PdfInfo(Dir / "sent.pdf", "Page size"), "252.283 x 102.047 pts");
    ExpectLinesInside(Dir / "sent.pdf", {5.26, 0.71, 5.26, 0.71}, 89, 36, 5.26);
    std::string text;
    for (const std::string& line : FullLines) text += line + "\r\n";
    EXPECT_EQ(documents[1], text + " \r\n");
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(AttributeValue(attributes[0], "media"), "custom_35.63x88.9mm_35.63x88.9mm");
    EXPECT_EQ(AttributeValue(attributes[0], "document-format"), "application/pdf");
    EXPECT_EQ(AttributeValue(attributes[1], "document-format"), "text/plain");
}

// A label printer's default media too small for the label's lines at 6 pt: refused with the
// banner, as a sheet would be, not wrapped as text.
TEST_F(QueuePaperTest, ALabelPrintersDefaultMediaTooSmallForTheTextIsRefused) {
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    // The sample driver's own default, 28.58 x 88.9 mm, holds the lines; its 14.46 x 50.8 mm does
    // not.
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    ASSERT_TRUE(Server->Admin({"lpadmin", "-p", "dymo", "-o", "PageSize=w41h144"}));
    WriteFullLabel();
    ASSERT_TRUE(Start({}, Env("dymo", "")));
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(PrintOnce(Session));
    EXPECT_TRUE(Session.WaitForScreenText("Printer error: the lines of label 1 do not fit"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(Quit());
    EXPECT_TRUE(Server->JobLines("dymo", "all").empty());
    EXPECT_EQ(printer.Connections(), 0);
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// A queue made for a driverless printer (lpadmin -m everywhere) takes the sheet on the printer's
// own media, and the printer gets the page as it was drawn, its labels where they were, unscaled.
TEST_F(QueuePaperTest, ADriverlessPrinterGetsTheSheetOnItsOwnMediaUnscaled) {
    if (std::string why = EverywherePrinter::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
    EverywherePrinter printer(Dir / "everywhere");
    ASSERT_TRUE(printer.Start());
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(Server->Admin(
        {"lpadmin", "-p", "everywhere", "-E", "-v", printer.Uri(), "-m", "everywhere"}));
    WriteFullLabel();
    ASSERT_TRUE(Start({}, Env("everywhere", "a4-3x7")));
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(PrintOnce(Session));
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(Server->WaitForCompletedJobs("everywhere", 1, JobTimeout));
    ASSERT_TRUE(printer.WaitForDocuments(1, JobTimeout));
    ASSERT_TRUE(Quit());
    // The printer offers A4 (iso_a4_210x297mm) among its media, and the job asked for its size.
    const std::string log = printer.Log();
    EXPECT_NE(log.find("media-size-name=iso_a4_210x297mm"), std::string::npos) << log;
    EXPECT_NE(log.find("media-col (collection) {media-size={x-dimension=21000 y-dimension=29700}"),
              std::string::npos)
        << log;
    // What it printed is the page that was sent: A4, every word where it was drawn.
    const std::vector<std::string> sent = Server->JobDocuments();
    ASSERT_EQ(sent.size(), 1u);
    WriteFileBytes(Dir / "sent.pdf", sent[0]);
    WriteFileBytes(Dir / "printed.pdf", printer.Documents().at(0));
    EXPECT_EQ(PdfInfo(Dir / "printed.pdf", "Page size"), "595.276 x 841.89 pts (A4)");
    const std::vector<PdfWord> drawn = PdfWords(Dir / "sent.pdf");
    const std::vector<PdfWord> printed = PdfWords(Dir / "printed.pdf");
    ASSERT_EQ(printed.size(), drawn.size());
    ASSERT_EQ(drawn.size(), FullLines.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i].Text);
        EXPECT_EQ(printed[i].Text, drawn[i].Text);
        EXPECT_NEAR(printed[i].XMin, drawn[i].XMin, 0.1);
        EXPECT_NEAR(printed[i].YMin, drawn[i].YMin, 0.1);
        EXPECT_NEAR(printed[i].XMax, drawn[i].XMax, 0.1);
    }
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(AttributeValue(attributes[0], "media"), "iso_a4_210x297mm");
    EXPECT_EQ(AttributeValue(attributes[0], "print-scaling"), "none");
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// labeldesk-sheet --queue prints the PDF itself, as the form does: on the driver's media, inside
// its margins, unscaled; refused unsent where the margins leave too little.
TEST_F(QueuePaperTest, TheSheetProgramPrintsToAQueueAsTheFormDoes) {
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    ASSERT_TRUE(AddNarrowQueue(printer.DeviceUri()));
    WriteFullLabel();
    const struct {
        std::vector<std::string> Args;
        int Status;
        const char* Says;      // on standard error; "" for nothing
        const char* Out = "";  // on standard output: lp's words for the job taken
    } cases[] = {
        {{"--queue", "dymo", "--sheet", "roll-89x36", "QEVA.DAT"},
         0,
         "",
         "request id is dymo-1 (1 file(s))\n"},
        {{"--sheet", "roll-89x36", "--queue", "narrow", "QEVA.DAT"},
         3,
         "labeldesk-sheet: cannot print label sheet \"roll-89x36\" to queue \"narrow\": label "
         "too small for 6 pt text inside margins\n"},
        {{"--queue", "nosuch", "--sheet", "roll-89x36", "QEVA.DAT"},
         1,
         "No such print queue: nosuch"},
        {{"--queue", "dymo", "-o", "out.pdf", "QEVA.DAT"}, 2, "-o and --queue do not go together"},
        {{"--queue", "", "QEVA.DAT"}, 2, "--queue needs the name of a CUPS queue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY, c.Args, Dir.Path(), {},
                                          {{"CUPS_SERVER", Server->Address()}});
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        if (*c.Says == '\0')
            EXPECT_EQ(run.Err, "");
        else
            EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.pdf"));
    ASSERT_TRUE(Server->WaitForCompletedJobs("dymo", 1, JobTimeout));
    EXPECT_TRUE(Server->JobLines("narrow", "all").empty());
    const std::vector<std::string> documents = Server->JobDocuments();
    ASSERT_EQ(documents.size(), 1u);
    WriteFileBytes(Dir / "sent.pdf", documents[0]);
    ExpectLinesInside(Dir / "sent.pdf", {5.26, 0.71, 5.26, 0.71}, 89, 36, 5.26);
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(AttributeValue(attributes[0], "media"), "custom_35.63x88.9mm_35.63x88.9mm");
    EXPECT_EQ(AttributeValue(attributes[0], "print-scaling"), "none");
    EXPECT_EQ(AttributeValue(attributes[0], "job-name"), "labeldesk-sheet: QEVA.DAT");
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

constexpr const char* Lw450 = "dymo:0/cups/model/lw450.ppd";
constexpr const char* Ql570 = "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd";

// A label printer is known by its media's size, whatever its name: the DYMO's "99010 Standard
// Address" and "99012 Large Address", which the server names "unknown", are labels as much as its
// "30252 Address" is, and get drawn pages on their own media; an office printer gets text.
TEST_F(QueuePaperTest, EachLabelPrintersPaperSettingGetsDrawnLabelsOnThatMedia) {
    const struct {
        const char* Model;
        const char* PageSize;  // the queue's PageSize setting; "" for the driver's default
        const char* Format;    // what the queue received
        const char* Media;     // the job's media; "" for none asked
        // What the driver told the printer, read back from its raster (support/
        // driver_raster.h): a DYMO's label length in lines, a Brother's tape width in
        // millimetres; 0 for a printer sent no raster.
        int Length = 0;
    } cases[] = {
        {Lw450, "w79h252.2", "application/pdf", "custom_27.86x88.9mm_27.86x88.9mm", 1050},
        {Lw450, "w102h252.1", "application/pdf", "custom_35.73x88.56mm_35.73x88.56mm", 1045},
        {Lw450, "w79h252", "application/pdf", "custom_27.86x88.9mm_27.86x88.9mm", 1050},
        {"drv:///sample.drv/dymo.ppd", "w101h252", "application/pdf",
         "custom_35.63x88.9mm_35.63x88.9mm", 1050},
        // Its "62mm" continuous roll: the continuous roll-62, each label as long as its lines.
        {Ql570, "", "application/pdf", "custom_62x26mm_62x26mm", 62},
        {"drv:///sample.drv/generic.ppd", "", "text/plain", ""},
    };
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    WriteFullLabel();
    std::vector<std::size_t> ran;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.Model) + " " + c.PageSize);
        if (!DriverInstalled(c.Model)) {
            std::cout << "[ SKIPPED  ] " << c.Model << " is not installed\n";
            continue;
        }
        const std::string queue = "q" + std::to_string(i);
        ASSERT_TRUE(Server->AddDriverQueue(queue, printer.DeviceUri(), c.Model));
        if (*c.PageSize) {
            ASSERT_TRUE(Server->Admin(
                {"lpadmin", "-p", queue, "-o", std::string("PageSize=") + c.PageSize}));
        }
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, Env(queue, "")));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(PrintOnce(session));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(Server->WaitForCompletedJobs(queue, 1, JobTimeout));
        ASSERT_TRUE(QuitWithQ(session));
        ran.push_back(i);
    }
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), ran.size());
    ASSERT_TRUE(printer.WaitForJobs(ran.size(), JobTimeout));
    for (std::size_t job = 0; job < ran.size(); ++job) {
        const auto& c = cases[ran[job]];
        SCOPED_TRACE(std::string(c.Model) + " " + c.PageSize);
        EXPECT_EQ(AttributeValue(attributes[job], "document-format"), c.Format);
        EXPECT_EQ(AttributeValue(attributes[job], "media"), c.Media);
        if (c.Length == 0) continue;
        // The driver drew one label of the media's length, and ink on it.
        const bool brother = std::string(c.Model) == Ql570;
        const DecodedRaster raster = brother ? DecodeBrotherRaster(printer.Jobs().at(job))
                                             : DecodeDymoRaster(printer.Jobs().at(job));
        EXPECT_EQ(raster.Error, "");
        EXPECT_EQ(brother ? raster.MediaWidth : raster.LabelLength, c.Length);
        ASSERT_EQ(raster.Labels.size(), 1u);
        EXPECT_GT(raster.Labels[0].InkDots(), 1000)
            << raster.Labels[0].Width << "x" << raster.Labels[0].Height << " dots";
    }
}

// A sheet larger than every media of the queue is refused before anything is sent, in the
// form's banner and by labeldesk-sheet alike, naming the layout and the queue's own media: an A4
// sheet on the DYMO set to 99010 labels, a 4 x 6 in label on the QL's 62 mm roll.
TEST_F(QueuePaperTest, ASheetLargerThanEveryMediaOfTheQueueIsRefusedWithNoJob) {
    for (const char* model : {Lw450, Ql570})
        if (!DriverInstalled(model)) GTEST_SKIP() << model << " is not installed";
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), Lw450));
    ASSERT_TRUE(Server->Admin({"lpadmin", "-p", "dymo", "-o", "PageSize=w79h252.2"}));
    ASSERT_TRUE(Server->AddDriverQueue("ql", printer.DeviceUri(), Ql570));
    WriteFullLabel();

    ASSERT_TRUE(Start({}, Env("dymo", "a4-3x7")));
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(PrintOnce(Session));
    EXPECT_TRUE(Session.WaitForScreenText(
        "Printer error: a4-3x7 larger than queue's 27.86x88.9mm media - press any key"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("R1", FullLines[0]));
    ASSERT_TRUE(Quit());

    const struct {
        const char* Queue;
        const char* Layout;
        const char* Says;
    } cases[] = {
        {"dymo", "a4-3x7",
         "labeldesk-sheet: cannot print label sheet \"a4-3x7\" to queue \"dymo\": a4-3x7 larger "
         "than queue's 27.86x88.9mm media\n"},
        {"ql", "roll-102x152",
         "labeldesk-sheet: cannot print label sheet \"roll-102x152\" to queue \"ql\": "
         "roll-102x152 larger than queue's 62.09x100.19mm media\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout);
        const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY,
                                          {"--queue", c.Queue, "--sheet", c.Layout, "QEVA.DAT"},
                                          Dir.Path(), {}, {{"CUPS_SERVER", Server->Address()}});
        EXPECT_EQ(run.Status, 3) << Shown(run);
        EXPECT_EQ(run.Err, c.Says);
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_TRUE(Server->JobLines("dymo", "all").empty());
    EXPECT_TRUE(Server->JobLines("ql", "all").empty());
    EXPECT_EQ(printer.Connections(), 0);
}

// The cut and the darkness reach the job as the driver's own options, found among the queue's:
// the QL's AutoCut and PrintDensity; a queue whose driver has none is refused, and sent nothing.
TEST_F(QueuePaperTest, TheCutAndTheDarknessGoThroughTheQueuesOwnOptions) {
    for (const char* model : {Lw450, Ql570})
        if (!DriverInstalled(model)) GTEST_SKIP() << model << " is not installed";
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("ql", printer.DeviceUri(), Ql570));
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), Lw450));
    WriteFullLabel();
    const struct {
        std::vector<std::string> Args;
        Variables Env;
        int Status;
        const char* Says;    // the end of the line on standard error, or "" for none
        const char* Option;  // the job's option and its value; "" for no job
        std::string Value;   // as the server keeps it: a boolean is a byte of 1 or 0
    } cases[] = {
        {{"--cut-each"}, {}, 0, "", "AutoCut", "\x01"},
        {{}, {{"LABELDESK_SHEET_CUT", "end"}}, 0, "", "AutoCut", std::string(1, '\0')},
        {{"--cut-at-end"},
         {{"LABELDESK_SHEET_CUT", "each"}},
         0,
         "",
         "AutoCut",
         std::string(1, '\0')},
        {{"--darkness", "dark"}, {}, 0, "", "PrintDensity", "4Dark"},
        {{"--darkness", "Very light"}, {}, 0, "", "PrintDensity", "1VeryLight"},
        {{"--darkness", "black"},
         {},
         3,
         "queue ql's Print Density is 0PrinterDefault, 1VeryLight, 2Light, 3Medium, 4Dark or "
         "5VeryDark, not \"black\"\n",
         "",
         ""},
        {{},
         {{"LABELDESK_SHEET_CUT", "often"}},
         3,
         "LABELDESK_SHEET_CUT takes each or end, not \"often\"\n",
         "",
         ""},
        {{"--cut-each", "--queue", "dymo"},
         {},
         3,
         "queue dymo has no option for cutting the labels\n",
         "",
         ""},
    };
    int jobs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? c.Env.begin()->second : c.Args.back());
        std::vector<std::string> args = {"--queue", "ql", "--sheet", "roll-62x29"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.push_back("QEVA.DAT");
        Variables env = c.Env;
        env["CUPS_SERVER"] = Server->Address();
        const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY, args, Dir.Path(), {}, env);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        if (*c.Option) {
            ++jobs;
            EXPECT_EQ(run.Out, "request id is ql-" + std::to_string(jobs) + " (1 file(s))\n");
            EXPECT_EQ(run.Err, "");
        } else {
            EXPECT_EQ(run.Out, "");
            EXPECT_TRUE(run.Err.ends_with(c.Says)) << run.Err;
        }
    }
    ASSERT_TRUE(Server->WaitForCompletedJobs("ql", jobs, JobTimeout));
    EXPECT_TRUE(Server->JobLines("dymo", "all").empty());
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), static_cast<std::size_t>(jobs));
    std::size_t job = 0;
    for (const auto& c : cases) {
        if (!*c.Option) continue;
        SCOPED_TRACE(c.Option);
        EXPECT_EQ(AttributeValue(attributes[job++], c.Option), c.Value);
    }
}

// The form's sheets take LABELDESK_SHEET_CUT and LABELDESK_SHEET_DARKNESS to the queue the same
// way: the QL's AutoCut, the DYMO's DymoPrintDensity by a choice's name or words; a queue whose
// driver has no such option or choice gets the reason in the banner, in words that fit it, and
// no job.
TEST_F(QueuePaperTest, TheFormsCutAndDarknessGoThroughTheQueuesOwnOptions) {
    for (const char* model : {Lw450, Ql570})
        if (!DriverInstalled(model)) GTEST_SKIP() << model << " is not installed";
    ASSERT_TRUE(StartServer());
    PrinterListener printer;
    ASSERT_TRUE(Server->AddDriverQueue("ql", printer.DeviceUri(), Ql570));
    ASSERT_TRUE(Server->AddDriverQueue("dymo", printer.DeviceUri(), Lw450));
    WriteFullLabel();
    const struct {
        const char* Queue;
        Variables Env;
        const char* Option;  // the job's option; "" for a print refused
        std::string Value;   // its value as the server keeps it (a boolean a byte of 1 or 0), or
                             // the banner's words for a print refused
    } cases[] = {
        {"ql", {{"LABELDESK_SHEET_CUT", "each"}}, "AutoCut", "\x01"},
        {"ql",
         {{"LABELDESK_SHEET_CUT", "end"}, {"LABELDESK_SHEET_DARKNESS", "very dark"}},
         "PrintDensity",
         "5VeryDark"},
        {"dymo", {{"LABELDESK_SHEET_DARKNESS", "Dark"}}, "DymoPrintDensity", "Dark"},
        {"dymo",
         {{"LABELDESK_SHEET_CUT", "each"}},
         "",
         "Printer error: queue has no cut option - press any key"},
        {"dymo",
         {{"LABELDESK_SHEET_DARKNESS", "black"}},
         "",
         "Printer error: queue has no darkness \"black\" - press any key"},
    };
    std::map<std::string, int> jobs;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Queue) + " " + c.Env.rbegin()->second);
        Variables env = Env(c.Queue, std::string(c.Queue) == "ql" ? "roll-62x29" : "roll-89x28");
        env.insert(c.Env.begin(), c.Env.end());
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, env));
        ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        ASSERT_TRUE(PrintOnce(session));
        if (*c.Option) {
            ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
            ASSERT_TRUE(Server->WaitForCompletedJobs(c.Queue, ++jobs[c.Queue], JobTimeout));
        } else {
            EXPECT_TRUE(session.WaitForScreenText(c.Value));
            session.Type(" ");
            ASSERT_TRUE(WaitForLabelIn(session, "R1", FullLines[0]));
        }
        ASSERT_TRUE(QuitWithQ(session));
    }
    // The refused prints sent nothing: the DYMO has its one job alone.
    EXPECT_EQ(Server->JobLines("dymo", "all").size(), 1u);
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    ASSERT_EQ(attributes.size(), 3u);
    std::size_t job = 0;
    for (const auto& c : cases) {
        if (!*c.Option) continue;
        SCOPED_TRACE(c.Option);
        EXPECT_EQ(AttributeValue(attributes[job], c.Option), c.Value);
        EXPECT_EQ(AttributeValue(attributes[job], "print-scaling"), "none");
        ++job;
    }
    // The cut at the job's end went with the darkness.
    EXPECT_EQ(AttributeValue(attributes[1], "AutoCut"), std::string(1, '\0'));
}

}  // namespace
}  // namespace labeldesk::e2e
