// Barcodes read back from a PDF as a scanner would read a print of it: the page drawn at 300 dpi
// by pdftoppm, the symbols found by a real decoder, zbarimg (zbar-tools) for Code 128 and QR,
// dmtxread (dmtx-utils) for Data Matrix.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/pdf_reading.h"

namespace labeldesk {

enum class BarcodeReader { Code128, Qr, DataMatrix };

inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The codes found in the part of page `page` (1-based) from (left, top), `width` x `height`
// points, as read, one a symbol. zbarimg's symbols of another type than `reader` are left out.
inline std::vector<std::string> ReadBarcodes(const std::filesystem::path& pdf, int page,
                                             double left, double top, double width, double height,
                                             BarcodeReader reader) {
    const double dots = 300.0 / 72.0;
    auto at = [&](const char* option, double points) {
        return std::string(" -") + option + " " + std::to_string(std::lround(points * dots));
    };
    const std::string png = pdf.string() + "-read-" + std::to_string(getpid());
    CommandOutput("pdftoppm -r 300 -png -singlefile -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + at("x", left) + at("y", top) + at("W", width) +
                  at("H", height) + " '" + pdf.string() + "' '" + png + "'");
    const std::string image = png + ".png";
    std::vector<std::string> codes;
    if (reader == BarcodeReader::DataMatrix) {
        codes = LinesOf(CommandOutput("dmtxread -n '" + image + "' 2>/dev/null"));
    } else {
        const std::string type = reader == BarcodeReader::Code128 ? "CODE-128:" : "QR-Code:";
        for (const std::string& line :
             LinesOf(CommandOutput("zbarimg -q '" + image + "' 2>/dev/null")))
            if (line.starts_with(type)) codes.push_back(line.substr(type.size()));
    }
    std::filesystem::remove(image);
    return codes;
}

// zbarimg's reading of the same part of a page, each symbol as it prints it, "TYPE:CODE"
// ("EAN-13:", "PDF417:", "CODE-39:"...), of whatever symbology zbar finds there.
inline std::vector<std::string> ZbarReadings(const std::filesystem::path& pdf, int page,
                                             double left, double top, double width, double height) {
    const double dots = 300.0 / 72.0;
    auto at = [&](const char* option, double points) {
        return std::string(" -") + option + " " + std::to_string(std::lround(points * dots));
    };
    const std::string png = pdf.string() + "-zbar-" + std::to_string(getpid());
    CommandOutput("pdftoppm -r 300 -png -singlefile -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + at("x", left) + at("y", top) + at("W", width) +
                  at("H", height) + " '" + pdf.string() + "' '" + png + "'");
    const std::string image = png + ".png";
    std::vector<std::string> read =
        LinesOf(CommandOutput("zbarimg -q '" + image + "' 2>/dev/null"));
    std::filesystem::remove(image);
    return read;
}

}  // namespace labeldesk
