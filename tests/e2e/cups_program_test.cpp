// The program printing to a CUPS queue of a private cupsd: the same bytes as the device printer
// gets, and every trouble with the queue shown on screen without ending the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include "e2e/program_fixture.h"
#include "support/cups_server.h"

namespace labeldesk::e2e {
namespace {

constexpr milliseconds JobTimeout{20000};
constexpr const char* Queue = CupsQueueTest<>::Queue;

// Keys a user types to print, and what they wait to see, for any session.
class Operator {
  public:
    explicit Operator(TerminalSession& session) : Session(session) {}

    ::testing::AssertionResult WaitForLabel(const std::string& code) {
        std::string field = code + std::string(15 - code.size(), '.');
        return Session.WaitFor(
            [&] {
                return Session.TextAt(30, 10, 15) == field && Session.Cell(39, 21).Text == "<" &&
                       Session.Cursor() == std::pair{40, 21};
            },
            "the label " + code + " shown and the command loop waiting");
    }

    // L, the copy count, and a key at the printer-ready prompt.
    ::testing::AssertionResult PrintLabel(int copies) {
        Session.Type("l");
        if (auto asked = Session.WaitForScreenText("How many times would you like"); !asked)
            return asked;
        Session.Type(std::to_string(copies));
        Session.Press(Key::Enter);
        return ReleasePrinterPrompt();
    }

    // K, the sort key, and a key at the printer-ready prompt.
    ::testing::AssertionResult PrintByKey(const std::string& key) {
        Session.Type("k");
        if (auto asked = Session.WaitForScreenText("Enter the key Code"); !asked) return asked;
        Session.Type(key);
        Session.Press(Key::Enter);
        return ReleasePrinterPrompt();
    }

    ::testing::AssertionResult Quit() { return QuitWithQ(Session); }

  private:
    ::testing::AssertionResult ReleasePrinterPrompt() {
        if (auto ready = Session.WaitForScreenText("Make Sure Printer is ON-LINE"); !ready)
            return ready;
        Session.Type(" ");
        return ::testing::AssertionSuccess();
    }

    TerminalSession& Session;
};

class CupsProgramTest : public CupsQueueTest<ProgramTest> {
  protected:
    std::map<std::string, std::string> CupsPrinter(const std::string& setting) const {
        return {{"LABELDESK_PRINTER", setting}, {"CUPS_SERVER", Server->Address()}};
    }
};

const std::string Labels = LabelLines({"S1", "X", "one", "", "", "", "1"}) +
                           LabelLines({"S2", "Y", "two", "", "", "", "2"}) +
                           LabelLines({"S3", "X", "three", "caf\x82", "", "", "3"});

// L twice on S3, K for a key no label has, K for X (S1 and S3).
struct PrintCommand {
    std::function<::testing::AssertionResult(Operator&)> Run;
    const char* LabelAfter;
};
const std::vector<PrintCommand> Commands = {
    {[](Operator& user) { return user.PrintLabel(2); }, "S3"},
    {[](Operator& user) { return user.PrintByKey("Z"); }, "S3"},
    {[](Operator& user) { return user.PrintByKey("X"); }, "S3"},
};

TEST_F(CupsProgramTest, AQueueGetsWhatTheDeviceGetsOneJobPerCommand) {
    // What the device printer writes for each command.
    std::vector<std::string> deviceOutput;
    WriteFileBytes(DataFile(), Labels);
    {
        TerminalSession device;
        ASSERT_TRUE(device.Start({}, {{"LABELDESK_PRINTER", PrinterFile().string()}}, Dir.Path()));
        Operator user(device);
        ASSERT_TRUE(user.WaitForLabel("S3"));
        std::size_t written = 0;
        for (const PrintCommand& command : Commands) {
            ASSERT_TRUE(command.Run(user));
            ASSERT_TRUE(user.WaitForLabel(command.LabelAfter));
            std::string bytes = ReadFileBytes(PrinterFile()).value_or("");
            deviceOutput.push_back(bytes.substr(written));
            written = bytes.size();
        }
        ASSERT_TRUE(user.Quit());
    }
    ASSERT_EQ(deviceOutput.size(), 3u);
    ASSERT_EQ(deviceOutput[1], "") << "a key no label has printed something";

    WriteFileBytes(DataFile(), Labels);
    ASSERT_TRUE(Start({}, CupsPrinter(std::string("cups:") + Queue)));
    Operator user(Session);
    ASSERT_TRUE(user.WaitForLabel("S3"));
    std::vector<std::string> expectedJobs;
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        ASSERT_TRUE(Commands[i].Run(user));
        ASSERT_TRUE(user.WaitForLabel(Commands[i].LabelAfter));
        if (deviceOutput[i].empty()) continue;
        expectedJobs.push_back(deviceOutput[i]);
        ASSERT_TRUE(Listener.WaitForJobs(expectedJobs.size(), JobTimeout)) << Session.Dump();
    }
    EXPECT_EQ(Listener.Jobs(), expectedJobs);
    // The command that printed nothing left no job behind.
    ASSERT_TRUE(Server->WaitForCompletedJobs(Queue, 2, JobTimeout));
    std::vector<std::string> titles = Server->PrintedJobTitles();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "labeldesk: 2 \u00D7 label S3");
    EXPECT_EQ(titles[1], "labeldesk: key X, 2 labels");
    EXPECT_FALSE(Session.ScreenContains("Printer error")) << Session.Dump();
    ASSERT_TRUE(user.Quit());
}

