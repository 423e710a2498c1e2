// How the program fails: a runtime error carried up to the shell, which gives the terminal back
// and then reports it, and the Ctrl-Break exit.
#pragma once

#include <cstdint>
#include <string>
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

// A failure that ends the program. It is thrown where the failing step is and caught once, by the
// shell, so that on the way there every file is closed and every unfinished new file removed.
struct RuntimeError {
    int Code;
    FailureLocation Where;
    std::string Explanation;  // what failed on which file, in words
};

// A break signal has come (Ctrl-Break): thrown at the next wait, caught by the shell.
struct BreakRequest {
    int Signal;  // SIGINT, SIGTERM or SIGHUP (a terminal that hung up counts as SIGHUP)
};

// The exact report line, without its line end: "Runtime error 002 at 0001:0120."
std::string ReportLine(int code, FailureLocation where);

// Writes the report line to standard output and the explanation as one line on standard error
// ("labeldesk: " is put before it); returns the exit status, the error code. The terminal must
// have been given back first.
int RuntimeErrorReport(const RuntimeError& failure);

// Writes one sentence as a line on standard error, the program's name and ": " before it, quoted
// as below.
void SayOnStandardError(std::string_view sentence, std::string_view program = "labeldesk");
// A text (a file name, a terminal type) as it may be shown on a terminal, as ls quotes names:
// control bytes as octal escapes ("\033"), C1 controls and bytes that are no UTF-8 by their
// value ("\x9b"), a backslash doubled; printable UTF-8 as it is.
std::string QuotedForTerminal(std::string_view text);

// Writes "^C" and a line break, as Ctrl-Break does; returns the exit status, 255.
int BreakReport();

// The runtime error code for a failed file call's errno (a full disk is 101).
int FileErrorCode(int error);

}  // namespace labeldesk
