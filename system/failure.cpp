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

std::string QuotedForTerminal(std::string_view text) {
    std::string shown;
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            shown += escape;
            ++at;
            continue;
        }
        if (byte == '\\') {
            shown += "\\\\";
            ++at;
            continue;
        }
        if (byte < 0x80) {
            shown += static_cast<char>(byte);
            ++at;
            continue;
        }
        // A whole UTF-8 character passes, unless it is a C1 control (U+0080 to U+009F), which
        // a terminal would act on; every other byte is shown by its value.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        bool whole = length != 0 && at + length <= text.size() && byte <= 0xF4;
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
        if (whole && length == 3) {
            const auto second = static_cast<unsigned char>(text[at + 1]);
            whole = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0);
        }
        if (whole && length == 4) {
            const auto second = static_cast<unsigned char>(text[at + 1]);
            whole = !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
        }
        if (whole && !(byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        shown += escape;
        ++at;
    }
    return shown;
}

void SayOnStandardError(std::string_view sentence, std::string_view program) {
    const std::string line = std::string(program) + ": " + QuotedForTerminal(sentence) + "\n";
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
