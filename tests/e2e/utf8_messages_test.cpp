// A printer's message is UTF-8 from where it is made to where it is shown: the form's banner puts
// its characters on the screen as the terminal can show them, as it shows a label's, and
// labeldesk-sheet writes it to standard error as it is. A character code page 437 lacks is not
// lost on the way.
#include <gtest/gtest.h>

#include <string>

#include "e2e/program_fixture.h"
#include "support/cups_server.h"
#include "support/run_program.h"
#include "tests/expected_colours.h"

namespace labeldesk::e2e {
namespace {

// A printer device in a folder that is not there, its name in letters code page 437 lacks (€, Ł,
// ź) and has (ó).
constexpr const char* Device = "/nowhere-\u20AC/\u0141\u00F3d\u017A";

class Utf8MessagesTest : public ProgramTest {};

TEST_F(Utf8MessagesTest, APrintersMessageIsShownInTheBannerAsTheTerminalCanShowIt) {
    const struct {
        const char* Locale;
        std::string Shown;  // the banner's text as the terminal shows it
    } cases[] = {
        {"C.UTF-8",
         std::string(" Printer error: No such file or directory: ") + Device + " - press any key"},
        // Outside UTF-8 each character the locale cannot show stands alone, as in a label.
        {"C", " Printer error: No such file or directory: /nowhere-?/?od? - press any key"},
    };
    WriteFileBytes(DataFile(), LabelLines({"CODE", "KEY", "A", "B", "C", "D", "E"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale);
        TerminalSession session;
        ASSERT_TRUE(
            StartCopy(session, {},
                      {{"LABELDESK_PRINTER", Device}, {"LANG", c.Locale}, {"LC_ALL", c.Locale}}));
        ASSERT_TRUE(WaitForLabelIn(session, "CODE", "A"));
        session.Type("l");
        ASSERT_TRUE(session.WaitForScreenText("How many times would you like to print"));
        session.Type("1\r");
        ASSERT_TRUE(session.WaitForScreenText("Make Sure Printer is ON-LINE"));
        session.Type(" ");
        ASSERT_TRUE(session.WaitForScreenText(c.Shown));
        // The bar is as wide as the message's 74 characters, centred, and no wider.
        constexpr int cells = 74;
        constexpr int column = 1 + (80 - cells - 1) / 2;
        EXPECT_EQ(session.TextAt(column, 11, cells), c.Shown) << session.Dump();
        EXPECT_EQ(session.Cell(column - 1, 11).Background, expected::Blue) << session.Dump();
        EXPECT_EQ(session.Cell(column, 11).Background, expected::Cyan) << session.Dump();
        EXPECT_EQ(session.Cell(column + cells - 1, 11).Background, expected::Cyan)
            << session.Dump();
        EXPECT_NE(session.Cell(column + cells, 11).Background, expected::Cyan) << session.Dump();
        session.Type(" ");
        ASSERT_TRUE(WaitForLabelIn(session, "CODE", "A"));
        ASSERT_TRUE(QuitWithQ(session));
    }
}

TEST_F(Utf8MessagesTest, LabeldeskSheetSaysAQueuesMessageInUtf8) {
    if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
    CupsServer server;
    ASSERT_TRUE(server.Start());
    WriteFileBytes(DataFile(), LabelLines({"CODE", "KEY", "A", "B", "C", "D", "E"}));
    const std::string queue = "nosuch-\u0141\u00F3d\u017A\u20AC";
    const ProgramRun run = RunProgram(LABELDESK_SHEET_BINARY, {"--queue", queue, "QEVA.DAT"},
                                      Dir.Path(), {}, {{"CUPS_SERVER", server.Address()}});
    EXPECT_EQ(run.Status, 1) << Shown(run);
    EXPECT_EQ(run.Err, "labeldesk-sheet: cannot print label sheet \"a4-3x7\" to queue \"" + queue +
                           "\": No such print queue: " + queue + "\n");
    EXPECT_EQ(run.Out, "");
    server.Stop();
}

}  // namespace
}  // namespace labeldesk::e2e
