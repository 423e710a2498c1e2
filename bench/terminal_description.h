// A terminal's description for the benchmark, read through infocmp, so that no curses header comes
// outside the terminal room: infocmp's text made into the terminal room's own description, whose
// strings come without their padding and are filled in with its parameters by FilledIn, as the
// program fills them in.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "terminal/terminal_description.h"

namespace labeldesk::bench {

// The description of the terminal named `terminal`, read by infocmp from the system's
// descriptions only, as the program in a session finds them (its HOME holds no .terminfo);
// nothing where it cannot be read.
inline std::optional<TerminalDescription> DescriptionOf(const std::string& terminal) {
    if (terminal.empty() ||
        terminal.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789.+-_") != std::string::npos)
        return std::nullopt;
    const std::string command = "env -u TERMINFO -u TERMINFO_DIRS HOME=/nonexistent infocmp -1 " +
                                terminal + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    if (::pclose(pipe) != 0 || text.empty()) return std::nullopt;
    return DescriptionFromInfocmp(text);
}

}  // namespace labeldesk::bench
