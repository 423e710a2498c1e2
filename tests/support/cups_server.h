// A private CUPS server for tests: cupsd with its own configuration, spool and logs in a fresh
// directory, and a TCP listener of the test's own standing in for a network printer.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/processes.h"

namespace labeldesk::e2e {

// Stands in for a printer on the network (a socket:// device): accepts connections on a loopback
// port and keeps what each one brought, one connection being one job.
class PrinterListener {
  public:
    PrinterListener();
    ~PrinterListener();
    PrinterListener(const PrinterListener&) = delete;
    PrinterListener& operator=(const PrinterListener&) = delete;

    int Port() const { return ListenPort; }
    std::string DeviceUri() const;

    // The bytes of every connection that has been closed so far, in order.
    std::vector<std::string> Jobs() const;
    // Connections accepted so far, finished or not.
    int Connections() const;
    // Waits until `count` connections have been closed.
    ::testing::AssertionResult WaitForJobs(std::size_t count, std::chrono::milliseconds timeout);

  private:
    void Serve();

    int ListenFd = -1;
    int StopPipe[2] = {-1, -1};
    int ListenPort = 0;
    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Finished;
    int Accepted = 0;
    std::thread Worker;
};

// A driverless (IPP Everywhere) printer on the network: ippeveprinter on a loopback port of its
// own, taking PDF, keeping each job's document in its spool folder and writing the attributes of
// every request it gets to its log.
class EverywherePrinter {
  public:
    // Why none can run here, for a test's skip message; empty when one can.
    static std::string WhyItCannotRun();

    // Its spool and log go in `dir`, which must exist.
    explicit EverywherePrinter(const std::filesystem::path& dir);
    ~EverywherePrinter();
    EverywherePrinter(const EverywherePrinter&) = delete;
    EverywherePrinter& operator=(const EverywherePrinter&) = delete;

    // Starts it and waits until it takes connections.
    ::testing::AssertionResult Start();
    // Where a queue reaches it: ipp://127.0.0.1:PORT/ipp/print.
    std::string Uri() const;
    // The documents of its jobs, as it was sent them, in the order they came.
    std::vector<std::string> Documents() const;
    // Waits until it has `count` documents.
    ::testing::AssertionResult WaitForDocuments(std::size_t count,
                                                std::chrono::milliseconds timeout) const;
    std::string Log() const;

  private:
    std::filesystem::path Dir;
    int Port = 0;
    StartedProcess Process;
};

struct ToolResult {
    int Status = -1;     // exit status, or 128 and a signal's number; -1 when it could not run
    std::string Output;  // standard output and standard error together
};

class CupsServer {
  public:
    // Names the programs this fixture needs that are not installed; empty when all are there.
    static std::string MissingPrograms();
    // Why no CUPS server can run here, for a test's skip message; empty when one can.
    static std::string WhyItCannotRun();

    // Sets CUPS_SERVER for this process (and drops LPDEST and PRINTER, and points HOME and
    // CUPS_SERVERROOT at its own directory, whose lpoptions would choose the default queue
    // instead of the server). The address stays the same for the whole process, so
    // libcups, which reads it once, keeps finding each new server.
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Starts cupsd and waits until it answers.
    ::testing::AssertionResult Start();
    // Ends cupsd (SIGTERM, then SIGKILL) and waits until it is gone.
    void Stop();
    // Stops cupsd where it stands (SIGSTOP), as a server that has stopped answering, or lets it
    // go on (SIGCONT).
    void Freeze(bool frozen) const;
    // True while process `pid` holds a connection to this server open: for a test to know that
    // a program has reached the server, without waiting a guessed while.
    bool ConnectedFrom(pid_t pid) const;

    // What CUPS_SERVER holds: "127.0.0.1:PORT".
    const std::string& Address() const { return TcpAddress; }
    const std::filesystem::path& Directory() const { return Dir; }

    // Runs an admin or client tool (lpadmin, lpstat, cupsdisable...) against this server.
    ToolResult Run(const std::vector<std::string>& command) const;
    // Runs a tool that must succeed; the failure carries its output and the server's error log.
    ::testing::AssertionResult Admin(const std::vector<std::string>& command) const;
    // A raw queue, accepting and enabled, printing to `deviceUri`.
    ::testing::AssertionResult AddRawQueue(const std::string& name,
                                           const std::string& deviceUri) const;
    // A queue with a driver, accepting and enabled: `model` is one `lpinfo -m` lists, such as
    // drv:///sample.drv/generic.ppd, and the job goes through the driver's filters to `deviceUri`.
    ::testing::AssertionResult AddDriverQueue(const std::string& name, const std::string& deviceUri,
                                              const std::string& model) const;

    // The job lines of `lpstat -W which -o queue` (which: all, completed, not-completed).
    std::vector<std::string> JobLines(const std::string& queue, const std::string& which) const;
    // Waits until `queue` has `count` completed jobs and none unfinished.
    ::testing::AssertionResult WaitForCompletedJobs(const std::string& queue, std::size_t count,
                                                    std::chrono::milliseconds timeout) const;
    // The job-name of every job that reached the printer, in the order they were done.
    std::vector<std::string> PrintedJobTitles() const;

    // What the server keeps of its jobs, in its spool, by job in the order they came (complete
    // once the server has ended): the attributes of each job, as IPP bytes where names and
    // values stand as plain text, and each job's documents as they were sent.
    std::vector<std::string> JobAttributes() const;
    std::vector<std::string> JobDocuments() const;

    std::string ErrorLog() const;

  private:
    std::filesystem::path Dir;
    std::string SocketPath;
    std::string TcpAddress;
    int TcpPort = 0;
    StartedProcess Process;
};

// A fixture's private server with one raw queue, Queue, printing to Listener, on the fixture
// `Base` (the form's own, for the tests that run it); a test skips where no server can run.
template <class Base = ::testing::Test>
class CupsQueueTest : public Base {
  public:
    static constexpr const char* Queue = "labels";

  protected:
    void SetUp() override {
        Base::SetUp();
        if (std::string why = CupsServer::WhyItCannotRun(); !why.empty()) GTEST_SKIP() << why;
        Server.emplace();
        ASSERT_TRUE(Server->Start());
        ASSERT_TRUE(Server->AddRawQueue(Queue, Listener.DeviceUri()));
    }
    // A test that stopped the server and failed lets it go on, so that it can be ended.
    void TearDown() override {
        if (Server) Server->Freeze(false);
        Base::TearDown();
    }

    PrinterListener Listener;
    std::optional<CupsServer> Server;
};

}  // namespace labeldesk::e2e
