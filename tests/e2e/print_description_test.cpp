// What the form prints on sheets is the print it resolved and checked at start, whole: it hands
// labeldesk-sheet the layout's geometry and every setting in the label stream, starts it with none
// of the sheet variables, and labeldesk-sheet draws that alone, whatever its own environment holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/cups_server.h"
#include "support/run_program.h"
#include "tests/barcode_reading.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr milliseconds JobTimeout{30000};

// Sheet settings of every kind, none of them the form's, and a templates folder with no label
// product in it: what a stand-in sheet program adds to the real one's environment, as a wrapper
// or a login script might. Together they are a print labeldesk-sheet makes of its own, each
// changing it (EachStraySettingChangesTheSheetProgramsOwnPrint).
const Variables StrayVariables = {{"LABELDESK_SHEET", "custom:210x297:2x2:100x140:5,8:100,140"},
                                  {"LABELDESK_SHEET_START", "3"},
                                  {"LABELDESK_SHEET_OFFSET", "3,4"},
                                  {"LABELDESK_SHEET_PADDING", "9"},
                                  {"LABELDESK_SHEET_OUTLINE", "1"},
                                  {"LABELDESK_SHEET_BARCODE", "code128"},
                                  {"LABELDESK_SHEET_BARCODE_TEXT", "none"},
                                  {"LABELDESK_SHEET_FONT", "DejaVu Serif"},
                                  {"LABELDESK_SHEET_ALIGN", "right"},
                                  {"LABELDESK_SHEET_BOLD_FIRST", "1"},
                                  {"LABELDESK_SHEET_LANGUAGE", "ja"},
                                  {"LABELDESK_SHEET_CUT", "each"},
                                  {"LABELDESK_TEMPLATES_DIR", "/nonexistent"}};

// StrayVariables, and every other LABELDESK_SHEET_ variable the manual pages name, as 1: a sheet
// setting is in the stand-in's environment as soon as it is documented, and
// EachStraySettingChangesTheSheetProgramsOwnPrint asks for a value of its own where 1 is none.
Variables StrayEnvironment() {
    Variables stray = StrayVariables;
    static const std::regex named("LABELDESK_SHEET_[A-Z0-9_]*[A-Z0-9]");
    for (const char* page : {"doc/labeldesk-sheet.1", "doc/labeldesk.1"}) {
        const std::string text = ReadFileBytes(fs::path(LABELDESK_SOURCE_DIR) / page).value_or("");
        EXPECT_NE(text, "") << "cannot read " << page;
        for (std::sregex_iterator at(text.begin(), text.end(), named), end; at != end; ++at)
            stray.try_emplace(at->str(), "1");
    }
    return stray;
}

// A UTF-8 label, with Han characters that Japanese and Chinese draw otherwise, so that the language
// a setting gives them shows too.
const std::string Label = LabelLines(
    {"R1", "X", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "line-two", "line-three", "\u9AA8\u76F4", ""});

// The QR codes and Code 128 symbols a scanner finds on the first page of a PDF.
std::vector<std::string> CodesOnThePage(const fs::path& pdf) {
    const std::vector<std::pair<double, double>> sizes = PdfPageSizes(pdf);
    if (sizes.empty()) return {};
    const double width = sizes[0].first * 72 / 25.4;
    const double height = sizes[0].second * 72 / 25.4;
    std::vector<std::string> codes;
    for (BarcodeReader reader : {BarcodeReader::Qr, BarcodeReader::Code128})
        for (const std::string& code : ReadBarcodes(pdf, 1, 0, 0, width, height, reader))
            codes.push_back(code);
    return codes;
}

class PrintDescriptionTest : public ProgramTest {
  protected:
    // Starts the form in the test's folder with `env`: the one the build made, beside the real
    // labeldesk-sheet; or, with `stray`, a copy of it beside a labeldesk-sheet that runs the real
    // one with StrayEnvironment() added to its environment (but to look a label product up,
    // where a folder without products would refuse it before anything is printed).
    ::testing::AssertionResult StartForm(TerminalSession& session, bool stray,
                                         const Variables& env) {
        if (!stray) return StartCopy(session, {}, env);
        const fs::path bin = Bin / "bin";
        if (!fs::exists(bin)) {
            fs::create_directories(bin);
            fs::copy_file(LABELDESK_BINARY, bin / "labeldesk");
            std::string exports;
            for (const auto& [name, value] : StrayEnvironment())
                exports += " " + name + "='" + value + "'";
            WriteFileBytes(bin / "labeldesk-sheet",
                           "#!/bin/sh\ncase \" $* \" in\n*\" --describe \"*) ;;\n*) export" +
                               exports + " ;;\nesac\nexec '" + LABELDESK_SHEET_BINARY +
                               "' \"$@\"\n");
            fs::permissions(bin / "labeldesk-sheet", fs::perms::owner_all);
        }
        return session.Start({}, env, Dir.Path(), 25, 80, (bin / "labeldesk").string());
    }

