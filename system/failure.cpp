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
    SayOnStandardError(failure.Explanation);
    return failure.Code & 0xFF;
}

void SayOnStandardError(std::string_view sentence) {
    std::string line = "labeldesk: ";
    for (char c : sentence) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            line += escape;
        } else {
            line += c;
        }
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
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
