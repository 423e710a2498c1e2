// Runs one of the command-line programs (labeldesk-csv, labeldesk-sheet, or the form where it
// takes no terminal) to its end in an environment of the test's own: a standard input given as
// text, standard output and standard error kept.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/environment.h"

namespace labeldesk {

struct ProgramRun {
    int Status = -1;  // the exit status, or 128 and the signal that ended it; -1 when it did not
                      // run or had to be killed at the deadline
    std::string Out;
    std::string Err;
};

// What a run gave, for an assertion's message: its status, standard output and standard error.
std::string Shown(const ProgramRun& run);

// Runs `binary` with `args` in `cwd`, `input` on its standard input, in CleanEnvironment with a
// HOME of its own (in a temporary folder of the run's) and `env` put in, the locale TestLocale
// unless `env` names another (LANG, LC_ALL), and waits for it to end; a program still running at
// `timeout` is killed. It leads a session of its own, and whatever it started and left running
// is killed when it ends.
ProgramRun RunProgram(const std::string& binary, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd, std::string_view input = {},
                      const Variables& env = {},
                      std::chrono::milliseconds timeout = std::chrono::milliseconds{60000});

}  // namespace labeldesk
