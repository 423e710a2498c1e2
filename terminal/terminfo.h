// The one reader of the terminal library's descriptions: every capability the program uses, read
// once, into the one value the rest of the terminal room works from.
#pragma once

#include <optional>
#include <string>

#include "terminal/terminal_description.h"

namespace labeldesk {

// The description of the terminal of type `type` as the terminal library finds it, for the
// terminal on descriptor `fd` (-1 for none); none where the type is not known.
std::optional<TerminalDescription> ReadTerminfo(const std::string& type, int fd = -1);

}  // namespace labeldesk
