// Printing through the real keyboard: the copies question, the printer-ready prompt, what reaches
// the printer file, and a printer that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "e2e/program_fixture.h"
#include "tests/expected_colours.h"

namespace labeldesk::e2e {
namespace {

class PrintingTest : public ProgramTest {
  protected:
    ::testing::AssertionResult WaitForCopiesQuestion() {
        return Session.WaitFor(
            [&] {
                return Session.TextAt(16, 11, 49) ==
                           "How many times would you like to print this label" &&
                       Session.TextAt(39, 15, 5) == "     " &&
                       Session.Cursor() == std::pair{39, 15};
            },
            "the copies question with an empty entry");
    }
    ::testing::AssertionResult WaitForPrinterReady() {
        return Session.WaitFor(
            [&] {
                return Session.TextAt(18, 11, 46) ==
                           "Make Sure Printer is ON-LINE and Press any Key" &&
                       Session.Cursor() == std::pair{40, 15};
            },
            "the printer-ready prompt");
    }
};

TEST_F(PrintingTest, PrintsCurrentLabelCopiesAfterPrompt) {
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    WriteFileBytes(DataFile(), label);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("CODE", "A"));

    Session.Type("l");
    ASSERT_TRUE(WaitForCopiesQuestion());
    Session.Type("3");
    ASSERT_TRUE(Session.WaitForText(39, 15, "3"));
    EXPECT_EQ(Session.Cell(39, 15), (CellView{"3", expected::Black, expected::Blue}))
        << Session.Dump();
    Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForPrinterReady());
    EXPECT_EQ(ReadFileBytes(PrinterFile()).value_or(""), "") << "printed before the key";

    // The prompt takes both halves of Page Down: its extended code Q never reaches the loop.
    Session.Press(Key::PageDown);
    ASSERT_TRUE(WaitForLabel("CODE", "A"));
    std::string copies;
    for (int copy = 0; copy < 3; ++copy) copies += "A\r\nB\r\n\r\nD\r\nE\r\n \r\n";
    EXPECT_EQ(ReadFileBytes(PrinterFile()), copies);

    // A count that is no number asks again; a count of 0 still waits for the printer and prints
    // nothing.
    Session.Type("L");
    ASSERT_TRUE(WaitForCopiesQuestion());
    Session.Type("abc");
    ASSERT_TRUE(Session.WaitForText(39, 15, "abc"));
    Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForCopiesQuestion());
    EXPECT_TRUE(Session.Running());
    TypeLine("0");
    ASSERT_TRUE(WaitForPrinterReady());
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("CODE", "A"));
    EXPECT_EQ(ReadFileBytes(PrinterFile()), copies);

    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
}

TEST_F(PrintingTest, PrintByKeyPrintsMatchingLabelsAndLeavesLastCurrent) {
    WriteFileBytes(DataFile(), LabelLines({"S1", "X", "one", "", "", "", "1"}) +
                                   LabelLines({"S2", "Y", "two", "", "", "", "2"}) +
                                   LabelLines({"S3", "X", "three", "", "", "", "3"}) +
                                   LabelLines({"S4", "x", "four", "", "", "", "4"}));
    // No printer named: the file LPT1.PRN in the working directory stands for it.
    ASSERT_TRUE(Start({}, {{"LABELDESK_PRINTER", ""}}));
    ASSERT_TRUE(WaitForLabel("S4"));
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("S3"));
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("S2"));

    // Left arrow's extended code is K.
    Session.Press(Key::Left);
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(17, 10, 48) ==
                       " Enter the key Code that You Would Like to Print" &&
                   Session.TextAt(36, 13, 12) == ":          :" &&
                   Session.Cursor() == std::pair{37, 13};
        },
        "the sort key question"));
    TypeLine("X");
    ASSERT_TRUE(WaitForPrinterReady());
    Session.Type("k");
    ASSERT_TRUE(WaitForLabel("S4", "four"));
    EXPECT_EQ(ReadFileBytes(Dir / "LPT1.PRN"),
              "one\r\n\r\n\r\n\r\n1\r\n \r\n"
              "three\r\n\r\n\r\n\r\n3\r\n \r\n");
    EXPECT_FALSE(std::filesystem::exists(PrinterFile()));
    ASSERT_TRUE(Quit());
}

TEST_F(PrintingTest, FailingPrinterIsReportedOnScreen) {
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "C", "D", "E"});
    // Whether the table was written back shows in the Ctrl-Z and what follows it being gone.
    WriteFileBytes(DataFile(), label + "\032tail");
    ASSERT_TRUE(Start({}, {{"LABELDESK_PRINTER", "/nonexistent-dir/x"}}));
    ASSERT_TRUE(WaitForLabel("CODE", "A"));

    Session.Type("l");
    ASSERT_TRUE(WaitForCopiesQuestion());
    TypeLine("1");
    ASSERT_TRUE(WaitForPrinterReady());
    Session.Type(" ");
    ASSERT_TRUE(Session.WaitForScreenText("Printer error"));
    Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForLabel("CODE", "A"));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
}