// A queue in trouble at the first L: the banner says so, a key goes back to the label, and once
// the trouble is mended the next L prints.
using ServerStep = std::function<::testing::AssertionResult(CupsServer&, const PrinterListener&)>;
struct TroubleCase {
    const char* Name;
    std::string Setting;
    ServerStep Cause;
    ServerStep Mend;
    std::function<std::string(const CupsServer&)> Message;
    bool Failure;             // shown as a printer error, not as a notice
    std::size_t JobsPrinted;  // by the end: a held job prints once its queue goes on
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TroubleCase& c, std::ostream* out) { *out << c.Name; }

class CupsTroubleTest : public CupsProgramTest,
                        public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(CupsTroubleTest, IsShownAndTheProgramGoesOn) {
    const TroubleCase& trouble = GetParam();
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    // Whether the table was written back shows in the Ctrl-Z and what follows it being gone.
    WriteFileBytes(DataFile(), label + "\032tail");
    ASSERT_TRUE(trouble.Cause(*Server, Listener));
    ASSERT_TRUE(Start({}, CupsPrinter(trouble.Setting)));
    Operator user(Session);
    ASSERT_TRUE(user.WaitForLabel("CODE"));

    ASSERT_TRUE(user.PrintLabel(1));
    const std::string message = trouble.Message(*Server);
    ASSERT_TRUE(Session.WaitForScreenText((trouble.Failure ? "Printer error: " : "") + message));
    EXPECT_EQ(Session.ScreenContains("Printer error"), trouble.Failure) << Session.Dump();
    Session.Type(" ");
    ASSERT_TRUE(user.WaitForLabel("CODE"));
    ASSERT_TRUE(Session.Running());

    ASSERT_TRUE(trouble.Mend(*Server, Listener));
    ASSERT_TRUE(user.PrintLabel(1));
    ASSERT_TRUE(user.WaitForLabel("CODE"));
    ASSERT_TRUE(Listener.WaitForJobs(trouble.JobsPrinted, JobTimeout)) << Session.Dump();
    EXPECT_EQ(Listener.Jobs(),
              std::vector<std::string>(trouble.JobsPrinted, "A\r\nB\r\n\r\nD\r\nE\r\n \r\n"));

    ASSERT_TRUE(user.Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
}

// A break while a print waits on a server that has stopped answering ends the program at once,
// as a break always does, the labels saved: the break comes through the CUPS module's code on its
// way out.
TEST_F(CupsProgramTest, ABreakWhileAJobWaitsOnAStoppedServerEndsWithTheLabelsSaved) {
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    WriteFileBytes(DataFile(), label);
    ASSERT_TRUE(Start({}, CupsPrinter(std::string("cups:") + Queue)));
    Operator user(Session);
    ASSERT_TRUE(user.WaitForLabel("CODE"));
    Server->Freeze(true);
    ASSERT_TRUE(user.PrintLabel(9999));
    ASSERT_TRUE(Session.WaitFor([&] { return Server->ConnectedFrom(Session.ProcessId()); },
                                "the program to reach the stopped server"));
    Session.SendSignal(SIGTERM);
    EXPECT_EQ(Session.WaitExit(std::chrono::milliseconds(5000)), 255) << Session.Dump();
    Server->Freeze(false);
    EXPECT_TRUE(Session.TerminalGivenBack());
    // No label was changed: the file holds them all, and no file beside it is needed.
    EXPECT_EQ(ReadFileBytes(DataFile()), label);
    EXPECT_FALSE(ReadFileBytes(Dir / "QEVA.DAT.save"));
    EXPECT_NE(Session.ErrorOutput().find("no label was changed"), std::string::npos)
        << Session.ErrorOutput();
}

// A server stopped before it answers the print's first request is a printer that takes nothing:
// Escape cancels the print, and without it the print fails by itself once the server has said
// nothing for the printer wait (here 2 seconds). Either way a key takes the user back to the label,
// nothing on screen calls the failure a success, and once the server goes on the next print reaches
// the printer.
TEST_F(CupsProgramTest, AServerThatDoesNotAnswerIsAPrinterThatTakesNothing) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* Name;
        bool PressEscape;
        const char* Reason;
        // From Escape, or from the key that lets the print go.
        milliseconds Earliest;
        milliseconds Latest;
    };
    const Case cases[] = {
        {"Escape", true, "printing cancelled", milliseconds{0}, milliseconds{3000}},
        {"no answer", false, "print server not responding", milliseconds{1500}, milliseconds{8000}},
    };
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    std::size_t printed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileBytes(DataFile(), label);
        TerminalSession session;
        std::map<std::string, std::string> environment = CupsPrinter(std::string("cups:") + Queue);
        environment["LABELDESK_PRINTER_WAIT"] = "2";
        ASSERT_TRUE(session.Start({}, environment, Dir.Path()));
        Operator user(session);
        ASSERT_TRUE(user.WaitForLabel("CODE"));
        Server->Freeze(true);
        ASSERT_TRUE(user.PrintLabel(1));
        Clock::time_point since = Clock::now();
        ASSERT_TRUE(session.WaitFor([&] { return Server->ConnectedFrom(session.ProcessId()); },
                                    "the program to reach the stopped server"));
        if (c.PressEscape) {
            session.Press(Key::Escape);
            since = Clock::now();
        }
        ASSERT_TRUE(session.WaitForScreenText(std::string("Printer error: ") + c.Reason,
                                              c.Latest + milliseconds{1000}));
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - since);
        EXPECT_GE(took, c.Earliest);
        EXPECT_LE(took, c.Latest);
        session.Type(" ");
        ASSERT_TRUE(user.WaitForLabel("CODE"));

        Server->Freeze(false);
        ASSERT_TRUE(user.PrintLabel(1));
        ASSERT_TRUE(user.WaitForLabel("CODE"));
        ASSERT_TRUE(Listener.WaitForJobs(++printed, JobTimeout)) << session.Dump();
        EXPECT_EQ(session.Output().find("Success"), std::string::npos) << session.Dump();
        ASSERT_TRUE(user.Quit());
        EXPECT_EQ(ReadFileBytes(DataFile()), label);
    }
    // The job of the print that met no answer never reached the printer.
    EXPECT_EQ(Listener.Jobs(), std::vector<std::string>(printed, "A\r\nB\r\n\r\nD\r\nE\r\n \r\n"));
}