    // Prints the label shown once, and waits until the form shows it again and waits for a key.
    static ::testing::AssertionResult PrintOnce(TerminalSession& session) {
        session.Type("l");
        if (auto asked = session.WaitForScreenText("How many times would you like to print");
            !asked)
            return asked;
        session.Type("1\r");
        if (auto ready = session.WaitForScreenText("Make Sure Printer is ON-LINE"); !ready)
            return ready;
        session.Type(" ");
        return WaitForLabelIn(session, "R1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    }

    TempDir Bin;
};

// The same PDF, byte for byte but its date, whether the sheet program's own environment holds
// sheet settings or not: the layout, start, offset, padding, outline and barcode are the form's,
// and a label product is not looked up again.
TEST_F(PrintDescriptionTest, TheFormsPdfIsTheSameWhateverTheSheetProgramsEnvironmentHolds) {
    const bool products = fs::exists("/usr/share/libglabels-3.0/templates/avery-iso-templates.xml");
    const struct {
        const char* Name;
        Variables Env;
        std::vector<std::string> Codes;  // the barcodes the print has
    } cases[] = {
        {"a4-3x7 from its second label", {{"LABELDESK_SHEET_START", "2"}}, {}},
        {"the continuous roll with Code 128",
         {{"LABELDESK_SHEET", "roll-62"}, {"LABELDESK_SHEET_BARCODE", "code128"}},
         {"R1"}},
        {"a custom sheet outlined and moved",
         {{"LABELDESK_SHEET", "custom:210x297:2x4:99x50:6,10:99,52:1x1:6,230:99,0"},
          {"LABELDESK_SHEET_OUTLINE", "1"},
          {"LABELDESK_SHEET_OFFSET", "-1.5,2.25"},
          {"LABELDESK_SHEET_PADDING", "3.5"}},
         {}},
        {"a label product", {{"LABELDESK_SHEET", "Avery L7160"}}, {}},
    };
    WriteFileBytes(DataFile(), Label);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Env.contains("LABELDESK_SHEET") && c.Env.at("LABELDESK_SHEET") == "Avery L7160" &&
            !products) {
            std::cout << "[ SKIPPED  ] " << c.Name << ": glabels-data is not installed\n";
            continue;
        }
        Variables env = c.Env;
        env.try_emplace("LABELDESK_SHEET", "a4-3x7");
        env["LABELDESK_PRINTER"] = "pdf:" + (Dir / "labels.pdf").string();
        std::optional<std::string> drawn[2];
        for (bool stray : {false, true}) {
            SCOPED_TRACE(stray ? "beside stray settings" : "as the build made it");
            TerminalSession session;
            ASSERT_TRUE(StartForm(session, stray, env));
            ASSERT_TRUE(WaitForLabelIn(session, "R1"));
            ASSERT_TRUE(PrintOnce(session));
            ASSERT_TRUE(QuitWithQ(session));
            drawn[stray] = ReadFileBytes(Dir / "labels.pdf");
            ASSERT_TRUE(drawn[stray]);
            EXPECT_NE(PdfText(Dir / "labels.pdf").find("line-three"), std::string::npos);
            EXPECT_EQ(CodesOnThePage(Dir / "labels.pdf"), c.Codes);
            fs::remove(Dir / "labels.pdf");
        }
        EXPECT_TRUE(Undated(*drawn[0]) == Undated(*drawn[1]))
            << "the stray settings changed the PDF of " << drawn[0]->size() << " bytes to one of "
            << drawn[1]->size();
    }
}

