// The CUPS printer against a real cupsd of the test's own, with a listener as the printer.
#include "printer/cups_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "support/cups_server.h"

namespace labeldesk::e2e {
namespace {

using std::chrono::milliseconds;

// The limit handed to each wait for jobs, on the listener as on the server: a job that never
// arrives fails its test after 20 seconds.
constexpr milliseconds JobTimeout{20000};
// The expected messages below spell this queue's name out as "labels", so a new name in the
// fixture has to be carried into them too.
constexpr const char* Queue = CupsQueueTest<>::Queue;

// Server and Listener come from the base fixture. The helpers here add the usual run of a job and
// the bytes a raw queue should deliver for it.
class CupsPrinting : public CupsQueueTest<> {
  protected:
    // Prints `lines` as one job and says how it went.
    static PrintOutcome PrintJob(TextPrinter& printer, const std::string& title,
                                 const std::vector<std::string>& lines) {
        // A job is opened, filled and ended in this order. A refused line is recorded with EXPECT
        // rather than ASSERT, so EndJob is still reached and its outcome returned, and the failure
        // shows the line's text.
        printer.BeginJob(title);
        for (const std::string& line : lines) EXPECT_TRUE(printer.PrintLine(line)) << line;
        return printer.EndJob();
    }

    // What the listener should hold for a job: each line followed by CR LF, with nothing before or
    // after. {"D", " "} gives "D\r\n \r\n", and an empty line gives a bare "\r\n".
    static std::string Printed(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        return bytes;
    }
};

TEST_F(CupsPrinting, EachJobReachesThePrinterByteForByteUnderItsTitle) {
    // Code page 437 bytes (é, a full block) and an empty line must pass as they are.
    const std::vector<std::string> first = {"A", "B", "", "caf\x82 \xDB", "E", " "};
    const std::vector<std::string> second = {"Second job", " "};
    auto printer = OpenCupsPrinter(Queue);

    // The title holds a multiplication sign, which is not ASCII, so the comparison of titles below
    // also proves that UTF-8 survives the trip to the server and back. The same printer object
    // then serves a second job.
    PrintOutcome outcome = PrintJob(*printer, "labeldesk: 1 \u00D7 label A1", first);
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    outcome = PrintJob(*printer, "labeldesk: key X, 1 label", second);
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;

    // A Done outcome is not taken as proof that the bytes have arrived: the listener is waited for
    // before its jobs are compared, and the server before its titles are.
    ASSERT_TRUE(Listener.WaitForJobs(2, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), (std::vector<std::string>{Printed(first), Printed(second)}));
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 2, JobTimeout));
    EXPECT_EQ(Server->PrintedJobTitles(), (std::vector<std::string>{"labeldesk: 1 \u00D7 label A1",
                                                                    "labeldesk: key X, 1 label"}));
}

TEST_F(CupsPrinting, AJobWithoutLinesSendsNoJob) {
    auto printer = OpenCupsPrinter(Queue);
    printer->BeginJob("labeldesk: key Z, 0 labels");
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;

    // A job printed after it is the queue's first and only one.
    ASSERT_EQ(PrintJob(*printer, "labeldesk: 1 \u00D7 label B", {"B"}).Status, PrintStatus::Done);
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 1, JobTimeout));
    // "all" covers jobs in every state, so a job made for the empty print would raise this count
    // to 2 even if it had been cancelled.
    EXPECT_EQ(Server->JobLines(Queue, "all").size(), 1u);
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{Printed({"B"})});
    // A second connection would mean that the empty print had reached the device, even without
    // bytes.
    EXPECT_EQ(Listener.Connections(), 1);
}

TEST_F(CupsPrinting, PrintsToTheDefaultQueue) {
    // The second queue needs a listener of its own: with a shared one, the bytes would not tell
    // which queue the job went through.
    PrinterListener otherPrinter;
    ASSERT_TRUE(Server->AddRawQueue("other", otherPrinter.DeviceUri()));
    // lpadmin -d makes "other" the server's default while the fixture's queue still exists, so a
    // printer that simply took the fixture's queue would be caught.
    ASSERT_TRUE(Server->Admin({"lpadmin", "-d", "other"}));

    auto printer = OpenCupsPrinter("");
    PrintOutcome outcome = PrintJob(*printer, "labeldesk: 1 \u00D7 label C", {"C"});
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;

    ASSERT_TRUE(otherPrinter.WaitForJobs(1, JobTimeout));
    EXPECT_EQ(otherPrinter.Jobs(), std::vector<std::string>{Printed({"C"})});
    ASSERT_TRUE(Server->WaitForCompletedJobs("other", 1, JobTimeout));
    EXPECT_TRUE(Server->JobLines(Queue, "all").empty());
}

