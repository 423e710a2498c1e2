// A PDF read back as poppler-utils read it: its text and its pages' count and size, for the unit
// and the end-to-end tests.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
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

// Each line of a PDF's text and its box, as pdftotext -bbox-layout groups its words: the words
// joined, with a space where a gap stands between two and none where they touch, as the glyphs
// of one word do where they come from two fonts.
inline std::vector<PdfWord> PdfLines(const std::filesystem::path& pdf) {
    const std::string xml = CommandOutput("pdftotext -bbox-layout '" + pdf.string() + "' - 2>&1");
    static const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    constexpr double Touching = 0.5;  // points
    std::vector<PdfWord> lines;
    int page = 0;
    const std::size_t none = std::string::npos;
    for (std::size_t at = 0, next; (next = xml.find("<page ", at)) != none; at = next + 1) {
        ++page;
        const std::size_t pageEnd = xml.find("</page>", next);
        for (std::size_t line = xml.find("<line ", next); line < pageEnd;
             line = xml.find("<line ", line + 1)) {
            const std::string body = xml.substr(line, xml.find("</line>", line) - line);
            PdfWord joined{page, 0, 0, 0, 0, ""};
            for (std::sregex_iterator i(body.begin(), body.end(), word), e; i != e; ++i) {
                PdfWord w;
                w.Page = page;
                w.XMin = std::stod((*i)[1]);
                w.YMin = std::stod((*i)[2]);
                w.XMax = std::stod((*i)[3]);
                w.YMax = std::stod((*i)[4]);
                w.Text = (*i)[5];
                if (joined.Text.empty()) {
                    joined = w;
                    continue;
                }
                if (w.XMin - joined.XMax > Touching) joined.Text += ' ';
                joined.Text += w.Text;
                joined.XMax = std::max(joined.XMax, w.XMax);
                joined.YMin = std::min(joined.YMin, w.YMin);
                joined.YMax = std::max(joined.YMax, w.YMax);
            }
            if (!joined.Text.empty()) lines.push_back(joined);
        }
    }
    return lines;
}

// The first of `words` (or lines) that reads `text`, or none.
inline const PdfWord* FindText(const std::vector<PdfWord>& words, const std::string& text) {
    for (const PdfWord& word : words)
        if (word.Text == text) return &word;
    return nullptr;
}

// Words or lines with their pages and boxes, one a line, for a failure's message.
inline std::string Described(const std::vector<PdfWord>& words) {
    std::string described;
    for (const PdfWord& w : words)
        described += "page " + std::to_string(w.Page) + " x " + std::to_string(w.XMin) + "-" +
                     std::to_string(w.XMax) + " y " + std::to_string(w.YMin) + "-" +
                     std::to_string(w.YMax) + ": " + w.Text + "\n";
    return described;
}

// The fonts a PDF holds, as pdffonts names them without a subset's prefix, and whether each is
// embedded.
inline std::vector<std::pair<std::string, bool>> PdfFonts(const std::filesystem::path& pdf) {
    const std::string listed = CommandOutput("pdffonts '" + pdf.string() + "' 2>&1");
    const std::size_t column = listed.find("emb");
    std::vector<std::pair<std::string, bool>> fonts;
    if (column == std::string::npos) return fonts;
    const std::size_t header = listed.rfind('\n', column) + 1;
    std::size_t at = listed.find('\n', listed.find('\n', column) + 1) + 1;  // past the rule
    for (std::size_t end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = listed.substr(at, end - at);
        const std::string name = line.substr(0, line.find(' '));
        fonts.emplace_back(name.substr(name.find('+') + 1),
                           line.compare(column - header, 3, "yes") == 0);
    }
    return fonts;
}

// The names of the fonts a PDF holds, as PdfFonts gives them ("DejaVuSans-Bold").
inline std::set<std::string> PdfFontNames(const std::filesystem::path& pdf) {
    std::set<std::string> names;
    for (const auto& [name, embedded] : PdfFonts(pdf)) names.insert(name);
    return names;
}

// A PDF's bytes without the moment it was drawn, so that two drawings of the same labels compare.
inline std::string Undated(const std::string& pdf) {
    static const std::regex date(R"(/CreationDate \(D:[^)]*\))");
    return std::regex_replace(pdf, date, "/CreationDate ()");
}

// The position, 1-based by rows, of the label of an a4-3x7 sheet on which `word` stands.
inline int PositionOnA4By3x7(const PdfWord& word) {
    const int column = static_cast<int>((word.XMin * 25.4 / 72 - 7.2) / 66.0);
    const int row = static_cast<int>((word.YMin * 25.4 / 72 - 15.15) / 38.1);
    return row * 3 + column + 1;
}

// How often `word` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

}  // namespace labeldesk
