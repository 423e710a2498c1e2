// The one fatal path, and the Ctrl-Break exit. Both restore the user's terminal first.
#pragma once

#include <cstdint>
#include <string_view>

namespace labeldesk {

// Identifies the failing step in the report's "XXXX:XXXX".
struct FailureLocation {
    std::uint16_t Segment;
    std::uint16_t Offset;
};

// Error codes of the runtime error report beyond the system's errno values.
constexpr int DiskFullCode = 101;
constexpr int InvalidNumberCode = 106;
constexpr int BreakExitStatus = 255;

// The exact report line, without its line end: "Runtime error 002 at 0001:0120."
std::string ReportLine(int code, FailureLocation where);

// Restores the terminal, writes the report line to standard output and `explanation` as one line
// on standard error ("labeldesk: " is put before it), and ends the process with `code`.
[[noreturn]] void RuntimeErrorReport(int code, FailureLocation where, std::string_view explanation);

// Ctrl-Break: restores the terminal, writes "^C" and a line break, ends with status 255.
[[noreturn]] void BreakExit();

// The runtime error code for a failed file call's errno (a full disk is 101).
int FileErrorCode(int error);

// The terminal backend registers how to give the terminal back; every way out calls it once.
using RestoreHook = void (*)();
void SetTerminalRestore(RestoreHook hook);
void RestoreTerminal();

}  // namespace labeldesk
