// A PDF read back as poppler-utils read it: its text and its pages' count and size, for the unit
// and the end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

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

// How often `word` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

}  // namespace labeldesk
