// What the label printers' own drivers send the printer, read back dot by dot (support/
// driver_raster.h): the DYMO LabelWriter 450's and the Brother QL-570's raster for labels printed
// through their queues by labeldesk-sheet, each symbol read by zbarimg from that picture, the
// picture set beside the page as it was drawn, and a label of one size drawn by the name of the
// roll built in and by the product's coming out the same way round.
#include "support/driver_raster.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/driver_queues.h"
#include "e2e/program_fixture.h"
#include "support/cups_server.h"
#include "support/run_program.h"
#include "tests/barcode_reading.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr milliseconds JobTimeout{30000};
constexpr const char* Lw450 = "dymo:0/cups/model/lw450.ppd";
constexpr const char* Ql570 = "ptouch:0/ppd/ptouch-driver/Brother-QL-570-ptouch-ql.ppd";
constexpr const char* Code = "SHELF-42";

// The page of `pdf` as the drivers rasterize it, at 300 dots an inch.
RasterPicture DrawnPage(const fs::path& pdf) {
    const fs::path picture = pdf.string() + "-drawn";
    CommandOutput("pdftoppm -r 300 -gray -singlefile '" + pdf.string() + "' '" + picture.string() +
                  "'");
    return ReadNetpbm(picture.string() + ".pgm").value_or(RasterPicture{});
}

// What zbarimg reads in a picture, each symbol as "TYPE:CODE".
std::vector<std::string> Readings(const RasterPicture& picture, const fs::path& file) {
    picture.WritePgm(file);
    return LinesOf(CommandOutput("zbarimg -q '" + file.string() + "' 2>/dev/null"));
}

// The quarter turns clockwise that lay the printed picture on the page as drawn, dot for dot at
// the same size; -1 when none does.
int TurnsOntoDrawnPage(const RasterPicture& drawn, const RasterPicture& printed) {
    for (int quarters = 0; quarters < 4; ++quarters)
        if (PictureDifference(drawn, printed.Turned(quarters)) < 0.05) return quarters;
    return -1;
}

struct PrintCase {
    const char* Model;
    const char* PageSize;  // the queue's paper setting; "" for the driver's default
    const char* Sheet;
    const char* Barcode;  // "" for none
};

class DriverRasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
        for (const char* model : {Lw450, Ql570})
            if (!DriverInstalled(model))
                GTEST_SKIP() << model << " is not installed (scripts/install-deps.sh --tests)";
        WriteFileBytes(Dir / "QEVA.DAT", LabelLines({Code, "K", "Jane Doe", "12 High Street",
                                                     "Springfield", "", ""}));
        ASSERT_TRUE(Server.Start());
    }

    // Each case printed by labeldesk-sheet to a queue of its own, all at once; what each
    // queue's printer was sent, in the cases' order.
    std::vector<std::string> PrintEach(const std::vector<PrintCase>& cases) {
        std::vector<std::unique_ptr<PrinterListener>> printers;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string queue = "q" + std::to_string(i);
            printers.push_back(std::make_unique<PrinterListener>());
            EXPECT_TRUE(Server.AddDriverQueue(queue, printers.back()->DeviceUri(), cases[i].Model));
            if (*cases[i].PageSize) {
                EXPECT_TRUE(Server.Admin(
                    {"lpadmin", "-p", queue, "-o", std::string("PageSize=") + cases[i].PageSize}));
            }
            std::vector<std::string> args = {"--queue", queue, "--sheet", cases[i].Sheet};
            if (*cases[i].Barcode) args.insert(args.end(), {"--barcode", cases[i].Barcode});
            args.push_back("QEVA.DAT");
            const ProgramRun run = RunSheet(args, Dir.Path(), {{"CUPS_SERVER", Server.Address()}});
            EXPECT_EQ(run.Status, 0) << Shown(run);
            EXPECT_EQ(run.Out,
                      "request id is " + queue + "-" + std::to_string(i + 1) + " (1 file(s))\n");
        }
        std::vector<std::string> sent;
        for (const auto& printer : printers) {
            EXPECT_TRUE(printer->WaitForJobs(1, JobTimeout));
            const std::vector<std::string> jobs = printer->Jobs();
            sent.push_back(jobs.empty() ? "" : jobs[0]);
        }
        return sent;
    }

    // The one label of what a driver of `model` sent, decoded whole.
    static RasterPicture OneLabel(const std::string& model, const std::string& sent) {
        const DecodedRaster decoded =
            model == Ql570 ? DecodeBrotherRaster(sent) : DecodeDymoRaster(sent);
        EXPECT_EQ(decoded.Error, "");
        EXPECT_EQ(decoded.Labels.size(), 1u);
        return decoded.Labels.empty() ? RasterPicture{} : decoded.Labels[0];
    }

    // The pages sent to the queues, in the order the jobs came, each as drawn.
    std::vector<RasterPicture> DrawnPages() {
        std::vector<RasterPicture> pages;
        const std::vector<std::string> documents = Server.JobDocuments();
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const fs::path pdf = Dir / ("sent-" + std::to_string(i) + ".pdf");
            WriteFileBytes(pdf, documents[i]);
            pages.push_back(DrawnPage(pdf));
        }
        return pages;
    }

    TempDir Dir;
    CupsServer Server;
};

