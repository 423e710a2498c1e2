/*
 * Turns the wait setting's text into seconds or a refusal sentence, reading the environment afresh
 * at each call.
 */
#include "printer/printer_wait.h"

#include <charconv>
#include <cstdlib>

namespace labeldesk {

PrinterWaitChoice ParsePrinterWait(std::string_view text) {
    if (text.empty()) return {};
    int seconds = 0;
    const char* end = text.data() + text.size();
    // All of it a number: "10s" or "1.5" does not pass as 10 or 1.
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // "0", "3601" and a number too large for int all end here; the default seconds go along with
    // the sentence.
    if (error != std::errc() || stop != end || seconds < 1 || seconds > LongestPrinterWaitSeconds)
        return {DefaultPrinterWaitSeconds, std::string(PrinterWaitVariable) + " \"" +
                                               std::string(text) +
                                               "\" is not a number of seconds from 1 to " +
                                               std::to_string(LongestPrinterWaitSeconds)};
    return {seconds, {}};
}

PrinterWaitChoice PrinterWaitFromEnvironment() {
    const char* value = std::getenv(PrinterWaitVariable);
    // An unset variable gives null, from which no string_view may be built.
    return ParsePrinterWait(value ? value : "");
}

// At most 3600 * 1000 = 3,600,000, which fits an int.
int PrinterWaitMilliseconds() { return PrinterWaitFromEnvironment().Seconds * 1000; }

}  // namespace labeldesk
