#include "printer/printer.h"

#include <cstdlib>
#include <string_view>

#include "printer/cups_printer.h"

namespace labeldesk {

std::unique_ptr<Printer> OpenPrinter() {
    const char* setting = std::getenv(PrinterVariable);
    std::string_view value = setting ? setting : "";
    if (value.starts_with(CupsPrinterPrefix))
        return OpenCupsPrinter(
            std::string(value.substr(std::string_view(CupsPrinterPrefix).size())));
    return OpenDevicePrinter(value.empty() ? DefaultPrinterFile : std::string(value));
}

}  // namespace labeldesk
