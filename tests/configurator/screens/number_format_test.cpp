// Writing values with the screens' number patterns and as plain numbers.
#include "configurator/screens/number_format.h"

#include <gtest/gtest.h>

using tarn::screens::FormatNumber;
using tarn::screens::PlainNumber;

namespace {

// One value, the pattern to write it in, and the exact text expected.
struct FormatCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(NumberFormat, PatternsWriteTheirDigitsAndRound)
{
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
    };
    // The separator is fixed to a point here; the next test covers a comma.
    for (const FormatCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, QString::fromLatin1(c.pattern), u'.'), QString::fromLatin1(c.expected))
            << c.value << " in " << c.pattern;
    }
}

// The separator argument replaces the point in both patterned and plain output: 12.5 in "##0.00"
// becomes 12,50.
TEST(NumberFormat, TheLocaleSeparatorIsWritten)
{
    EXPECT_EQ(FormatNumber(12.5, QStringLiteral("##0.00"), u','), QStringLiteral("12,50"));
    EXPECT_EQ(FormatNumber(0.001, QStringLiteral("0.000"), u','), QStringLiteral("0,001"));
    EXPECT_EQ(PlainNumber(0.5, u','), QStringLiteral("0,5"));
}

// Plain numbers show only the digits they need: 1.50 is written as 1.5, 150 keeps its zeros before
// the point, and 0 is written as 0.
TEST(NumberFormat, PlainNumbersDropTrailingZeros)
{
    const std::pair<double, const char*> cases[] = {
        {150, "150"}, {0.5, "0.5"}, {1.50, "1.5"}, {-0.6, "-0.6"}, {118.2, "118.2"}, {0, "0"}, {12.35, "12.35"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PlainNumber(value, u'.'), QString::fromLatin1(expected)) << value;
}

} // namespace
