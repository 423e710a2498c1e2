#include "support/run_program.h"

#include <fcntl.h>
#include <unistd.h>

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

ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, std::string_view input,
                      const Variables& env, std::chrono::milliseconds timeout) {
    // Its input and outputs are files, so a program that writes much never waits on the test.
    const TempDir io;
    WriteFileBytes(io / "in", input);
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
    const std::string in = (io / "in").string(), out = (io / "out").string(),
                      err = (io / "err").string(), directory = cwd.string();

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
    ProgramRun run;
    if (pid < 0) {
        run.Err = "(fork failed)";
        return run;
    }
    StartedProcess program(pid);
    const bool ended = program.WaitEnded(timeout);
    const std::optional<int> status = program.End();
    run.Out = ReadFileBytes(io / "out").value_or("(no output file)");
    run.Err = ReadFileBytes(io / "err").value_or("(no error file)");
    if (!ended)
        run.Err += "\n(still running after " + std::to_string(timeout.count()) + " ms: killed)";
    else if (status)
        run.Status = ExitStatus(*status);
    return run;
}

}  // namespace labeldesk
