// What the tests of label printers' queues ask of the private CUPS server's spool and of the
// drivers this machine has.
#pragma once

#include <unistd.h>

#include <string>

#include "tests/pdf_reading.h"

namespace labeldesk::e2e {

// The value of the attribute `name` in a job's control file, as the server keeps it (the name
// after its two-byte length, then the value's), or "".
inline std::string AttributeValue(const std::string& attributes, const std::string& name) {
    const std::string key = std::string(1, '\0') + static_cast<char>(name.size()) + name;
    const std::size_t at = attributes.find(key);
    if (at == std::string::npos || at + key.size() + 2 > attributes.size()) return {};
    const std::size_t from = at + key.size();
    const std::size_t length = (static_cast<unsigned char>(attributes[from]) << 8) |
                               static_cast<unsigned char>(attributes[from + 1]);
    return attributes.substr(from + 2, length);
}

// Whether the driver program that lists `model` is installed and lists it; CUPS' own sample
// drivers (drv:///) always are.
inline bool DriverInstalled(const std::string& model) {
    if (model.starts_with("drv:///")) return true;
    const std::string program = "/usr/lib/cups/driver/" + model.substr(0, model.find(':'));
    if (::access(program.c_str(), X_OK) != 0) return false;
    return CommandOutput("'" + program + "' list 2>/dev/null").find("\"" + model + "\"") !=
           std::string::npos;
}

}  // namespace labeldesk::e2e
