#include "system/failure.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace labeldesk {

namespace {
RestoreHook TerminalRestoreHook = nullptr;
}

void SetTerminalRestore(RestoreHook hook) { TerminalRestoreHook = hook; }

void RestoreTerminal() {
    RestoreHook hook = TerminalRestoreHook;
    TerminalRestoreHook = nullptr;
    if (hook) hook();
}

std::string ReportLine(int code, FailureLocation where) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, where.Segment,
                  where.Offset);
    return line;
}

void RuntimeErrorReport(int code, FailureLocation where, std::string_view explanation) {
    RestoreTerminal();
    std::string report = ReportLine(code, where) + "\r\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    std::string detail = "labeldesk: " + std::string(explanation) + "\n";
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fflush(stderr);
    std::_Exit(code & 0xFF);
}

void BreakExit() {
    RestoreTerminal();
    std::fputs("^C\r\n", stdout);
    std::fflush(stdout);
    std::_Exit(BreakExitStatus);
}

int FileErrorCode(int error) {
    if (error == ENOSPC || error == EDQUOT) return DiskFullCode;
    return error;
}

}  // namespace labeldesk