// A QR and a Code 128 on the DYMO's 99010 and 99012 labels and a QR on the QL's DK-1201 decode
// from the driver's own raster; the printed picture is the page drawn, whole and unscaled: along
// the roll a quarter turn, each line reading from the label's leading edge, and the 11354, which
// lies across the DYMO's head, as it was drawn.
TEST_F(DriverRasterTest, BarcodesDecodeFromWhatTheDriverSendsThePrinter) {
    const std::vector<PrintCase> cases = {
        {Lw450, "w79h252.2", "Dymo 99010", "qr"},  {Lw450, "w79h252.2", "Dymo 99010", "code128"},
        {Lw450, "w102h252.1", "Dymo 99012", "qr"}, {Lw450, "w102h252.1", "Dymo 99012", "code128"},
        {Lw450, "w162h90", "Dymo 11354", ""},      {Ql570, "", "Brother DK-1201", "qr"},
    };
    const struct {
        const char* Read;  // zbarimg's type for the symbol; "" for none
        int Turns;         // quarter turns clockwise of the printed picture onto the drawn page
    } expected[] = {
        {"QR-Code:", 3},
        {"CODE-128:", 3},
        {"QR-Code:", 3},
        {"CODE-128:", 3},
        {"", 0},
        // The QL's page is drawn with its lines turned, as the roll lies.
        {"QR-Code:", 0},
    };
    const std::vector<std::string> sent = PrintEach(cases);
    ASSERT_TRUE(Server.WaitForCompletedJobs("q5", 1, JobTimeout));
    const std::vector<RasterPicture> drawn = DrawnPages();
    ASSERT_EQ(drawn.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].Sheet) + " " + cases[i].Barcode);
        const RasterPicture printed = OneLabel(cases[i].Model, sent[i]);
        std::vector<std::string> read;
        if (*expected[i].Read) read.push_back(expected[i].Read + std::string(Code));
        EXPECT_EQ(Readings(printed, Dir / ("printed-" + std::to_string(i) + ".pgm")), read);
        // The drawn page's ink is all printed, in its place among the lines, the same size.
        EXPECT_EQ(TurnsOntoDrawnPage(drawn[i], printed), expected[i].Turns)
            << "printed " << printed.Width << "x" << printed.Height << " dots, drawn "
            << drawn[i].Width << "x" << drawn[i].Height;
    }
}

// The same 28 x 89 mm label by the name of the roll built in and by the DYMO product's, and the
// 29 x 90 mm one by the roll's and Brother's, come out of the driver alike, as the queue's media
// lies: the job asks for the same media, and the printed pictures agree dot for dot, the lines
// along the label's length.
TEST_F(DriverRasterTest, ALabelOfOneSizeComesOutTheSameWayByEitherName) {
    const std::vector<PrintCase> cases = {
        {Lw450, "w79h252.2", "roll-89x28", "qr"},
        {Lw450, "w79h252.2", "Dymo 99010", "qr"},
        {Ql570, "", "roll-29x90", "qr"},
        {Ql570, "", "Brother DK-1201", "qr"},
    };
    const std::vector<std::string> sent = PrintEach(cases);
    ASSERT_TRUE(Server.WaitForCompletedJobs("q3", 1, JobTimeout));
    const std::vector<RasterPicture> drawn = DrawnPages();
    ASSERT_EQ(drawn.size(), cases.size());
    std::vector<RasterPicture> printed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Sheet);
        printed.push_back(OneLabel(cases[i].Model, sent[i]));
        // The label's length runs along the feed, and its lines with it.
        const RasterPicture::Box ink = printed.back().InkBox();
        EXPECT_GT(ink.Height, 2 * ink.Width);
        EXPECT_EQ(TurnsOntoDrawnPage(drawn[i], printed.back()), cases[i].Model == Lw450 ? 3 : 0);
    }
    for (std::size_t pair = 0; pair < cases.size(); pair += 2) {
        SCOPED_TRACE(std::string(cases[pair].Sheet) + " / " + cases[pair + 1].Sheet);
        EXPECT_LT(PictureDifference(printed[pair], printed[pair + 1]), 0.05);
    }
    Server.Stop();
    const std::vector<std::string> attributes = Server.JobAttributes();
    ASSERT_EQ(attributes.size(), cases.size());
    const char* media[] = {"custom_27.86x88.9mm_27.86x88.9mm",
                           "custom_28.93x89.96mm_28.93x89.96mm"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Sheet);
        EXPECT_EQ(AttributeValue(attributes[i], "media"), media[i / 2]);
    }
}

}  // namespace
}  // namespace labeldesk::e2e
