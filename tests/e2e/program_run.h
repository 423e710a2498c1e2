// Runs one of the command-line programs (labeldesk-csv, labeldesk-sheet) to its end, with no
// terminal: a standard input given as text, standard output and standard error kept.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/terminal_session.h"

namespace labeldesk::e2e {

struct ProgramRun {
    int Status = -1;  // the exit status, or 128 and the signal that ended it
    std::string Out;
    std::string Err;
};

// Runs `binary` with `args` in `cwd`, `input` on its standard input, the variables named in
// `unset` taken out of its environment and those of `env` put in; waits for it to end.
inline ProgramRun RunToEnd(const std::string& binary, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, std::string_view input = {},
                           const std::vector<std::string>& unset = {},
                           const std::map<std::string, std::string>& env = {}) {
    TempDir io;
    WriteFileBytes(io / "in", input);
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string in = (io / "in").string(), out = (io / "out").string(),
                      err = (io / "err").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        for (const std::string& name : unset) unsetenv(name.c_str());
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFileBytes(io / "out").value_or("(no output file)");
    run.Err = ReadFileBytes(io / "err").value_or("(no error file)");
    return run;
}

}  // namespace labeldesk::e2e
