#include "sheet/label_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "label/sheet_layout.h"

namespace labeldesk {

namespace {

// What a size may fall short of the smallest by and still be it: the widths are sums of Pango's
// units, the sizes quotients of them.
constexpr double Tolerance = 1e-6;

std::size_t DrawnCount(const std::vector<std::string>& lines) {
    std::size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty()) --count;
    return count;
}

double SizeFor(const std::vector<std::string>& lines, const std::vector<std::size_t>& from,
               double width, double height, double largest, const LineMeasure& measure) {
    const std::size_t count = DrawnCount(lines);
    if (count == 0) return largest;
    double size = std::min(largest, height / (static_cast<double>(count) * LineSpacing));
    for (std::size_t at = 0; at < count; ++at)
        if (const double ems = measure(from[at], lines[at]); ems > 0)
            size = std::min(size, width / ems);
    return size;
}

bool FitsAtSmallest(double ems, double width) {
    return ems * SmallestTypeSize <= width * (1 + Tolerance);
}

struct Break {
    std::string First, Rest;
};

// The line's word breaks: after a run of spaces, which goes, and after a hyphen that follows a
// letter and comes before one.
std::vector<Break> BreaksOf(const std::string& line) {
    std::vector<Break> breaks;
    for (std::size_t at = 1; at + 1 < line.size(); ++at) {
        if (line[at] == ' ' && line[at - 1] != ' ') {
            const std::size_t rest = line.find_first_not_of(' ', at);
            if (rest != std::string::npos)
                breaks.push_back({line.substr(0, at), line.substr(rest)});
        } else if (line[at] == '-' && line[at - 1] != ' ' && line[at + 1] != ' ') {
            breaks.push_back({line.substr(0, at + 1), line.substr(at + 1)});
        }
    }
    return breaks;
}

// The break of line `index` whose first part fits at the smallest size and whose parts are most
// even, or none.
std::optional<Break> EvenBreak(const std::string& line, std::size_t index, double width,
                               const LineMeasure& measure) {
    std::optional<Break> best;
    double widest = std::numeric_limits<double>::infinity();
    for (Break& candidate : BreaksOf(line)) {
        const double first = measure(index, candidate.First);
        if (!FitsAtSmallest(first, width)) continue;
        const double both = std::max(first, measure(index, candidate.Rest));
        if (both <= widest) {
            widest = both;
            best = std::move(candidate);
        }
    }
    return best;
}

// The line cut to what fits at the smallest size: at its last word break that does, else at the
// last character that does.
std::string CutToFit(const std::string& line, std::size_t index, double width,
                     const LineMeasure& measure) {
    std::vector<Break> breaks = BreaksOf(line);
    for (auto at = breaks.rbegin(); at != breaks.rend(); ++at)
        if (FitsAtSmallest(measure(index, at->First), width)) return at->First;
    std::string cut = line;
    while (!cut.empty() && !FitsAtSmallest(measure(index, cut), width)) {
        // Back to the start of the last UTF-8 character.
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.resize(end);
    }
    return WithoutTrailingBlanks(cut);
}

}  // namespace

std::string WithoutTrailingBlanks(std::string_view line) {
    const std::size_t end = line.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : line.substr(0, end + 1));
}

FittedLines FitLines(std::vector<std::string> lines, double width, double height, double largest,
                     const LineMeasure& measure, bool cut) {
    FittedLines fitted;
    std::vector<std::size_t> from(lines.size());
    for (std::size_t at = 0; at < lines.size(); ++at) {
        lines[at] = WithoutTrailingBlanks(lines[at]);
        from[at] = at;
    }
    const auto settle = [&] {
        fitted.Size = SizeFor(lines, from, width, height, largest, measure);
        fitted.Fits = fitted.Size >= SmallestTypeSize * (1 - Tolerance);
        fitted.Lines.assign(lines.begin(),
                            lines.begin() + static_cast<std::ptrdiff_t>(DrawnCount(lines)));
        fitted.From.assign(from.begin(),
                           from.begin() + static_cast<std::ptrdiff_t>(fitted.Lines.size()));
        return fitted.Fits;
    };
    // First the type shrinks, down to the smallest size.
    if (settle()) return fitted;
    // Then a line too wide even for it takes an empty line below it for its rest.
    for (std::size_t at = 0; at < DrawnCount(lines); ++at) {
        if (FitsAtSmallest(measure(from[at], lines[at]), width)) continue;
        const auto empty = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                     lines.end(), std::string());
        if (empty == lines.end()) continue;
        std::optional<Break> split = EvenBreak(lines[at], from[at], width, measure);
        if (!split) continue;
        from.erase(from.begin() + (empty - lines.begin()));
        lines.erase(empty);
        lines[at] = std::move(split->First);
        const auto next = static_cast<std::ptrdiff_t>(at) + 1;
        lines.insert(lines.begin() + next, std::move(split->Rest));
        const std::size_t source = from[at];
        from.insert(from.begin() + next, source);
    }
    if (settle() || !cut) return fitted;
    // Cut, as asked, to what the smallest size holds.
    for (std::size_t at = 0; at < DrawnCount(lines); ++at)
        if (!FitsAtSmallest(measure(from[at], lines[at]), width))
            lines[at] = CutToFit(lines[at], from[at], width, measure);
    const double lineHeight = SmallestTypeSize * LineSpacing;
    const auto held =
        static_cast<std::size_t>(std::max(0.0, std::floor(height / lineHeight + Tolerance)));
    if (lines.size() > held) {
        lines.resize(held);
        from.resize(held);
    }
    settle();
    fitted.Fits = fitted.Fits && !fitted.Lines.empty();
    return fitted;
}

}  // namespace labeldesk
