// Runs one of the command-line programs (labeldesk-csv, labeldesk-sheet, or the form where it
// takes no terminal) to its end in an environment of the test's own: a standard input given as
// text, standard output and standard error kept; measured, where a test bounds what it costs.
#pragma once

#include <algorithm>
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

// labeldesk-sheet, run as RunProgram runs a program.
ProgramRun RunSheet(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const Variables& env = {}, std::string_view input = {});

// What a run cost beside what it gave: the most memory it held and how long it took.
struct MeasuredRun : ProgramRun {
    // The most it held, in kilobytes, as the kernel counts it for the program alone (wait4's
    // ru_maxrss). A forked process starts at the size of the test that forked it, so this is
    // never less than TestKilobytes.
    long PeakKilobytes = 0;
    // What the test held when it started the program.
    long TestKilobytes = 0;
    // From its start until it was seen to end.
    std::chrono::milliseconds Took{0};

    // The most it held beyond the test's own memory, which (a sanitizer build's above all) is
    // not the program's.
    long KilobytesBeyondTheTest() const { return std::max(0L, PeakKilobytes - TestKilobytes); }
};

// Runs `binary` as RunProgram does, but with the file `input` as its standard input, and
// measures it. A program that holds more than `mostKilobytes` beyond the test (0: no bound) is
// killed as soon as it is seen to, as one still running at `timeout` is, so that a program that
// takes memory without end cannot take the machine's; either leaves its Status -1.
MeasuredRun RunMeasured(const std::string& binary, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd,
                        const std::filesystem::path& input = "/dev/null", long mostKilobytes = 0,
                        const Variables& env = {},
                        std::chrono::milliseconds timeout = std::chrono::milliseconds{60000});

}  // namespace labeldesk