// Each attribute of a job as IPP keeps it: the name, the value's two-byte length, the value.
std::string IppInteger(const std::string& name, int value) {
    std::string bytes = name + '\0' + '\4';
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// "cups:" prints where lp would: each row adds a place that names the default queue to those of
// the rows above it, and the newest one wins; an instance's options go with its job, and so do
// those of a queue named with an instance. Every queue prints to the one listener.
TEST_F(CupsProgramTest, TheDefaultQueueIsTheOneLpWouldChoose) {
    const std::filesystem::path home = Dir / "home";
    const std::filesystem::path serverRoot = Dir / "etc";
    std::filesystem::create_directories(home / ".cups");
    std::filesystem::create_directories(serverRoot);
    const std::filesystem::path userOptions = home / ".cups/lpoptions";
    const std::filesystem::path systemOptions = serverRoot / "lpoptions";
    for (const char* queue : {"server", "system", "mine", "printer", "lpdest", "named"})
        ASSERT_TRUE(Server->AddRawQueue(queue, Listener.DeviceUri()));
    std::map<std::string, std::string> env = CupsPrinter("cups:");
    env["HOME"] = home.string();
    env["CUPS_SERVERROOT"] = serverRoot.string();

    struct Case {
        const char* Name;
        std::function<::testing::AssertionResult()> Add;
        const char* Queue;    // where the job goes; none where the print fails
        const char* Message;  // the failure, where it fails
        int Copies;
    };
    auto write = [](std::filesystem::path path, std::string text) {
        return [path, text] {
            WriteFileBytes(path, text);
            return ::testing::AssertionSuccess();
        };
    };
    auto set = [&env](std::string name, std::string value) {
        return [&env, name, value] {
            env[name] = value;
            return ::testing::AssertionSuccess();
        };
    };
    const Case cases[] = {
        {"nothing names a queue", [] { return ::testing::AssertionSuccess(); }, nullptr,
         "No default print queue is set", 1},
        {"the server's default",
         [&] {
             return Server->Admin({"lpadmin", "-d", "server"});
         },
         "server", nullptr, 1},
        {"the system's lpoptions names a queue that is gone",
         write(systemOptions, "Default gone\n"), nullptr,
         "No such print queue in /etc/cups/lpoptions", 1},
        {"the system's lpoptions", write(systemOptions, "Default system\n"), "system", nullptr, 1},
        {"the user's lpoptions, an instance",
         write(userOptions, "Dest mine/two copies=2\nDefault mine/two\n"), "mine", nullptr, 2},
        {"PRINTER", set("PRINTER", "printer"), "printer", nullptr, 1},
        {"LPDEST names a queue that is gone", set("LPDEST", "gone"), nullptr,
         "No such print queue: gone", 1},
        {"LPDEST", set("LPDEST", "lpdest"), "lpdest", nullptr, 1},
        {"a queue named with an instance",
         [&] {
             env["LABELDESK_PRINTER"] = "cups:named/three";
             return write(userOptions, "Dest named/three copies=3\nDefault mine/two\n")();
         },
         "named", nullptr, 3},
    };
    const std::string label = LabelLines({"CODE", "KEY", "A", "B", "", "D", "E"});
    std::vector<const Case*> printed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Add());
        WriteFileBytes(DataFile(), label);
        TerminalSession session;
        ASSERT_TRUE(session.Start({}, env, Dir.Path()));
        Operator user(session);
        ASSERT_TRUE(user.WaitForLabel("CODE"));
        ASSERT_TRUE(user.PrintLabel(1));
        if (c.Queue) {
            ASSERT_TRUE(Server->WaitForCompletedJobs(c.Queue, 1, JobTimeout)) << session.Dump();
            printed.push_back(&c);
        } else {
            ASSERT_TRUE(session.WaitForScreenText(std::string("Printer error: ") + c.Message));
            session.Type(" ");
        }
        ASSERT_TRUE(user.WaitForLabel("CODE"));
        ASSERT_TRUE(user.Quit());
    }
    EXPECT_TRUE(Server->JobLines(Queue, "all").empty());

    Server->Stop();
    const std::vector<std::string> jobs = Server->JobAttributes();
    ASSERT_EQ(jobs.size(), printed.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(printed[i]->Name);
        EXPECT_NE(jobs[i].find(IppInteger("copies", printed[i]->Copies)), std::string::npos);
    }
}

