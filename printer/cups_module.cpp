// Loads the CUPS queue's module when a CUPS queue is configured, so that a program printing to a
// device never loads libcups and the libraries it brings.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "console/cp437.h"
#include "printer/cups_printer.h"
#include "system/files.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// Stands in for the queue when its module cannot be loaded: a job that prints nothing is done,
// one that prints fails with the reason.
class UnloadedCupsPrinter final : public Printer {
  public:
    explicit UnloadedCupsPrinter(std::string reason) : Reason(std::move(reason)) {}
    void BeginJob(std::string_view) override { Printed = false; }
    bool PrintLine(std::string_view) override {
        EndIfBreakRequested();
        Printed = true;
        return false;
    }
    PrintOutcome EndJob() override {
        if (!Printed) return {};
        Printed = false;
        return {PrintStatus::Failed, Reason};
    }

  private:
    std::string Reason;
    bool Printed = false;
};

std::string ToCodePage(std::string_view utf8) { return Utf8ToCp437(utf8); }

// Beside the program (as the build leaves them), or where an installed program's is (lib/labeldesk
// beside its bin/), else where the build made it.
std::string ModulePath() {
    std::error_code error;
    const std::filesystem::path folder = ProgramFolder();
    if (!folder.empty()) {
        for (const std::filesystem::path& place :
             {folder / CupsModuleName, folder / LABELDESK_CUPS_MODULE_FROM_PROGRAM / CupsModuleName})
            if (std::filesystem::exists(place, error)) return place.lexically_normal().string();
    }
    return LABELDESK_CUPS_MODULE;
}

}  // namespace

std::unique_ptr<Printer> OpenCupsPrinterFrom(const std::string& modulePath,
                                             const std::string& queueName) {
    // Loaded once and kept for the program's life: its printers live as long.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto factory = module
                       ? reinterpret_cast<CupsPrinterFactory>(dlsym(module, CupsPrinterFactoryName))
                       : nullptr;
    if (factory == nullptr) {
        const char* why = dlerror();
        return std::make_unique<UnloadedCupsPrinter>(
            Utf8ToCp437("CUPS printing cannot be loaded: " + std::string(why ? why : modulePath)));
    }
    static const CupsModuleHost host{BreakRequested, EndIfBreakRequested, ToCodePage};
    return std::unique_ptr<Printer>(factory(queueName, host));
}

std::unique_ptr<Printer> OpenCupsPrinter(const std::string& queueName) {
    return OpenCupsPrinterFrom(ModulePath(), queueName);
}

}  // namespace labeldesk
