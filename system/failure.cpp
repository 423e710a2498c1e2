#include "system/failure.h"

#include <cerrno>
#include <cstdio>

namespace labeldesk {

std::string ReportLine(int code, FailureLocation where) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, where.Segment,
                  where.Offset);
    return line;
}

int RuntimeErrorReport(const RuntimeError& failure) {
    std::string report = ReportLine(failure.Code, failure.Where) + "\r\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    std::string detail = "labeldesk: " + failure.Explanation + "\n";
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fflush(stderr);
    return failure.Code & 0xFF;
}

int BreakReport() {
    std::fputs("^C\r\n", stdout);
    std::fflush(stdout);
    return BreakExitStatus;
}

int FileErrorCode(int error) {
    if (error == ENOSPC || error == EDQUOT) return DiskFullCode;
    return error;
}

}  // namespace labeldesk