TEST_F(CupsPrinting, APausedQueueHoldsTheJobUntilItIsResumed) {
    // cupsdisable stops a queue from printing but lets it go on taking jobs, unlike cupsreject.
    // That is why each line still succeeds here and the outcome is Held, not Failed.
    ASSERT_TRUE(Server->Admin({"cupsdisable", Queue}));
    auto printer = OpenCupsPrinter(Queue);
    PrintOutcome outcome = PrintJob(*printer, "labeldesk: 1 \u00D7 label D", {"D", " "});
    EXPECT_EQ(outcome.Status, PrintStatus::Held);
    EXPECT_EQ(outcome.Message, "Print queue labels is paused: the job waits in the queue");
    EXPECT_EQ(Server->JobLines(Queue, "not-completed").size(), 1u);
    EXPECT_EQ(Listener.Connections(), 0);

    // Resuming the queue is enough to release the job: the printer object is not called again, so
    // the whole document must already be with the server.
    ASSERT_TRUE(Server->Admin({"cupsenable", Queue}));
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{Printed({"D", " "})});
    EXPECT_TRUE(Server->WaitForCompletedJobs(Queue, 1, JobTimeout));
}

// Every way the queue can fail before anything is sent: the first line fails, and so does every
// line after it, and no job is left on the server.
struct FailureCase {
    // Also used as the suffix of the test's name, so it must be unique among the cases and made of
    // letters and digits, as GoogleTest requires.
    const char* Name;
    std::string QueueName;
    // Brings about the trouble before the printer is opened. Its result is asserted, so a setup
    // that fails is not mistaken for a printer that fails.
    std::function<::testing::AssertionResult(CupsServer&)> Arrange;
    // A function rather than a string, because one message contains the server's address, which is
    // known only once the test has its server.
    std::function<std::string(const CupsServer&)> Message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

class CupsFailures : public CupsPrinting, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CupsFailures, FailTheJobWithWordsThatSayWhy) {
    const FailureCase& failure = GetParam();
    ASSERT_TRUE(failure.Arrange(*Server));
    auto printer = OpenCupsPrinter(failure.QueueName);
    // The calls are made one by one here because PrintJob expects each line to be accepted.
    printer->BeginJob("labeldesk: 2 \u00D7 label E");
    EXPECT_FALSE(printer->PrintLine("E"));
    EXPECT_FALSE(printer->PrintLine(" "));
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_EQ(outcome.Message, failure.Message(*Server));
    // Keeps the messages short, counted in bytes: "Print queue labels is not accepting jobs" takes
    // 40 of the 60.
    EXPECT_LE(outcome.Message.size(), 60u);

    // The job list can only be read from a running server, which the ServerStopped case no longer
    // has. The other cases call Start on a server that was never stopped, so it must succeed there
    // as well.
    ASSERT_TRUE(Server->Start());
    EXPECT_TRUE(Server->JobLines(Queue, "all").empty());
    EXPECT_EQ(Listener.Connections(), 0);
}

::testing::AssertionResult Nothing(CupsServer&) { return ::testing::AssertionSuccess(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CupsFailures,
    ::testing::Values(
        FailureCase{"UnknownQueue", "nosuch", Nothing,
                    [](const CupsServer&) { return std::string("No such print queue: nosuch"); }},
        FailureCase{"NoDefaultQueue", "", Nothing,
                    [](const CupsServer&) { return std::string("No default print queue is set"); }},
        FailureCase{"RejectingQueue", Queue,
                    [](CupsServer& server) {
                        // A rejecting queue refuses new jobs outright, so the failure is due at
                        // the first line, where a paused queue would have accepted it.
                        return server.Admin({"cupsreject", Queue});
                    },
                    [](const CupsServer&) {
                        return std::string("Print queue labels is not accepting jobs");
                    }},
        FailureCase{
            "ServerStopped", Queue,
            [](CupsServer& server) {
                server.Stop();
                return ::testing::AssertionSuccess();
            },
            [](const CupsServer& server) { return "No print server at " + server.Address(); }}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return test.param.Name; });

TEST_F(CupsPrinting, AServerLostDuringTheJobFailsItAndIsFoundAgainWhenBack) {
    auto printer = OpenCupsPrinter(Queue);
    printer->BeginJob("labeldesk: 2 \u00D7 label F");
    // The line must be accepted while the server is still up. Otherwise the test would meet a
    // server that was absent from the start, which has a different message.
    ASSERT_TRUE(printer->PrintLine("F"));
    Server->Stop();
    // The result is left unchecked on purpose: whether this line already notices the loss is open,
    // and only EndJob is bound to report it.
    printer->PrintLine(" ");
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_EQ(outcome.Message, "Lost the print server during the job");

    ASSERT_TRUE(Server->Start());
    // The printer object that lost its server is used again, so it must be able to connect anew
    // after a failed job.
    outcome = PrintJob(*printer, "labeldesk: 1 \u00D7 label G", {"G"});
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    // Nothing of the lost job was printed, then or after the restart, and it is not left waiting.
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 2, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{Printed({"G"})});
    EXPECT_EQ(Listener.Connections(), 1);
}

