// How long a printer that takes nothing is waited for before its print fails: a device or pipe
// that takes no data, a print server that gives no answer, labeldesk-sheet that says nothing.
// One wait for them all, LABELDESK_PRINTER_WAIT whole seconds, so that a slow printer can be
// given longer and a test need not sit through the usual ten seconds.
#pragma once

#include <string>
#include <string_view>

namespace labeldesk {

constexpr const char* PrinterWaitVariable = "LABELDESK_PRINTER_WAIT";
constexpr int DefaultPrinterWaitSeconds = 10;
constexpr int LongestPrinterWaitSeconds = 3600;

// The exit status of a run of the form refused for its printer wait: next to that of the sheet
// settings, above every system error number the data file meets.
constexpr int PrinterWaitRefusedStatus = 121;

// The wait a setting's text gives: whole seconds, 1 to LongestPrinterWaitSeconds; empty is the
// default. Gives the refusal sentence in place of a wait.
struct PrinterWaitChoice {
    int Seconds = DefaultPrinterWaitSeconds;
    std::string Refusal;
};
PrinterWaitChoice ParsePrinterWait(std::string_view text);

// The environment's setting, unset the same as empty.
PrinterWaitChoice PrinterWaitFromEnvironment();

// The wait every printer gives. A setting that is refused is refused at start, before a printer
// is opened; should one be met here all the same, the default stands.
int PrinterWaitMilliseconds();

}  // namespace labeldesk
