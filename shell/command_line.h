// What the command line asks for: a run on a data file, or the usage or version text alone.
#pragma once

#include <string>
#include <string_view>

namespace labeldesk {

enum class CommandLineAction { Run, ShowHelp, ShowVersion };

struct CommandLine {
    CommandLineAction Action = CommandLineAction::Run;
    // The data file a run uses; set for a run only.
    std::string DataFileName;
    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// --help, -h and --version are the only options, and the first of them decides. Every other
// argument names the data file, so the last one wins; after "--" every argument is a name, even
// one that looks like an option. A name that starts with '-' is still a name, so files the
// program was started on before it had options open as they did.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The short usage --help prints.
std::string_view HelpText();
// "labeldesk" and the version it was built as.
std::string VersionText();

}  // namespace labeldesk
