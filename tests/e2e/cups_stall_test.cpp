// A print server that stops (cupsd stopped with SIGSTOP) while a job's document is on its way:
// the print fails once the server has taken nothing for the printer wait, counted from the stall
// and not from each write, or at once at Escape; the job it leaves is cancelled on the server when
// the server goes on, and never printed, however much of its document the server had.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "e2e/program_fixture.h"
#include "printer/cups_printer.h"
#include "support/cups_server.h"

namespace labeldesk::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds JobTimeout{20000};

// Stops the server and lets it go on again when it goes, however the test ends.
class ServerStall {
  public:
    explicit ServerStall(const CupsServer& server) : Server(server) {
        Server.Freeze(true);
        Since = Clock::now();
    }
    ~ServerStall() { Server.Freeze(false); }
    ServerStall(const ServerStall&) = delete;
    ServerStall& operator=(const ServerStall&) = delete;

    milliseconds Lasted() const {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - Since);
    }

  private:
    const CupsServer& Server;
    Clock::time_point Since;
};

// The job-state a job's control file keeps: the name, the value's two-byte length, the value.
std::string JobState(int state) {
    std::string bytes = std::string("job-state") + '\0' + '\4';
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((state >> shift) & 0xFF);
    return bytes;
}
constexpr int Cancelled = 7;

class CupsStallTest : public CupsQueueTest<ProgramTest> {
  protected:
    // Waits until the server has begun to take a job's document: its spool holds the bytes of
    // the request as they come, in a file named by eight hex digits, until the request is whole.
    ::testing::AssertionResult WaitIntoTheDocument() const {
        const auto deadline = Clock::now() + JobTimeout;
        for (;;) {
            std::error_code error;
            for (const auto& entry :
                 std::filesystem::directory_iterator(Server->Directory() / "spool", error)) {
                const std::string name = entry.path().filename().string();
                if (name.size() == 8 &&
                    name.find_first_not_of("0123456789abcdef") == std::string::npos &&
                    entry.file_size(error) > 0)
                    return ::testing::AssertionSuccess();
            }
            if (Clock::now() > deadline)
                return ::testing::AssertionFailure() << "no job's document reached the server";
            std::this_thread::sleep_for(std::chrono::microseconds{200});
        }
    }

    // Once the server has gone on: the job is done with, cancelled, and nothing of it reached the
    // printer. The server is ended to read what it kept of the job.
    void ExpectTheJobCancelledNotPrinted() {
        ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 1, JobTimeout)) << Server->ErrorLog();
        EXPECT_EQ(Listener.Connections(), 0);
        Server->Stop();
        const std::vector<std::string> jobs = Server->JobAttributes();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_NE(jobs[0].find(JobState(Cancelled)), std::string::npos);
        EXPECT_TRUE(Server->PrintedJobTitles().empty());
        EXPECT_TRUE(Listener.Jobs().empty());
    }
};

// The form prints 32,767 copies of a label (557,039 bytes) to a server reached over TCP, where
// the loopback's buffers take all of it once the server has stopped, so that the wait is the one
// for the answer to the document, or over the server's local socket, where a write waits in the
// middle of the document.
struct StallCase {
    const char* Name;
    bool LocalSocket;
    bool PressEscape;
    const char* Reason;
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.Name; }

class CupsStallPrintTest : public CupsStallTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(CupsStallPrintTest, FailsInTimeAndTheJobIsCancelledNotPrinted) {
    const StallCase& stall = GetParam();
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    WriteFileBytes(DataFile(), label);
    const std::string server =
        stall.LocalSocket ? (Server->Directory() / "cups.sock").string() : Server->Address();
    ASSERT_TRUE(
        Start({}, {{"LABELDESK_PRINTER", std::string("cups:") + Queue}, {"CUPS_SERVER", server}}));
    ASSERT_TRUE(WaitForLabel("CODE"));
    Session.Type("l");
    ASSERT_TRUE(Session.WaitForScreenText("How many times would you like"));
    TypeLine("32767");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");

    ASSERT_TRUE(WaitIntoTheDocument());
    std::optional<ServerStall> stopped(std::in_place, *Server);
    std::optional<Clock::time_point> escape;
    if (stall.PressEscape) {
        std::this_thread::sleep_for(milliseconds{1000});
        Session.Press(Key::Escape);
        escape = Clock::now();
    }
    ASSERT_TRUE(Session.WaitForScreenText(std::string("Printer error: ") + stall.Reason,
                                          milliseconds{20000}))
        << Session.Dump();
    const milliseconds sinceStall = stopped->Lasted();
    if (escape) {
        // At once: a look at the keyboard, a lone Escape told from a key's sequence.
        EXPECT_LE(std::chrono::duration_cast<milliseconds>(Clock::now() - *escape),
                  milliseconds{2000});
    } else {
        // The printer wait of 10 seconds, once, from the stall: not one for each piece of the
        // document that could not go.
        EXPECT_GE(sinceStall, milliseconds{9500});
        EXPECT_LE(sinceStall, milliseconds{12500});
    }
    // The server has the job held: the failure does not say it may print.
    EXPECT_FALSE(Session.ScreenContains("may print")) << Session.Dump();
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabel("CODE"));

    // The cancel the program left reaches the server as it goes on, the program idle meanwhile.
    stopped.reset();
    ExpectTheJobCancelledNotPrinted();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CupsStallPrintTest,
    ::testing::Values(StallCase{"TcpNoAnswer", false, false, "print server not responding"},
                      StallCase{"TcpEscape", false, true, "printing cancelled"},
                      StallCase{"LocalSocketNoAnswer", true, false, "print server not responding"},
                      StallCase{"LocalSocketEscape", true, true, "printing cancelled"}),
    [](const ::testing::TestParamInfo<StallCase>& test) { return test.param.Name; });

// A whole document, such as the PDF of a sheet sent by labeldesk-sheet --queue or by the form,
// goes in pieces of its own: a server stopped on the way fails it after the printer wait (here 2
// seconds) from the stall, as a document of which nothing can print, and the job is cancelled.
TEST_F(CupsStallTest, ADocumentStoppedOnTheWayFailsAfterTheWaitAndIsCancelled) {
    ::setenv("LABELDESK_PRINTER_WAIT", "2", 1);
    std::unique_ptr<CupsQueue> printer = OpenCupsPrinter(Queue);
    ::unsetenv("LABELDESK_PRINTER_WAIT");
    // More than the loopback's buffers hold.
    const std::string document(64 << 20, 'x');
    PrintOutcome outcome;
    std::thread send([&] {
        outcome = printer->SendDocument("labeldesk-sheet: QEVA.DAT", document,
                                        "application/vnd.cups-raw", {});
    });
    ::testing::AssertionResult reached = WaitIntoTheDocument();
    std::optional<ServerStall> stopped;
    if (reached) stopped.emplace(*Server);
    send.join();
    ASSERT_TRUE(reached);
    const milliseconds sinceStall = stopped->Lasted();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_EQ(outcome.Message, "print server not responding: " + Server->Address());
    EXPECT_TRUE(outcome.NothingTaken);
    EXPECT_GE(sinceStall, milliseconds{1500});
    EXPECT_LE(sinceStall, milliseconds{4500});

    stopped.reset();
    ExpectTheJobCancelledNotPrinted();
}

}  // namespace
}  // namespace labeldesk::e2e
