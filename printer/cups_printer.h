// Printing to a CUPS queue: each print command becomes one raw job whose bytes reach the printer
// unchanged, as they would from the device.
#pragma once

#include <memory>
#include <string>

#include "printer/printer.h"

namespace labeldesk {

// LABELDESK_PRINTER names a CUPS queue with this prefix: "cups:labels", or "cups:" for the default.
constexpr const char* CupsPrinterPrefix = "cups:";

// The queue `queueName` on the server libcups finds by its usual rules (CUPS_SERVER, client.conf,
// the local socket); an empty name is the default queue, chosen as lp would choose it. Nothing is
// asked of the server until a job's first line, so a server that is down now may be up by then.
std::unique_ptr<Printer> OpenCupsPrinter(const std::string& queueName);

}  // namespace labeldesk
