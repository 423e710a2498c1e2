/*
 * Holds the project's own number routines to the standard library's results. ReadFigure is
 * compared with std::from_chars, ShortestFigure with std::to_chars, and RoundedFigure with
 * std::round. Each test that writes or rounds starts with hand-picked edge values and goes on to
 * many random ones, while reading is also checked by turning written figures back into the same
 * double.
 */
#include "label/figures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace labeldesk {
namespace {

// What from_chars makes of a text, or nothing where it refuses it or leaves some of it.
std::optional<double> FromChars(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars may stop early without an error: "12.5mm" gives 12.5 and leaves "mm", so the end
    // must be checked too. It also accepts "inf" and "nan", which the finite test turns into
    // nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string ToChars(double value) {
    // The shortest form of a double takes at most 24 characters, so 40 are enough. to_chars writes
    // no terminating zero, hence the string built from the range.
    char text[40];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

TEST(Figures, ReadAsFromCharsReadsThem) {
    for (const char* text : {"63.5",
                             "-1.5",
                             "0.35",
                             ".5",
                             "5.",
                             "2e1",
                             "1E-3",
                             "-0",
                             "0",
                             "007.20",
                             "1e308",
                             "1e309",
                             "",
                             "+1",
                             "1,5",
                             " 1",
                             "1 ",
                             "0x10",
                             "inf",
                             "nan",
                             "-",
                             ".",
                             "e5",
                             "1e",
                             "1e+",
                             "--1",
                             "1-2",
                             "12.5mm",
                             "1.5.5",
                             "28.927777777777774",
                             "89.95833333333333"}) {
        SCOPED_TRACE(text);
        // Two empty optionals compare equal, so a refusal must match a refusal. Zeros of either
        // sign compare equal, so the sign of "-0" is not checked here.
        EXPECT_EQ(ReadFigure(text), FromChars(text));
    }
}

TEST(Figures, TheShortestFigureIsTheOneToCharsWrites) {
    // to_chars takes the shorter of fixed and scientific notation, and fixed on a tie. So 100
    // stays "100", while 0.0001 becomes "1e-04", five characters against six.
    for (double value : {63.5,
                         0.35,
                         -1.5,
                         0.1,
                         1e20,
                         1e-5,
                         0.0001,
                         123456789.0,
                         210.0,
                         0.0,
                         -0.0,
                         20.0,
                         100.0,
                         1e15,
                         1e16,
                         1e17,
                         123e20,
                         1.7976931348623157e308,
                         28.927777777777774,
                         89.95833333333333,
                         25.4 / 72 * 252.2}) {
        SCOPED_TRACE(ToChars(value));
        EXPECT_EQ(ShortestFigure(value), ToChars(value));
    }
    // Written out literally, so these hold whatever the ToChars helper gives.
    EXPECT_EQ(ShortestFigure(63.5), "63.5");
    EXPECT_EQ(ShortestFigure(0.35), "0.35");
    EXPECT_EQ(ShortestFigure(210), "210");
    EXPECT_EQ(ShortestFigure(-1.5), "-1.5");
    // A fixed seed repeats the same values on each run with the same library. ASSERT stops at the
    // first mismatch instead of reporting thousands.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> millimetres(-1000, 1000);
    for (int n = 0; n < 20000; ++n) {
        const double value = millimetres(random);
        const std::string figure = ShortestFigure(value);
        ASSERT_EQ(ReadFigure(figure), value) << figure;
        ASSERT_EQ(figure, ToChars(value));
    }
    // Whole millimetres and points, and values of every magnitude.
    std::uniform_int_distribution<int> exponents(-30, 30);
    for (int n = 0; n < 20000; ++n) {
        // Odd turns give whole numbers; even turns scale by a power of two from -30 to 30,
        // reaching about 1e12 in size.
        const double value = n % 2 ? std::round(millimetres(random))
                                   : std::ldexp(millimetres(random), exponents(random));
        ASSERT_EQ(ShortestFigure(value), ToChars(value));
    }
}

// Rounded as std::round rounds, bit for bit: halves away from zero, the sign of a zero kept, the
// doubles just under a half, those past 2^52 that are whole already, and what is not a number.
TEST(Figures, RoundedAsStdRoundRoundsThem) {
    // NaN is unequal even to itself, so it is tested apart. The sign bits are compared because ==
    // takes 0.0 and -0.0 as equal.
    auto same = [](double value) {
        const double ours = RoundedFigure(value), theirs = std::round(value);
        return std::isnan(theirs) ? std::isnan(ours)
                                  : ours == theirs && std::signbit(ours) == std::signbit(theirs);
    };
    // These catch rounding done by adding a half and cutting off. 0.49999999999999994 + 0.5 comes
    // out as 1.0, though the answer is 0, and 4503599627370497 + 0.5 comes out as
    // 4503599627370498, though the number was whole already.
    for (double value : {0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994, -0.4,
                         0.0, -0.0, 4503599627370495.5, 4503599627370497.0, 1e300, -1e300,
                         1234.5 * 100, 0.285 * 100, HUGE_VAL, -HUGE_VAL, std::nan("")})
        EXPECT_TRUE(same(value)) << value;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> millimetres(-1000, 1000);
    for (int n = 0; n < 100000; ++n) {
        // Even turns land exactly on a half, such as -3 + 0.5 = -2.5, which must round to -3.
        const double value =
            n % 2 ? millimetres(random) * 100 : std::round(millimetres(random)) + 0.5;
        ASSERT_TRUE(same(value)) << value;
    }
}

}  // namespace
}  // namespace labeldesk