::testing::AssertionResult Fine(CupsServer&, const PrinterListener&) {
    return ::testing::AssertionSuccess();
}

ServerStep Tool(const std::string& program) {
    return [program](CupsServer& server, const PrinterListener&) {
        return server.Admin({program, Queue});
    };
}

std::function<std::string(const CupsServer&)> Says(const std::string& message) {
    return [message](const CupsServer&) { return message; };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CupsTroubleTest,
    ::testing::Values(
        TroubleCase{"UnknownQueue", "cups:later", Fine,
                    [](CupsServer& server, const PrinterListener& printer) {
                        return server.AddRawQueue("later", printer.DeviceUri());
                    },
                    Says("No such print queue: later"), true, 1},
        TroubleCase{"RejectingQueue", std::string("cups:") + Queue, Tool("cupsreject"),
                    Tool("cupsaccept"), Says("Print queue labels is not accepting jobs"), true, 1},
        TroubleCase{"PausedQueue", std::string("cups:") + Queue, Tool("cupsdisable"),
                    Tool("cupsenable"),
                    Says("Print queue labels is paused: the job waits in the queue"), false, 2},
        TroubleCase{
            "ServerStopped", std::string("cups:") + Queue,
            [](CupsServer& server, const PrinterListener&) {
                server.Stop();
                return ::testing::AssertionSuccess();
            },
            [](CupsServer& server, const PrinterListener&) { return server.Start(); },
            [](const CupsServer& server) { return "No print server at " + server.Address(); }, true,
            1}),
    [](const ::testing::TestParamInfo<TroubleCase>& test) { return test.param.Name; });

}  // namespace
}  // namespace labeldesk::e2e