// A server that stops answering once the job is under way (SIGSTOP): the job's end waits the
// printer wait (here 2 seconds) for an answer, then fails saying so, and the next job prints once
// the server goes on. (The stopped job stays held, and is cancelled: cups_stall_test.cpp.)
TEST_F(CupsPrinting, AServerThatStopsAnsweringMidJobIsNotRespondingAfterThePrinterWait) {
    using Clock = std::chrono::steady_clock;
    ::setenv("LABELDESK_PRINTER_WAIT", "2", 1);
    // The wait is in the environment only while the printer is opened, so it has to be read here
    // and kept. Reading it later would miss the 2 seconds and break the time bounds below.
    auto printer = OpenCupsPrinter(Queue);
    ::unsetenv("LABELDESK_PRINTER_WAIT");
    printer->BeginJob("labeldesk: 1 \u00D7 label L");
    ASSERT_TRUE(printer->PrintLine("L"));
    Server->Freeze(true);
    // The clock starts after the freeze, so only EndJob is measured.
    const Clock::time_point since = Clock::now();
    PrintOutcome outcome = printer->EndJob();
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - since);
    // The server goes on before anything is checked, so a failed check cannot leave it frozen.
    Server->Freeze(false);
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_EQ(outcome.Message, "print server not responding: " + Server->Address());
    // The bounds sit around the 2 second wait: under 1.5 seconds EndJob would have given up
    // without waiting, and over 8 it would have ignored the setting. The gap above leaves room for
    // a slow machine.
    EXPECT_GE(took, milliseconds{1500});
    EXPECT_LE(took, milliseconds{8000});

    outcome = PrintJob(*printer, "labeldesk: 1 \u00D7 label M", {"M"});
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 2, JobTimeout));
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    // Only the newest job is compared, which leaves the fate of job L out of this test.
    EXPECT_EQ(Listener.Jobs().back(), Printed({"M"}));
    // Calling back() on an empty vector is undefined, so the test stops here if no title is found.
    ASSERT_FALSE(Server->PrintedJobTitles().empty());
    EXPECT_EQ(Server->PrintedJobTitles().back(), "labeldesk: 1 \u00D7 label M");
}

TEST_F(CupsPrinting, AJobNeverEndedIsCancelledNotPrinted) {
    {
        // The inner scope destroys the printer while its job is still open, without EndJob.
        // Cleaning up that job is then up to the destructor.
        auto printer = OpenCupsPrinter(Queue);
        printer->BeginJob("labeldesk: 1 \u00D7 label H");
        ASSERT_TRUE(printer->PrintLine("H"));
    }
    auto printer = OpenCupsPrinter(Queue);
    ASSERT_EQ(PrintJob(*printer, "labeldesk: 1 \u00D7 label I", {"I"}).Status, PrintStatus::Done);
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    // Two jobs are awaited though one is printed: CUPS counts a cancelled job among the completed
    // ones. The titles below list just the printed job, so H is missing there.
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 2, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{Printed({"I"})});
    EXPECT_EQ(Server->PrintedJobTitles(), std::vector<std::string>{"labeldesk: 1 \u00D7 label I"});
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// Each attribute as IPP writes it: its name, the value's two-byte length, the value.
std::string IppAttribute(const std::string& name, const std::string& value) {
    // The zero character is the high byte of the length and the cast gives the low byte, so this
    // holds for values up to 255 bytes. "text/plain" has 10 characters and gets the bytes 0 and
    // 10. The zero must be a char, since a "\0" literal would append nothing.
    return name + '\0' + static_cast<char>(value.size()) + value;
}

