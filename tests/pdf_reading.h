// A PDF read back as poppler-utils read it: its text and its pages' count and size, for the unit
// and the end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace labeldesk {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The text, each page ended by a form feed.
inline std::string PdfText(const std::filesystem::path& pdf) {
    return CommandOutput("pdftotext '" + pdf.string() + "' - 2>&1");
}

// pdfinfo's value for `field` ("Pages", "Page size"), or "" where it has none.
inline std::string PdfInfo(const std::filesystem::path& pdf, const std::string& field) {
    const std::string info = CommandOutput("pdfinfo '" + pdf.string() + "' 2>&1");
    const std::size_t at = info.find(field + ":");
    if (at == std::string::npos) return {};
    std::size_t start = info.find_first_not_of(' ', at + field.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

inline int PdfPages(const std::filesystem::path& pdf) {
    const std::string pages = PdfInfo(pdf, "Pages");
    return pages.empty() ? -1 : std::stoi(pages);
}

// Each page's width and height, in millimetres, as pdfinfo gives them page by page.
inline std::vector<std::pair<double, double>> PdfPageSizes(const std::filesystem::path& pdf) {
    const int pages = PdfPages(pdf);
    std::vector<std::pair<double, double>> sizes;
    if (pages < 1) return sizes;
    const std::string info =
        CommandOutput("pdfinfo -f 1 -l " + std::to_string(pages) + " '" + pdf.string() + "' 2>&1");
    for (std::size_t at = info.find("Page "); at != std::string::npos;
         at = info.find("Page ", at + 1)) {
        const std::size_t size = info.find(" size: ", at);
        if (size == std::string::npos || size > info.find('\n', at)) continue;
        double width = 0;
        double height = 0;
        if (std::sscanf(info.c_str() + size, " size: %lf x %lf", &width, &height) == 2)
            sizes.emplace_back(width * 25.4 / 72, height * 25.4 / 72);
    }
    return sizes;
}

// How often `word` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

}  // namespace labeldesk
