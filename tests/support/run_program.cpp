#include "support/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

#include "support/processes.h"
#include "support/test_folder.h"

namespace labeldesk {

std::string Shown(const ProgramRun& run) {
    // A PDF written to standard output says nothing past its start.
    constexpr std::size_t MostShown = 2000;
    const std::string out = run.Out.size() <= MostShown
                                ? run.Out
                                : run.Out.substr(0, MostShown) + "... (" +
                                      std::to_string(run.Out.size()) + " bytes in all)";
    return "status " + std::to_string(run.Status) + "\nstandard output:\n" + out +
           "\nstandard error:\n" + run.Err;
}

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Starts `binary` with `args` in `cwd` as RunProgram says, its standard input the file `input`,
// its standard output and error the files "out" and "err" of `io`, which holds its HOME too.
StartedProcess Launch(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, const std::filesystem::path& input,
                      const Variables& env, const TempDir& io) {
    std::filesystem::create_directory(io / "home");
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = EnvironmentEntries(CleanEnvironment(io / "home", env));
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string in = input.string(), out = (io / "out").string(), err = (io / "err").string(),
                      directory = cwd.string();

    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!LeadOwnSession(test)) ::_exit(127);
        const int inFd = ::open(in.c_str(), O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || ::chdir(directory.c_str()) != 0) ::_exit(127);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return StartedProcess(pid);
}

// Reaps `program`, which has ended (`ended`) or is killed now, and keeps its status and what it
// wrote in `run`.
void Finish(StartedProcess& program, bool ended, const std::string& why, const TempDir& io,
            ProgramRun& run, rusage* usage = nullptr) {
    const std::optional<int> status = program.End(usage);
    run.Out = ReadFileBytes(io / "out").value_or("(no output file)");
    run.Err = ReadFileBytes(io / "err").value_or("(no error file)");
    if (!ended)
        run.Err += "\n(" + why + ": killed)";
    else if (status)
        run.Status = ExitStatus(*status);
}

}  // namespace

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, std::string_view input,
                      const Variables& env, milliseconds timeout) {
    // Its input and outputs are files, so a program that writes much never waits on the test.
    const TempDir io;
    WriteFileBytes(io / "in", input);
    StartedProcess program = Launch(binary, args, cwd, io / "in", env, io);
    ProgramRun run;
    if (!program.Started()) {
        run.Err = "(fork failed)";
        return run;
    }
    const bool ended = program.WaitEnded(timeout);
    Finish(program, ended, "still running after " + std::to_string(timeout.count()) + " ms", io,
           run);
    return run;
}

ProgramRun RunSheet(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const Variables& env, std::string_view input) {
    return RunProgram(LABELDESK_SHEET_BINARY, args, cwd, input, env);
}

MeasuredRun RunMeasured(const std::string& binary, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd, const std::filesystem::path& input,
                        long mostKilobytes, const Variables& env, milliseconds timeout) {
    const TempDir io;
    MeasuredRun run;
    run.TestKilobytes = ResidentKilobytes(::getpid());
    const Clock::time_point started = Clock::now();
    StartedProcess program = Launch(binary, args, cwd, input, env, io);
    if (!program.Started()) {
        run.Err = "(fork failed)";
        return run;
    }
    // Looked at without reaping it, so that what it left running can still be killed by its
    // group.
    std::string why;
    bool ended = false;
    while (!(ended = program.WaitEnded(milliseconds{5}))) {
        if (Clock::now() - started > timeout) {
            why = "still running after " + std::to_string(timeout.count()) + " ms";
            break;
        }
        if (mostKilobytes > 0 &&
            ResidentKilobytes(program.Id()) > run.TestKilobytes + mostKilobytes) {
            why = "holding more than " + std::to_string(mostKilobytes) + " KiB beyond the test";
            break;
        }
    }
    run.Took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    rusage usage{};
    Finish(program, ended, why, io, run, &usage);
    run.PeakKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace labeldesk
