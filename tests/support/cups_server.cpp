#include "support/cups_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/environment.h"
#include "support/run_program.h"
#include "support/test_folder.h"

namespace labeldesk::e2e {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds StartTimeout{20000};
constexpr milliseconds StopTimeout{10000};
constexpr milliseconds PollInterval{50};

// cupsd and the admin tools live in sbin, which a CI PATH may lack.
std::string FindProgram(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/usr/bin:/sbin:/bin";
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        if (dir.empty()) continue;
        std::string path = dir + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// What a file holds; nothing where it cannot be read, as the /proc file of a process that has
// just ended.
std::string ReadWhole(const std::filesystem::path& path) {
    return ReadFileBytes(path).value_or("");
}

void WriteWhole(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool CanConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A port nothing listens on now. It is picked once per process: libcups reads CUPS_SERVER only
// once, so every server this process starts must be found at the same address.
int ProcessPort() {
    static const int port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot pick a free port: " << std::strerror(errno);
        }
        ::close(fd);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string CupsdConf(const std::string& socketPath, int port) {
    return "Listen " + socketPath + "\n" + "Listen 127.0.0.1:" + std::to_string(port) + "\n" +
           "LogLevel debug\n"
           // The documents of finished jobs stay in the spool, for a test to see what was sent.
           "PreserveJobFiles Yes\n"
           "PageLogFormat %j %P %C %{job-name}\n"
           "Browsing No\n"
           "WebInterface No\n"
           "DefaultAuthType None\n"
           // Anyone on this private server may do anything, admin operations included, so the
           // tests need no credentials.
           "<Location />\n"
           "  Order allow,deny\n"
           "  Allow all\n"
           "</Location>\n"
           "<Policy default>\n"
           "  <Limit All>\n"
           "    Order deny,allow\n"
           "  </Limit>\n"
           "</Policy>\n";
}

std::string CupsFilesConf(const std::filesystem::path& dir) {
    auto line = [&](const char* directive, const char* sub) {
        return std::string(directive) + " " + (dir / sub).string() + "\n";
    };
    // User and Group stay cupsd's defaults (lp): set explicitly while running as root, cupsd
    // refuses them.
    return line("ServerRoot", "etc") + line("RequestRoot", "spool") + line("TempDir", "spool/tmp") +
           line("CacheDir", "cache") + line("StateDir", "state") +
           line("ErrorLog", "log/error_log") + line("AccessLog", "log/access_log") +
           line("PageLog", "log/page_log") + line("Printcap", "printcap");
}

// Starts a server program in a session of its own, with no input and its output in `log`; a test
// that dies takes it with it. Its process id, or -1.
pid_t StartServer(const std::vector<std::string>& args, const Variables& env,
                  const std::filesystem::path& log) {
    std::vector<std::string> argStrings = args;
    std::vector<std::string> envStrings = EnvironmentEntries(env);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    const std::string logPath = log.string();
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its output must go to a file: a server holding the test's pipes open keeps a CI step
        // waiting after the tests are done. Asked to end, it ends what it started itself.
        if (!LeadOwnSession(test, SIGTERM)) ::_exit(127);
        const int devNull = ::open("/dev/null", O_RDONLY);
        const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(devNull, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Asks the process to end, and ends it for good, with whatever it started, if it has not within
// StopTimeout; reaps it.
void EndProcess(StartedProcess& process) {
    process.Signal(SIGTERM);
    process.WaitEnded(StopTimeout);
    process.End();
}

}  // namespace

PrinterListener::PrinterListener() {
    ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(ListenFd, 4) != 0 ||
        ::getsockname(ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(StopPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "printer listener: " << std::strerror(errno);
        return;
    }
    ListenPort = ntohs(address.sin_port);
    Worker = std::thread([this] { Serve(); });
}

PrinterListener::~PrinterListener() {
    if (StopPipe[1] >= 0) {
        char stop = 1;
        (void)!::write(StopPipe[1], &stop, 1);
    }
    if (Worker.joinable()) Worker.join();
    for (int fd : {ListenFd, StopPipe[0], StopPipe[1]})
        if (fd >= 0) ::close(fd);
}

std::string PrinterListener::DeviceUri() const {
    return "socket://127.0.0.1:" + std::to_string(ListenPort);
}

void PrinterListener::Serve() {
    // One connection at a time is enough: a queue sends its jobs one after the other.
    for (;;) {
        pollfd waits[2] = {{StopPipe[0], POLLIN, 0}, {ListenFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[0].revents) return;
        int connection = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        {
            std::lock_guard guard(Lock);
            ++Accepted;
        }
        Changed.notify_all();
        std::string bytes;
        bool stopping = false;
        for (;;) {
            pollfd reads[2] = {{StopPipe[0], POLLIN, 0}, {connection, POLLIN, 0}};
            if (::poll(reads, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (reads[0].revents) {
                stopping = true;
                break;
            }
            char buffer[4096];
            ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        // Closing tells the backend, which waits for the printer to hang up, that all is printed.
        ::close(connection);
        {
            std::lock_guard guard(Lock);
            Finished.push_back(std::move(bytes));
        }
        Changed.notify_all();
        if (stopping) return;
    }
}

std::vector<std::string> PrinterListener::Jobs() const {
    std::lock_guard guard(Lock);
    return Finished;
}

int PrinterListener::Connections() const {
    std::lock_guard guard(Lock);
    return Accepted;
}

::testing::AssertionResult PrinterListener::WaitForJobs(std::size_t count, milliseconds timeout) {
    std::unique_lock guard(Lock);
    if (Changed.wait_for(guard, timeout, [&] { return Finished.size() >= count; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the printer on port " << ListenPort << " received " << Finished.size()
           << " jobs, not " << count << " (" << Accepted << " connections)";
}

std::string CupsServer::MissingPrograms() {
    std::string missing;
    for (const char* name :
         {"cupsd", "lpadmin", "lpstat", "cupsaccept", "cupsreject", "cupsenable", "cupsdisable"}) {
        if (FindProgram(name).empty()) missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (::access("/usr/lib/cups/backend/socket", X_OK) != 0)
        missing += std::string(missing.empty() ? "" : ", ") + "the socket backend";
    return missing;
}

std::string CupsServer::WhyItCannotRun() {
    std::string missing = MissingPrograms();
    if (missing.empty()) return {};
    return "no CUPS server can run here (missing: " + missing +
           "); scripts/install-deps.sh --tests installs the cups packages";
}

CupsServer::CupsServer() {
    // Backends run as lp, so every directory down to the spool must be open to it.
    char pattern[] = "/tmp/labeldesk-cups.XXXXXX";
    if (!::mkdtemp(pattern)) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    Dir = pattern;
    ::chmod(pattern, 0755);
    for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log"})
        std::filesystem::create_directories(Dir / sub);
    SocketPath = (Dir / "cups.sock").string();
    TcpPort = ProcessPort();
    TcpAddress = "127.0.0.1:" + std::to_string(TcpPort);
    ::setenv("CUPS_SERVER", TcpAddress.c_str(), 1);
    // No lpoptions of the user's or the system's may choose another default queue.
    ::setenv("HOME", Dir.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", (Dir / "etc").c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
}

CupsServer::~CupsServer() {
    Stop();
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
}

::testing::AssertionResult CupsServer::Start() {
    if (Process.Started()) return ::testing::AssertionSuccess();
    const std::filesystem::path conf = Dir / "etc/cupsd.conf";
    const std::filesystem::path filesConf = Dir / "etc/cups-files.conf";
    WriteWhole(conf, CupsdConf(SocketPath, TcpPort));
    WriteWhole(filesConf, CupsFilesConf(Dir));
    std::filesystem::remove(SocketPath);

    const std::filesystem::path out = Dir / "log/cupsd.out";
    const pid_t pid =
        StartServer({FindProgram("cupsd"), "-f", "-c", conf.string(), "-s", filesConf.string()},
                    CleanEnvironment(Dir, {{"CUPS_SERVERROOT", (Dir / "etc").string()}}), out);
    if (pid < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    Process = StartedProcess(pid);

    const auto deadline = Clock::now() + StartTimeout;
    for (;;) {
        if (Process.WaitEnded(milliseconds{0})) {
            const int status = Process.End().value_or(-1);
            return ::testing::AssertionFailure()
                   << "cupsd ended at start-up (status " << status << ")\n"
                   << ReadWhole(out) << "\nerror_log:\n"
                   << ErrorLog();
        }
        if (CanConnect(TcpPort) && std::filesystem::exists(SocketPath) &&
            Run({"lpstat", "-r"}).Status == 0)
            return ::testing::AssertionSuccess();
        if (Clock::now() > deadline) {
            Stop();
            return ::testing::AssertionFailure()
                   << "cupsd did not answer on " << TcpAddress << "\nerror_log:\n"
                   << ErrorLog();
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

void CupsServer::Freeze(bool frozen) const { Process.Signal(frozen ? SIGSTOP : SIGCONT); }

bool CupsServer::ConnectedFrom(pid_t pid) const {
    // The process's sockets by inode, then its network namespace's TCP table, whose lines
    // give the remote address as hex IP:PORT, the state (01 for established) and the inode.
    std::set<std::string> sockets;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // The process may end at any step: what is gone reads as nothing.
    for (std::filesystem::directory_iterator entry(fds, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code unread;
        const std::string target = std::filesystem::read_symlink(entry->path(), unread).string();
        if (!unread && target.starts_with("socket:["))
            sockets.insert(target.substr(8, target.size() - 9));
    }
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", TcpPort);
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::istringstream lines(ReadWhole("/proc/" + std::to_string(pid) + table));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            if (remote.ends_with(port) && state == "01" && sockets.contains(inode)) return true;
        }
    }
    return false;
}

void CupsServer::Stop() {
    Freeze(false);
    if (Process.Started()) EndProcess(Process);
}

ToolResult CupsServer::Run(const std::vector<std::string>& command) const {
    ToolResult result;
    std::vector<std::string> args = command;
    args[0] = FindProgram(command[0]);
    if (args[0].empty()) {
        result.Output = command[0] + ": not installed";
        return result;
    }
    // The tools speak to the server over its local socket, as an administrator on the machine
    // would; the program under test uses the TCP address.
    const ProgramRun run = RunProgram(args[0], {args.begin() + 1, args.end()}, Dir, {},
                                      {{"HOME", Dir.string()},
                                       {"CUPS_SERVER", SocketPath},
                                       {"CUPS_SERVERROOT", (Dir / "etc").string()},
                                       {"LANG", "C"},
                                       {"LC_ALL", "C"}});
    result.Status = run.Status;
    result.Output = run.Out + run.Err;
    return result;
}

::testing::AssertionResult CupsServer::Admin(const std::vector<std::string>& command) const {
    ToolResult result = Run(command);
    if (result.Status == 0) return ::testing::AssertionSuccess();
    std::string line;
    for (const std::string& word : command) line += word + " ";
    return ::testing::AssertionFailure()
           << line << "failed with status " << result.Status << ":\n"
           << result.Output << "\nerror_log (end):\n"
           << ErrorLog().substr(ErrorLog().size() > 4000 ? ErrorLog().size() - 4000 : 0);
}

::testing::AssertionResult CupsServer::AddRawQueue(const std::string& name,
                                                   const std::string& deviceUri) const {
    // -E after -p: accepting and enabled. No -m: a raw queue, the bytes pass unchanged.
    return Admin({"lpadmin", "-p", name, "-E", "-v", deviceUri});
}

::testing::AssertionResult CupsServer::AddDriverQueue(const std::string& name,
                                                      const std::string& deviceUri,
                                                      const std::string& model) const {
    return Admin({"lpadmin", "-p", name, "-E", "-v", deviceUri, "-m", model});
}

namespace {

// The spool's files whose names start with `prefix` (c: a job's attributes, d: its documents),
// in the order of their names, which is the jobs' order.
std::vector<std::string> SpoolFiles(const std::filesystem::path& spool, char prefix) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix))
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> files;
    for (const auto& path : paths) files.push_back(ReadWhole(path));
    return files;
}

}  // namespace

std::vector<std::string> CupsServer::JobAttributes() const {
    return SpoolFiles(Dir / "spool", 'c');
}

std::vector<std::string> CupsServer::JobDocuments() const { return SpoolFiles(Dir / "spool", 'd'); }

std::vector<std::string> CupsServer::JobLines(const std::string& queue,
                                              const std::string& which) const {
    ToolResult result = Run({"lpstat", "-W", which, "-o", queue});
    std::vector<std::string> lines;
    std::stringstream text(result.Output);
    std::string line;
    while (std::getline(text, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

::testing::AssertionResult CupsServer::WaitForCompletedJobs(const std::string& queue,
                                                            std::size_t count,
                                                            milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::vector<std::string> done = JobLines(queue, "completed");
        std::vector<std::string> open = JobLines(queue, "not-completed");
        if (done.size() == count && open.empty()) return ::testing::AssertionSuccess();
        if (Clock::now() > deadline) {
            auto failure = ::testing::AssertionFailure();
            failure << "queue " << queue << " has " << done.size() << " completed jobs, not "
                    << count << ", and " << open.size() << " unfinished:\n";
            for (const std::string& line : JobLines(queue, "all")) failure << "  " << line << "\n";
            return failure;
        }
        std::this_thread::sleep_for(PollInterval);
    }
}

std::vector<std::string> CupsServer::PrintedJobTitles() const {
    // "ID total PAGES NAME": the line each finished job leaves, after its per-page lines.
    std::vector<std::pair<int, std::string>> jobs;
    std::stringstream log(ReadWhole(Dir / "log/page_log"));
    std::string line;
    while (std::getline(log, line)) {
        std::stringstream fields(line);
        int id = 0;
        std::string page, pages;
        if (!(fields >> id >> page >> pages) || page != "total") continue;
        std::string title;
        std::getline(fields >> std::ws, title);
        jobs.emplace_back(id, title);
    }
    std::sort(jobs.begin(), jobs.end());
    std::vector<std::string> titles;
    for (auto& job : jobs) titles.push_back(job.second);
    return titles;
}

std::string CupsServer::ErrorLog() const { return ReadWhole(Dir / "log/error_log"); }

namespace {

// A loopback port nothing listens on now.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

std::string EverywherePrinter::WhyItCannotRun() {
    if (FindProgram("ippeveprinter").empty())
        return "ippeveprinter is not installed; scripts/install-deps.sh --tests installs "
               "cups-ipp-utils";
    if (::access("/usr/lib/cups/backend/ipp", X_OK) != 0)
        return "the CUPS ipp backend is not installed";
    return {};
}

EverywherePrinter::EverywherePrinter(const std::filesystem::path& dir) : Dir(dir) {
    std::filesystem::create_directories(Dir / "spool");
}

EverywherePrinter::~EverywherePrinter() {
    if (Process.Started()) EndProcess(Process);
}

::testing::AssertionResult EverywherePrinter::Start() {
    Port = FreePort();
    // Documents of PDF and PWG raster, as a driverless printer that takes PDF says it takes; the
    // log has each request's attributes (-vvv).
    std::vector<std::string> args = {FindProgram("ippeveprinter"),
                                     "-p",
                                     std::to_string(Port),
                                     "-d",
                                     (Dir / "spool").string(),
                                     "-f",
                                     "application/pdf,image/pwg-raster",
                                     "-vvv",
                                     "Labels"};
    const pid_t pid = StartServer(args, CleanEnvironment(Dir, {{"LD_PRELOAD", LABELDESK_NO_DNSSD}}),
                                  Dir / "ippeveprinter.log");
    if (pid < 0) return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    Process = StartedProcess(pid);
    const auto deadline = Clock::now() + StartTimeout;
    for (;;) {
        if (Process.WaitEnded(milliseconds{0})) {
            const int status = Process.End().value_or(-1);
            return ::testing::AssertionFailure()
                   << "ippeveprinter ended at start-up (status " << status << "):\n"
                   << Log();
        }
        if (CanConnect(Port)) return ::testing::AssertionSuccess();
        if (Clock::now() > deadline)
            return ::testing::AssertionFailure()
                   << "ippeveprinter did not answer on port " << Port << ":\n"
                   << Log();
        std::this_thread::sleep_for(PollInterval);
    }
}

std::string EverywherePrinter::Uri() const {
    return "ipp://127.0.0.1:" + std::to_string(Port) + "/ipp/print";
}

std::vector<std::string> EverywherePrinter::Documents() const {
    // Each job's document is named by the job's number: "1-TITLE.pdf".
    std::vector<std::pair<int, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Dir / "spool", error))
        if (entry.is_regular_file())
            found.emplace_back(std::atoi(entry.path().filename().c_str()), entry.path());
    std::sort(found.begin(), found.end());
    std::vector<std::string> documents;
    for (const auto& [id, path] : found) documents.push_back(ReadWhole(path));
    return documents;
}

::testing::AssertionResult EverywherePrinter::WaitForDocuments(std::size_t count,
                                                               milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // A document is written as it comes: a PDF is whole once its end is there.
        const std::vector<std::string> documents = Documents();
        if (documents.size() >= count &&
            std::all_of(documents.begin(), documents.end(),
                        [](const std::string& d) { return d.find("%%EOF") != std::string::npos; }))
            return ::testing::AssertionSuccess();
        if (Clock::now() > deadline)
            return ::testing::AssertionFailure() << "ippeveprinter has " << documents.size()
                                                 << " documents, not " << count << ":\n"
                                                 << Log();
        std::this_thread::sleep_for(PollInterval);
    }
}

std::string EverywherePrinter::Log() const { return ReadWhole(Dir / "ippeveprinter.log"); }

}  // namespace labeldesk::e2e