// The stray settings are settings labeldesk-sheet reads where it makes a print of its own: with
// every one of them it draws otherwise, or refuses, than with all but that one. So the form's PDF
// staying the same beside them says that the print the form hands over read none of them.
TEST_F(PrintDescriptionTest, EachStraySettingChangesTheSheetProgramsOwnPrint) {
    WriteFileBytes(DataFile(), Label);
    // How the print came out: its status, and its PDF undated or what it said.
    auto print = [&](const Variables& env) {
        const ProgramRun run = RunProgram(
            LABELDESK_SHEET_BINARY, {"-o", "own.pdf", DataFile().string()}, Dir.Path(), {}, env);
        const std::string made =
            run.Status == 0 ? Undated(ReadFileBytes(Dir / "own.pdf").value_or("")) : run.Err;
        fs::remove(Dir / "own.pdf");
        return std::to_string(run.Status) + "\n" + made;
    };
    Variables every = StrayEnvironment();
    // Looked at only where a product is named, which none of these is; and read only with
    // --queue, which the form never gives labeldesk-sheet: the form reads the cut and darkness
    // itself and sends the PDF to a queue itself, with them as the job's options.
    for (const char* unread :
         {"LABELDESK_TEMPLATES_DIR", "LABELDESK_SHEET_CUT", "LABELDESK_SHEET_DARKNESS"})
        every.erase(unread);
    const std::string all = print(every);
    EXPECT_TRUE(all.starts_with("0\n%PDF-"))
        << "the stray settings are no print of their own: " << all.substr(0, 300);
    for (const auto& [name, value] : every) {
        Variables without = every;
        without.erase(name);
        EXPECT_TRUE(print(without) != all)
            << name << "=" << value << " changes nothing of labeldesk-sheet's own print: give it "
            << "a value in StrayVariables that does";
    }
}

// A label printer's queue without a sheet layout: the form plans its default media's roll, no
// barcode, and asks for that media; the labels are drawn so, though sheet settings stand in the
// form's environment or in the sheet program's.
TEST_F(PrintDescriptionTest, ALabelPrintersQueueWithoutASheetGetsNoBarcodeTheFormDidNotPlan) {
    if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
    CupsServer server;
    ASSERT_TRUE(server.Start());
    PrinterListener printer;
    ASSERT_TRUE(server.AddDriverQueue("dymo", printer.DeviceUri(), "drv:///sample.drv/dymo.ppd"));
    // Its 36 x 89 mm media as the default: the roll-89x36 layout.
    ASSERT_TRUE(server.Admin({"lpadmin", "-p", "dymo", "-o", "PageSize=w101h252"}));
    WriteFileBytes(DataFile(), Label);
    const Variables queue{{"LABELDESK_PRINTER", "cups:dymo"}, {"CUPS_SERVER", server.Address()}};
    Variables settings = queue;
    settings.insert({{"LABELDESK_SHEET_BARCODE", "qr"},
                     {"LABELDESK_SHEET_PADDING", "9"},
                     {"LABELDESK_SHEET_OUTLINE", "1"},
                     {"LABELDESK_SHEET_START", "1"}});
    const struct {
        const char* Name;
        const Variables* Env;
        bool Stray;
    } runs[] = {
        {"the queue alone", &queue, false},
        {"sheet settings without a sheet in the form's environment", &settings, false},
        {"sheet settings in the sheet program's environment", &queue, true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.Name);
        TerminalSession session;
        ASSERT_TRUE(StartForm(session, run.Stray, *run.Env));
        ASSERT_TRUE(WaitForLabelIn(session, "R1"));
        ASSERT_TRUE(PrintOnce(session));
        ASSERT_TRUE(QuitWithQ(session));
    }
    ASSERT_TRUE(server.WaitForCompletedJobs("dymo", std::size(runs), JobTimeout));
    const std::vector<std::string> documents = server.JobDocuments();
    ASSERT_EQ(documents.size(), std::size(runs));
    for (std::size_t n = 0; n < documents.size(); ++n) {
        SCOPED_TRACE(runs[n].Name);
        ASSERT_TRUE(documents[n].starts_with("%PDF-")) << documents[n].substr(0, 40);
        WriteFileBytes(Dir / "sent.pdf", documents[n]);
        EXPECT_EQ(PdfInfo(Dir / "sent.pdf", "Page size"), "252.283 x 102.047 pts");
        EXPECT_EQ(CodesOnThePage(Dir / "sent.pdf"), std::vector<std::string>{});
        EXPECT_TRUE(Undated(documents[n]) == Undated(documents[0]))
            << "drawn otherwise than the queue alone";
    }
    server.Stop();
    const std::vector<std::string> attributes = server.JobAttributes();
    ASSERT_EQ(attributes.size(), std::size(runs));
    for (const std::string& job : attributes)
        EXPECT_NE(job.find("custom_35.63x88.9mm_35.63x88.9mm"), std::string::npos);
}

