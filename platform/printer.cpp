/*
 * Opens the device the environment names, or else the default one.
 */
#include <cstdlib>

#include "platform/printer.h"

namespace labeldesk {

std::unique_ptr<Printer> OpenPrinter() {
    const char* setting = std::getenv(PrinterVariable);
    // A variable set but empty counts as unset.
    std::string path = setting && *setting ? setting : DefaultPrinterFile;
    return OpenDevicePrinter(path);
}

}  // namespace labeldesk