TEST_F(PrintingTest, ASignalEndsTheProgramWhileAPrinterTakesNothing) {
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "C", "D", "E"});
    WriteFileBytes(DataFile(), label + "\032tail");
    // A printer that has stopped taking data: a pipe whose reader reads nothing.
    const std::filesystem::path pipe = Dir / "stuck-printer";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(Start({}, {{"LABELDESK_PRINTER", pipe.string()}}));
    ASSERT_TRUE(WaitForLabel("CODE", "A"));

    Session.Type("l");
    ASSERT_TRUE(WaitForCopiesQuestion());
    TypeLine("32000");  // far more than the pipe holds
    ASSERT_TRUE(WaitForPrinterReady());
    Session.Type(" ");
    // The program writes until the pipe is full, then waits on it.
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            int queued = 0;
            return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096 && Session.Running();
        },
        "the printer pipe to fill"));
    Session.SendSignal(SIGTERM);
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()), label + "\032tail") << "nothing is saved";
    ::close(reader);
}

// A printer that stops taking data: a pipe whose reader reads nothing. The print ends as a
// printer failure, by itself once the printer's wait has passed without progress or at once on
// Escape, and the user is back at the label with nothing lost. The wait is shortened to 2 s; the
// failure must come well before the usual 10 s, and not before the pipe has had most of its 2 s.
TEST_F(PrintingTest, APrinterThatTakesNothingIsAFailureNotAHang) {
    struct Case {
        const char* Name;
        bool PressEscape;
        std::map<std::string, std::string> Env;
        const char* Reason;
        milliseconds Earliest;  // from when the pipe is seen full
        milliseconds Latest;
    };
    const Case cases[] = {
        {"Escape", true, {{"ESCDELAY", "100"}}, "printing cancelled", {}, milliseconds{3000}},
        {"no progress",
         false,
         {{"LABELDESK_PRINTER_WAIT", "2"}},
         "printer not responding",
         milliseconds{1000},
         milliseconds{8000}},
    };
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "C", "D", "E"});
    for (const Case& c : cases) {
        WriteFileBytes(DataFile(), label);
        const std::filesystem::path pipe = Dir / (std::string("printer-") + c.Name);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        TerminalSession session;
        std::map<std::string, std::string> env = c.Env;
        env["LABELDESK_PRINTER"] = pipe.string();
        ASSERT_TRUE(session.Start({}, env, Dir.Path()));
        ASSERT_TRUE(session.WaitForText(30, 10, "CODE...........")) << c.Name;
        session.Type("l");
        ASSERT_TRUE(session.WaitForScreenText("How many times")) << c.Name;
        session.Type("10000\r");
        ASSERT_TRUE(session.WaitForScreenText("Make Sure Printer is ON-LINE")) << c.Name;
        session.Type(" ");
        ASSERT_TRUE(session.WaitFor(
            [&] {
                int queued = 0;
                return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096;
            },
            "the printer pipe to fill"))
            << c.Name;
        const Clock::time_point full = Clock::now();
        if (c.PressEscape) session.Press(Key::Escape);
        EXPECT_TRUE(session.WaitForScreenText(std::string("Printer error: ") + c.Reason, c.Latest))
            << c.Name;
        EXPECT_GE(Clock::now() - full, c.Earliest) << c.Name;
        session.Type(" ");
        EXPECT_TRUE(session.WaitForText(30, 10, "CODE...........")) << c.Name << session.Dump();
        EXPECT_TRUE(QuitWithQ(session)) << c.Name;
        EXPECT_EQ(ReadFileBytes(DataFile()), label) << c.Name;
        ::close(reader);
    }
}

// A printer wait that is no number of seconds is said before the terminal is taken, as the
// sheet settings are, with a status of its own; with a sheet set too, the wait is said.
TEST_F(PrintingTest, RefusesAPrinterWaitThatIsNoNumberOfSecondsBeforeTakingTheTerminal) {
    const struct {
        std::map<std::string, std::string> Env;
        const char* Says;
    } cases[] = {
        {{{"LABELDESK_PRINTER_WAIT", "0"}}, "LABELDESK_PRINTER_WAIT \"0\" is not a number"},
        {{{"LABELDESK_PRINTER_WAIT", "10s"}}, "\"10s\" is not a number of seconds from 1 to 3600"},
        {{{"LABELDESK_PRINTER_WAIT", "3601"}, {"LABELDESK_SHEET", "a4-3x9"}}, "\"3601\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says);
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, c.Env));
        EXPECT_EQ(session.WaitExit(), 121) << session.Dump();
        EXPECT_NE(session.ErrorOutput().find(c.Says), std::string::npos) << session.ErrorOutput();
        EXPECT_EQ(session.Output(), "");
        EXPECT_FALSE(std::filesystem::exists(DataFile()));
    }
}

}  // namespace
}  // namespace labeldesk::e2e
