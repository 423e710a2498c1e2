// Labels as a data file holds them, for a test to write one.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace labeldesk {

// The seven CR LF lines of one label: code, sort key, lines 1 to 5.
inline std::string LabelLines(const std::array<std::string_view, 7>& fields) {
    std::string bytes;
    for (std::string_view field : fields) {
        bytes += field;
        bytes += "\r\n";
    }
    return bytes;
}

// The labels numbered `from` to `to`, in turn: `fields` makes each one's seven fields of its
// number.
inline std::string NumberedLabels(int from, int to,
                                  const std::function<std::array<std::string, 7>(int)>& fields) {
    std::string bytes;
    for (int n = from; n <= to; ++n) {
        const std::array<std::string, 7> label = fields(n);
        bytes += LabelLines({label[0], label[1], label[2], label[3], label[4], label[5], label[6]});
    }
    return bytes;
}

}  // namespace labeldesk