// The form's label stream, written here as the manual gives it: version 2, the settings whole.
std::string DescribedStream(const std::string& settings) {
    return "labeldesk labels 2\n" + settings +
           "2:R1\n1:X\n30:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n8:line-two\n10:line-three\n0:\n0:\n";
}

const std::string A4From2 =
    "layout custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1\npadding 2\nturned 0\n"
    "continuous 0\nstart 2\noffset 0,0\nmargins 0,0,0,0\noutline 0\nbarcode none\n";

// labeldesk-sheet --labels draws a stream that carries its settings with those alone: the same
// PDF in an environment full of sheet settings as in none, and the same as the layout by its name
// with the same settings given on the command line. Beside such a stream an option of a setting
// is bad usage, and a stream that lacks a setting, or is of a version it does not read, or whose
// settings cannot be printed on, is refused.
TEST(SheetProgramDescribedStream, DrawsTheStreamsSettingsAloneAndRefusesWhatItCannotTrust) {
    TempDir dir;
    // The PDF drawn, undated, where labeldesk-sheet drew one; "" where it did not.
    auto drawn = [&](const std::vector<std::string>& args, const std::string& input,
                     const Variables& env) -> std::string {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--labels", "-o", "out.pdf", "-"});
        const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY, all, dir.Path(), input, env);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        const std::string pdf = ReadFileBytes(dir / "out.pdf").value_or("");
        fs::remove(dir / "out.pdf");
        return Undated(pdf);
    };
    const std::string stream = DescribedStream(A4From2);
    const std::string clean = drawn({}, stream, {});
    ASSERT_TRUE(clean.starts_with("%PDF-"));
    EXPECT_TRUE(drawn({}, stream, StrayEnvironment()) == clean)
        << "the environment changed the PDF";
    // A version 1 stream, its settings on the command line: the geometry draws as the name does.
    const std::string labelsAlone = "labeldesk labels 1\n" + stream.substr(stream.find("2:R1\n"));
    EXPECT_TRUE(drawn({"--sheet", "a4-3x7", "--start", "2"}, labelsAlone, {}) == clean)
        << "the geometry drew otherwise than the layout's name";

    auto replaced = [](const std::string& line, const std::string& by) {
        std::string settings = A4From2;
        return settings.replace(settings.find(line), line.size(), by);
    };
    // The barcode the stream names is drawn, with no variable.
    const ProgramRun qr =
        RunProgram(LABELDESK_SHEET_BINARY, {"--labels", "-o", "qr.pdf", "-"}, dir.Path(),
                   DescribedStream(replaced("barcode none", "barcode qr")));
    ASSERT_EQ(qr.Status, 0) << Shown(qr);
    EXPECT_EQ(CodesOnThePage(dir / "qr.pdf"), std::vector<std::string>{"R1"});

    const struct {
        std::vector<std::string> Args;
        std::string Input;
        int Status;
        const char* Says;
    } refused[] = {
        {{"--sheet", "a4-3x7"},
         stream,
         2,
         "--sheet does not go with a label stream that carries its print's settings"},
        {{"--barcode", "qr"}, stream, 2, "--barcode does not go with"},
        {{"--margins", "1,1,1,1"}, stream, 2, "--margins does not go with"},
        {{"--queue", "dymo"}, stream, 2, "--queue does not go with"},
        {{},
         DescribedStream(replaced("barcode none\n", "")),
         1,
         "the label stream's header has no \"barcode\" line where it is due"},
        {{}, DescribedStream(replaced("padding 2\n", "")), 1, "no \"padding\" line"},
        {{},
         "labeldesk labels 4\n" + stream.substr(stream.find('\n') + 1),
         1,
         "the label stream is of version 4, which labeldesk-sheet does not read"},
        {{},
         DescribedStream(
             replaced("layout custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1", "layout a4-3x7")),
         1,
         "header line \"layout a4-3x7\" does not give its setting"},
        {{},
         DescribedStream(replaced("start 2", "start 22")),
         3,
         "start position \"22\" is not a label of the sheet: 1 to 21"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Says);
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--labels", "-"});
        const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY, args, dir.Path(), c.Input);
        EXPECT_EQ(run.Status, c.Status) << Shown(run);
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_TRUE(run.Out.empty()) << "drawn: " << run.Out.size() << " bytes";
    }
}

}  // namespace
}  // namespace labeldesk::e2e
