// Writing values with the screens' number patterns and as plain numbers.
#include "configurator/link/common/number_format.h"

#include <gtest/gtest.h>

#include <limits>

using tarn::link::FormatNumber;
using tarn::link::PlainNumber;

namespace {

// One row of the pattern table. In a pattern, "0" always writes a digit and "#" writes one only
// when it is significant. The expected text is written with a point separator.
struct FormatCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(NumberFormat, PatternsWriteTheirDigitsAndRound)
{
    // Rounding follows the decimal text, not the binary value. The doubles for 1.005 and 2.675 lie
    // just below the half, yet they still round up. Halves go away from zero, and a result that
    // rounds to zero loses its minus sign.
    const FormatCase cases[] = {
        {1, "##0.00", "1.00"},
        {12.346, "##0.00", "12.35"},
        {150, "##0.00", "150.00"},
        {0, "##0.00", "0.00"},
        {1.005, "0.00", "1.01"},     // rounded as the decimal text reads
        {2.675, "0.00", "2.68"},
        {0.125, "0.00", "0.13"},     // a half goes away from zero
        {-0.125, "0.00", "-0.13"},
        {-0.001, "0.00", "0.00"},    // no minus sign on a zero
        {5, "#", "5"},
        {0, "#", ""},                // "#" shows no insignificant digit
        {0.4, "#", ""},
        {0.5, "#", "1"},
        {5, "#00.0", "05.0"},
        {120, "#00.0", "120.0"},
        {1000, "###0.0", "1000.0"},
        {21, "##0", "21"},
        {9.99, "#0", "10"},
        {0.8, "#0.000", "0.800"},
        {-0.95, "0.000", "-0.950"},
        {3, "0", "3"},
        {2.4, "#0.0", "2.4"},
        {0.6235, "#0.00", "0.62"},
        {99999.995, "#0.00", "100000.00"}, // a carry through every digit
        {10.005, "#0.00", "10.01"},
        {-1.005, "0.00", "-1.01"},   // negative halves go away from zero too
        {-2.5, "0", "-3"},
        {-0.05, "#0.0", "-0.1"},
        {-0.0004, "0.000", "0.000"},
        {2.25, "#0.0", "2.3"},
        {0.5, "#.0", ".5"},
        {1234567, "#####k", "1234567k"}, // literal letters after the digits
        {1.2345, "0.000k", "1.235k"},
        {-12.25, "#0.0k", "-12.3k"},
        {1e15, "#0.00", "1000000000000000.00"}, // large values keep every digit
        {123456789012.345, "##0.00", "123456789012.35"},
        {-9876543210.5, "0", "-9876543211"},
        {1.25, "0.0#", "1.25"},      // "#" decimals show only when significant
        {1.2, "0.0#", "1.2"},
    };
    // The separator is fixed to a point here, so only the pattern decides the written text.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, QString::fromLatin1(c.pattern), u'.'), QString::fromLatin1(c.expected))
            << c.value << " in " << c.pattern;
    }
}

// The separator argument replaces the point in the written text. The pattern is still given with a
// point.
TEST(NumberFormat, TheLocaleSeparatorIsWritten)
{
    EXPECT_EQ(FormatNumber(12.5, QStringLiteral("##0.00"), u','), QStringLiteral("12,50"));
    EXPECT_EQ(FormatNumber(0.001, QStringLiteral("0.000"), u','), QStringLiteral("0,001"));
    EXPECT_EQ(PlainNumber(0.5, u','), QStringLiteral("0,5"));
}

// PlainNumber writes the shortest decimal form with no trailing zeros. For example, 1.50 becomes
// "1.5" and zero becomes "0".
TEST(NumberFormat, PlainNumbersDropTrailingZeros)
{
    const std::pair<double, const char*> cases[] = {
        {150, "150"}, {0.5, "0.5"}, {1.50, "1.5"}, {-0.6, "-0.6"}, {118.2, "118.2"}, {0, "0"}, {12.35, "12.35"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PlainNumber(value, u'.'), QString::fromLatin1(expected)) << value;
}

TEST(NumberFormat, PlainNumbersKeepFifteenDigitsAndNoExponent)
{
    // As a double, 0.1 * 3 is 0.30000000000000004. Expecting "0.3" shows the output is cut to
    // fifteen significant digits.
    EXPECT_EQ(PlainNumber(0.1 * 3, u'.'), QStringLiteral("0.3"));
    EXPECT_EQ(PlainNumber(1e20, u'.'), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(PlainNumber(-1e-20, u'.'), QStringLiteral("0"));
    EXPECT_EQ(PlainNumber(0.1234567, u'.'), QStringLiteral("0.1234567"));
}

// A value with no number, NaN or infinity, gives an empty string rather than text for it.
TEST(NumberFormat, NoNumberWritesNothing)
{
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("0.00"), u'.'), QString());
    EXPECT_EQ(PlainNumber(std::numeric_limits<double>::infinity(), u'.'), QString());
}

} // namespace
