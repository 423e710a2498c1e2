// Numbers of millimetres, points and seconds as settings, the label stream and messages write
// them: read in the C locale whatever the user's, written as the shortest figure that reads back
// as the same number. Done with the C library's strtod and snprintf, so that the form needs no
// libm (libstdc++'s floating to_chars and from_chars set the rounding mode through it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// A decimal number as from_chars reads one ("-1.5", "63.5", ".5", "2e1"): no sign but a minus,
// no space, no hexadecimal, no infinity; nothing after it.
std::optional<double> ReadFigure(std::string_view text);
// The shortest figure ReadFigure reads back as `value`, in %g's form: "63.5", "0.35", "1e+20".
std::string ShortestFigure(double value);
// `value` to the nearest whole number, halves away from zero: what std::round gives, without the
// call into libm that std::round is.
double RoundedFigure(double value);

}  // namespace labeldesk
