// Data files for the benchmark, made the same way on every run so that runs compare.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace labeldesk::bench {

// `count` labels of seven CR LF lines. Wide labels fill every field to its width (189 bytes a
// label), to make a large file out of fewer labels.
inline std::string LabelFileBytes(long count, bool wide = false) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * (wide ? 189 : 70));
    char line[64];
    for (long label = 1; label <= count; ++label) {
        std::snprintf(line, sizeof line, wide ? "CODE%011ld\r\n" : "L%05ld\r\n", label);
        bytes += line;
        std::snprintf(line, sizeof line, wide ? "SORT%06ld\r\n" : "K%05ld\r\n", label % 1000000);
        bytes += line;
        for (int row = 1; row <= 5; ++row) {
            if (wide)
                std::snprintf(line, sizeof line, "Line %d of label %-14ld\r\n", row, label);
            else
                std::snprintf(line, sizeof line, row <= 3 ? "Line %d of %ld\r\n" : "\r\n", row,
                              label);
            bytes += line;
        }
    }
    return bytes;
}

// The code that LabelFileBytes gives label `label` of a narrow file.
inline std::string NarrowCode(long label) {
    char code[16];
    std::snprintf(code, sizeof code, "L%05ld", label);
    return code;
}

// `count` labels with every field full (code 15 characters, sort key 10, lines 30) and every
// character other than the same character of the labels either side, so that a step from one
// label to the next changes nearly every cell of the form. Codes start with "D" and the label's
// number, so they are all different; only those six characters may match a neighbour's.
inline std::string DistinctLabelFileBytes(long count) {
    static constexpr char Glyphs[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr long GlyphCount = sizeof Glyphs - 1;
    constexpr std::array<int, 7> Widths{15, 10, 30, 30, 30, 30, 30};
    std::string bytes;
    char number[24];
    for (long label = 1; label <= count; ++label) {
        for (std::size_t field = 0; field < Widths.size(); ++field) {
            std::string text;
            if (field == 0) {
                std::snprintf(number, sizeof number, "D%05ld", label);
                text = number;
            }
            // A step of 7 along the glyphs from one label to the next never comes back to the
            // same glyph within a few labels.
            for (auto at = static_cast<long>(text.size()); at < Widths[field]; ++at)
                text += Glyphs[(label * 7 + at * 5 + static_cast<long>(field) * 11) % GlyphCount];
            bytes += text + "\r\n";
        }
    }
    return bytes;
}

// The seven fields of label `label` (from 1) of a file of CR LF lines.
inline std::array<std::string, 7> LabelFields(const std::string& fileBytes, long label) {
    std::array<std::string, 7> fields;
    std::size_t at = 0;
    for (long line = 0; line < (label - 1) * 7; ++line) {
        std::size_t end = fileBytes.find("\r\n", at);
        if (end == std::string::npos) return fields;
        at = end + 2;
    }
    for (std::string& field : fields) {
        std::size_t end = fileBytes.find("\r\n", at);
        if (end == std::string::npos) break;
        field = fileBytes.substr(at, end - at);
        at = end + 2;
    }
    return fields;
}

}  // namespace labeldesk::bench
