/*
 * Turns a failure or a break into terminal text and an exit status. RuntimeErrorReport sends the
 * formatted line to standard output, then hands the explanation to SayOnStandardError, which
 * escapes it through QuotedForTerminal. Each stream is flushed straight after its write, so the
 * two keep their order on one terminal.
 */
#include "system/failure.h"

#include <cerrno>
#include <cstdio>

#include "console/utf8.h"

namespace labeldesk {

std::string ReportLine(int code, FailureLocation where) {
    // The longest line, with an eleven-character negative code, takes 39 characters and the
    // closing zero, so 64 is enough.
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
    // An exit status carries eight bits: 101 stays 101, while 300 would become 44.
    return failure.Code & 0xFF;
}

std::string QuotedForTerminal(std::string_view text) {
    std::string shown;
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        // Where plain char is signed, 0x9B would be negative and pass for a control byte below
        // 0x20.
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
        const Utf8Character read = DecodeUtf8(text.substr(at));
        if (read.How == Utf8Character::Read::Whole && read.Character > 0x9F) {
            shown.append(text.substr(at, read.Length));
            at += read.Length;
            continue;
        }
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        shown += escape;
        // Only one byte is passed over, so U+009B (C2 9B) gives "\xc2" and then 9B is looked at
        // afresh.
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
