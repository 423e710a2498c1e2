/*
 * Works out from the environment where labels go and how they are drawn, then builds the printer.
 * The printer's variable is split into a kind and a target, while the sheet's variables are
 * gathered in stages: the layout first, then the barcode's text, the type and the queue's own
 * settings. OpenPrinter joins the two results and gives either a printer or a sentence of refusal.
 * No state is kept here between calls.
 */
#include "printer/printer.h"

#include <cstdlib>

#include "printer/cups_printer.h"
#include "printer/sheet_printer.h"
#include "system/data_file_clash.h"

namespace labeldesk {

PrinterSetting ReadPrinterSetting(std::string_view value) {
    const std::string_view cups = CupsPrinterPrefix;
    const std::string_view pdf = PdfPrinterPrefix;
    PrinterSetting setting{PrinterKind::Device, std::string(value), std::string(value)};
    // Unless a branch below changes it, the value stays a device path, whole. "pdf:out.pdf"
    // becomes a PDF file with target "out.pdf", while a bare "pdf:" fails the size test and stays
    // a path; a bare "cups:" does match and leaves an empty target.
    if (value.starts_with(cups)) {
        setting.Kind = PrinterKind::CupsQueue;
        setting.Target = value.substr(cups.size());
    } else if (value.starts_with(pdf) && value.size() > pdf.size()) {
        setting.Kind = PrinterKind::PdfFile;
        setting.Target = value.substr(pdf.size());
    } else if (value.empty()) {
        setting.Target = DefaultPrinterFile;
    }
    return setting;
}

PrinterSetting PrinterFromEnvironment() {
    // getenv gives null for an unset variable, and a string_view must not be built from null, so
    // unset is read as empty.
    const char* value = std::getenv(PrinterVariable);
    return ReadPrinterSetting(value ? value : "");
}

namespace {

// The type settings' variables into `choice`, or its refusal in place of its settings.
void ApplyTypeFromEnvironment(SettingsChoice& choice) {
    // The views point into the environment's own storage, so they hold only while no variable is
    // changed.
    auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    const TypeChoice type =
        ParseTypeSettings(get(SheetFontVariable), get(SheetAlignVariable),
                          get(SheetBoldFirstVariable), get(SheetLanguageVariable));
    std::string refusal = type.Refusal;
    // fontconfig is labeldesk-sheet's: it says whether it has the family asked for, which is
    // never drawn as another.
    if (type.Type && !get(SheetFontVariable).empty())
        refusal = FontRefusalOf(type.Type->Font, SheetProgramPath());
    // A refusal replaces the whole choice, dropping the settings read so far. The other branch
    // relies on a type being there whenever the refusal is empty, and on the caller having checked
    // that choice holds settings.
    if (!refusal.empty())
        choice = {std::nullopt, refusal};
    else
        choice.Settings->Type = *type.Type;
}

}  // namespace

SettingsChoice SettingsFromEnvironment() {
    auto get = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    // Without a layout the other sheet variables are not even read, so a start position or font
    // set alone has no effect.
    if (get(SheetVariable).empty()) return {};
    SettingsChoice choice = ParseSettings(
        get(SheetVariable), get(SheetStartVariable), get(SheetOffsetVariable),
        get(SheetOutlineVariable), get(SheetBarcodeVariable), get(SheetPaddingVariable),
        [](std::string_view product) { return DescribeProduct(product, SheetProgramPath()); });
    if (choice.Settings) ApplyBarcodeText(choice, get(SheetBarcodeTextVariable));
    // Tested again because the step before may have put a refusal in place of the settings, and
    // this one writes into them.
    if (choice.Settings) ApplyTypeFromEnvironment(choice);
    // Checked against the queue's own options as each job goes to it.
    ApplyQueueSettings(choice, get(SheetCutVariable), get(SheetDarknessVariable));
    return choice;
}

PrinterChoice OpenPrinter(const PrinterSetting& setting, const std::optional<SheetSettings>& sheet,
                          const std::string& dataFileName) {
    // Without sheet settings the labels go out as text, which a queue or a device can take.
    if (!sheet) {
        // Text written to a file named "pdf:..." is never what was meant.
        if (setting.Kind == PrinterKind::PdfFile)
            return {nullptr, std::string(PrinterVariable) + "=" + setting.Value +
                                 " prints to a PDF file, which needs a sheet layout: set " +
                                 SheetVariable + " too"};
        if (setting.Kind == PrinterKind::CupsQueue)
            return {OpenLabelQueuePrinter(setting.Target, SheetProgramPath()), {}};
        return {OpenDevicePrinter(setting.Target), {}};
    }
    switch (setting.Kind) {
        case PrinterKind::CupsQueue:
            return {OpenSheetQueuePrinter(setting.Target, *sheet, SheetProgramPath()), {}};
        case PrinterKind::PdfFile: {
            const DataFileClash clash = ClashWithDataFile(setting.Target, dataFileName);
            if (clash.Found())
                return {nullptr, std::string(PrinterVariable) + "=" + setting.Value +
                                     " would write each PDF over " + clash.What + " \"" +
                                     clash.Name + "\": name a file of its own for the PDF"};
            return {OpenPdfFilePrinter(setting.Target, *sheet, SheetProgramPath(), dataFileName),
                    {}};
        }
        case PrinterKind::Device:
            // The other kinds have returned by now; only a device with a sheet reaches the refusal
            // below.
            break;
    }
    // An empty value means the default file was chosen, so the sentence names that file instead of
    // showing empty quotes.
    const std::string named = setting.Value.empty() ? std::string("the file ") + DefaultPrinterFile
                                                    : "\"" + setting.Value + "\"";
    return {nullptr, std::string("a label sheet (") + SheetVariable +
                         ") is printed to a PDF file, " + PrinterVariable +
                         "=pdf:PATH, or a CUPS queue, cups:NAME, not to " + named +
                         ", which takes text"};
}

}  // namespace labeldesk
