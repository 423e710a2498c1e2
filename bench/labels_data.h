// Data files for the benchmark, made the same way on every run so that runs compare.
#pragma once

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

}  // namespace labeldesk::bench
