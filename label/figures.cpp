#include "label/figures.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace labeldesk {

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

}  // namespace

std::optional<double> ReadFigure(std::string_view text) {
    // 64 characters is more than any figure a setting needs and keeps the copy on the stack.
    if (text.empty() || text.size() > 64 ||
        text.find_first_not_of("0123456789.eE+-") != std::string_view::npos || text[0] == '+' ||
        text[0] == 'e' || text[0] == 'E')
        return std::nullopt;
    char copy[65];
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(copy, &end, CLocale());
    if (end != copy + text.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

// The digits and exponent of `value` in %e's form with `digits` significant digits, the point of
// the user's locale left out: "-635" and 1 for -63.5 with three.
bool Scientific(double value, int digits, bool& negative, std::string& mantissa, int& exponent) {
    char figure[48];
    const int length = std::snprintf(figure, sizeof figure, "%.*e", digits - 1, value);
    if (length <= 0 || length >= static_cast<int>(sizeof figure)) return false;
    const std::string_view text(figure, static_cast<std::size_t>(length));
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) return false;
    negative = text[0] == '-';
    mantissa.clear();
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c >= '0' && c <= '9') mantissa += c;
    exponent = std::atoi(figure + e + 1);
    return true;
}

// The figure as to_chars writes it: fixed or scientific, whichever is shorter, fixed on a tie.
std::string Written(bool negative, const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    std::string fixed = negative ? "-" : "";
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            fixed += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                     digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    std::string scientific = negative ? "-" : "";
    scientific += digits.substr(0, 1);
    if (count > 1) scientific += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    scientific += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) scientific += '0';
    scientific += std::to_string(magnitude);
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace

std::string ShortestFigure(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    bool negative = false;
    std::string digits;
    int exponent = 0;
    for (int count = 1; count <= 17; ++count) {
        if (!Scientific(value, count, negative, digits, exponent)) return "0";
        // Trailing zeros are no digits of the shortest figure.
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const std::string text = Written(negative, digits, exponent);
        if (const std::optional<double> back = ReadFigure(text); back && *back == value)
            return text;
    }
    return Written(negative, digits, exponent);
}

double RoundedFigure(double value) {
    // From 2^52 on every double is whole (and so is what is not a number, as far as this goes).
    if (!(std::fabs(value) < 4503599627370496.0)) return value;
    const auto whole = static_cast<double>(static_cast<long long>(value));
    // Exact: the whole part taken off a double below 2^52.
    const double rest = value - whole;
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return std::copysign(whole, value);  // -0.4 gives -0, as std::round does
}

}  // namespace labeldesk
