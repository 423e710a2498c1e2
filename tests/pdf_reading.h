// A PDF read back as poppler-utils read it: its text and its pages' count and size, for the unit
// and the end-to-end tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <regex>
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

// A word of a PDF's text and its box, in points from its page's top left, as pdftotext -bbox
// gives them.
struct PdfWord {
    int Page = 0;  // 1-based
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::string Text;
};
inline std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf) {
    const std::string xml = CommandOutput("pdftotext -bbox '" + pdf.string() + "' - 2>&1");
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    int page = 0;
    std::size_t at = 0;
    for (std::size_t next; (next = xml.find("<page ", at)) != std::string::npos; at = next + 1) {
        ++page;
        const std::size_t end = xml.find("</page>", next);
        const std::string body = xml.substr(next, end - next);
        for (std::sregex_iterator i(body.begin(), body.end(), word), e; i != e; ++i)
            words.push_back({page, std::stod((*i)[1]), std::stod((*i)[2]), std::stod((*i)[3]),
                             std::stod((*i)[4]), (*i)[5]});
    }
    return words;
}

// How often `word` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

}  // namespace labeldesk
