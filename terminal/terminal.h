// The terminal backend: presents the screen model through ncursesw and supplies keys.
#pragma once

#include <memory>

#include "console/console.h"

namespace labeldesk {

// Takes over the controlling terminal. A missing or unknown terminal is reported on standard
// error and ends the program. The terminal is given back on every way out.
std::unique_ptr<TerminalPort> StartTerminal();

}  // namespace labeldesk
