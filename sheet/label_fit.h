// A label's own lines fitted to its text area: the largest type size at which they fit, up to the
// layout's, a line too long for the smallest size wrapped at a word break onto an empty line
// below it. The widths come from the face the lines are drawn in (render_sheet.cpp measures them
// with Pango), so that what is judged to fit is what is drawn.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesk {

// How wide a line of the label as drawn is, in ems: points for each point of type size. `line` is
// the label's line it comes from, from 0 (a line wrapped onto the next keeps its number), so that
// a first line drawn in another weight is measured in it.
using LineMeasure = std::function<double(std::size_t line, std::string_view text)>;

struct FittedLines {
    // The lines as drawn, UTF-8, a blank line empty and none after the last that is not blank.
    std::vector<std::string> Lines;
    std::vector<std::size_t> From;  // the label's line each comes from, from 0
    double Size = 0;                // the type size, in points
    // False where the lines do not fit even at SmallestTypeSize (and `cut` was not asked for).
    bool Fits = false;
};

// Fits the label's lines (UTF-8; a blank line empty) into an area `width` x `height` points:
// at the largest size up to `largest` at which every line's width and all the lines' height
// (LineSpacing a line) fit. Where that is below SmallestTypeSize, each line too wide for it is
// split at the word break (a space, or after a hyphen) that makes its parts most even, the rest
// taking the place of the first empty line below it (the lines between moving down), while the
// label has one; the size is then judged again. With `cut`, lines that still do not fit are cut
// at their last word break that fits at SmallestTypeSize (at a character where no break does), and
// the lines beyond those the height holds go.
FittedLines FitLines(std::vector<std::string> lines, double width, double height, double largest,
                     const LineMeasure& measure, bool cut = false);

// The line without the blanks at its end, which draw nothing.
std::string WithoutTrailingBlanks(std::string_view line);

}  // namespace labeldesk