TEST_F(CupsPrinting, AQueueWithADriverGetsTheLinesAsUtf8TextAndARawQueueTheBytes) {
    PrinterListener driverPrinter;
    ASSERT_TRUE(Server->AddDriverQueue("formatted", driverPrinter.DeviceUri(),
                                       "drv:///sample.drv/generic.ppd"));
    // é, a full block and £ are one byte each in code page 437, two or three in UTF-8.
    const std::vector<std::string> lines = {"caf\x82 \xDB", "", "\x9C 5"};

    // The formatted job is printed and completed before the raw one, which fixes the order of the
    // records checked below: index 0 is the driver queue's job, index 1 the raw queue's.
    auto formatted = OpenCupsPrinter("formatted");
    PrintOutcome outcome = PrintJob(*formatted, "labeldesk: 1 \u00D7 label J", lines);
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    ASSERT_TRUE(Server->WaitForCompletedJobs("formatted", 1, JobTimeout));
    auto raw = OpenCupsPrinter(Queue);
    outcome = PrintJob(*raw, "labeldesk: 1 \u00D7 label K", lines);
    EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 1, JobTimeout));

    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{Printed(lines)});
    // The driver made its own output of the text: PostScript, not the lines.
    ASSERT_TRUE(driverPrinter.WaitForJobs(1, JobTimeout));
    EXPECT_TRUE(driverPrinter.Jobs().at(0).starts_with("%!PS")) << driverPrinter.Jobs().at(0);

    // The records are read once both jobs are complete and the server is down, so it cannot change
    // them during the checks.
    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    const std::vector<std::string> documents = Server->JobDocuments();
    ASSERT_EQ(attributes.size(), 2u);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_NE(attributes[0].find(IppAttribute("document-format", "text/plain")), std::string::npos);
    // Each code page 437 byte has become its UTF-8 sequence, for example \x82 the two bytes of é
    // and \xDB the three of the full block. The CR LF ends and the empty line stay as they were.
    EXPECT_EQ(documents[0], "caf\u00E9 \u2588\r\n\r\n\u00A3 5\r\n");
    EXPECT_NE(attributes[1].find(IppAttribute("document-format", "application/vnd.cups-raw")),
              std::string::npos);
    EXPECT_EQ(documents[1], Printed(lines));
}

TEST_F(CupsPrinting, ADriversQueueGetsUtf8TextFromEitherEncodingAndARawQueueTheFilesBytes) {
    PrinterListener driverPrinter;
    ASSERT_TRUE(Server->AddDriverQueue("formatted", driverPrinter.DeviceUri(),
                                       "drv:///sample.drv/generic.ppd"));
    // One label as a code page 437 file holds it and as a UTF-8 file does: é, a full block, £.
    const std::string cp437[] = {"caf\x82 \xDB", "\x9C 5"};
    const std::string utf8[] = {"caf\u00e9 \u2588", "\u00a3 5"};
    // And what code page 437 lacks.
    const std::string beyond = "\u0141\u00f3d\u017a \u0391\u03b8\u03ae\u03bd\u03b1 \u5317\u4eac";
    // Prints one whole label as a job through PrintLabel, which is told the encoding of the
    // label's text, where the other tests send single lines.
    auto print = [](Printer& printer, const std::string& title, const LabelRecord& label,
                    TextEncoding encoding) {
        printer.BeginJob(title);
        EXPECT_TRUE(printer.PrintLabel(label, encoding));
        const PrintOutcome outcome = printer.EndJob();
        EXPECT_EQ(outcome.Status, PrintStatus::Done) << outcome.Message;
    };
    auto formatted = OpenCupsPrinter("formatted");
    print(*formatted, "cp437", {"A1", "K", {cp437[0], "", cp437[1], "", ""}}, TextEncoding::Cp437);
    print(*formatted, "utf-8", {"A1", "K", {utf8[0], beyond, utf8[1], "", ""}}, TextEncoding::Utf8);
    ASSERT_TRUE(Server->WaitForCompletedJobs("formatted", 2, JobTimeout));
    auto raw = OpenCupsPrinter(Queue);
    print(*raw, "raw", {"A1", "K", {utf8[0], beyond, "", "", ""}}, TextEncoding::Utf8);
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 1, JobTimeout));
    // The label's five lines and then a line holding one space, which PrintLabel adds: two lines
    // of text, three empty ones and the space. Being UTF-8 already, the text must reach the raw
    // queue unconverted.
    const std::string rawBytes = utf8[0] + "\r\n" + beyond + "\r\n\r\n\r\n\r\n \r\n";
    ASSERT_TRUE(Listener.WaitForJobs(1, JobTimeout));
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>{rawBytes});

    Server->Stop();
    const std::vector<std::string> attributes = Server->JobAttributes();
    const std::vector<std::string> documents = Server->JobDocuments();
    ASSERT_EQ(attributes.size(), 3u);
    ASSERT_EQ(documents.size(), 3u);
    for (int job : {0, 1})
        EXPECT_NE(attributes[job].find(IppAttribute("document-format", "text/plain")),
                  std::string::npos);
    // The code page 437 label must end up as the same UTF-8 text that the second job was given, so
    // the expected value is built from utf8, not from cp437.
    EXPECT_EQ(documents[0], utf8[0] + "\r\n\r\n" + utf8[1] + "\r\n\r\n\r\n \r\n");
    EXPECT_EQ(documents[1], utf8[0] + "\r\n" + beyond + "\r\n" + utf8[1] + "\r\n\r\n\r\n \r\n");
    EXPECT_EQ(documents[2], rawBytes);
}

}  // namespace
}  // namespace labeldesk::e2e
