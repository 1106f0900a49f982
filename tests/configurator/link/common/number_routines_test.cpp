/*
 * Checks the locale-dependent number helpers. It covers the decimal separator a locale uses,
 * reading text into a double under a given separator and locale, and rounding to 32- and 16-bit
 * integers. The reading table shows that spaces and line endings are skipped and that reading
 * stops at the first character that cannot extend the number. It also shows that text with no
 * leading digit reads as 0. When rounding, halves go to the even neighbour and values out of range
 * are clamped.
 */
#include "configurator/link/common/number_routines.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tarn::link;

namespace {

// Fixed locales keep the results independent of the machine the tests run on.
const QLocale pointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale commaLocale(QLocale::German, QLocale::Germany);

TEST(DetectDecimalSeparator, FollowsTheLocale)
{
    EXPECT_EQ(DetectDecimalSeparator(pointLocale), QChar(u'.'));
    EXPECT_EQ(DetectDecimalSeparator(commaLocale), QChar(u','));
    EXPECT_EQ(DetectDecimalSeparator(QLocale(QLocale::French, QLocale::France)), QChar(u','));
    EXPECT_EQ(DetectDecimalSeparator(QLocale::c()), QChar(u'.'));
}

struct NumberCase {
    const char* text;
    double underPoint;
    double underComma;
};

// Each row gives the text, the value expected under the point locale and the value expected under
// the comma locale.
class ConvertToNumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ConvertToNumberTable, ReadsTheNumberUnderBothLocales)
{
    const NumberCase& c = GetParam();
    const QString text = QString::fromLatin1(c.text);
    // Under the point locale, "1,5" reads as 1, because the comma ends the number.
    EXPECT_DOUBLE_EQ(ConvertToNumber(text, u'.', pointLocale), c.underPoint) << "point locale: '" << c.text << "'";
    EXPECT_DOUBLE_EQ(ConvertToNumber(text, u',', commaLocale), c.underComma) << "comma locale: '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertToNumberTable, ::testing::Values(
    NumberCase{"1200", 1200, 1200},
    NumberCase{"1,5", 1, 1.5},
    NumberCase{"-1,25", -1, -1.25},
    NumberCase{"12.5", 12.5, 12.5},      // not a German number, so read with the point
    NumberCase{"12.5V", 12.5, 12.5},
    NumberCase{"", 0, 0},
    NumberCase{"V12", 0, 0},
    NumberCase{"-1000", -1000, -1000},
    NumberCase{" 1 2 0 0", 1200, 1200},
    NumberCase{"1200\r\n", 1200, 1200},
    NumberCase{"+7", 7, 7},
    NumberCase{"-", 0, 0},
    NumberCase{".5", 0.5, 0.5},
    NumberCase{"1.2.3", 1.2, 1.2},
    NumberCase{"2E3", 2000, 2000},
    NumberCase{"2 V", 2, 2}
));

TEST(RoundToInt32, HalvesGoToTheEvenNeighbour)
{
    // 1e12 and -1e12 lie outside qint32, so the results are the type's limits rather than wrapped
    // values.
    const std::pair<double, qint32> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {1199.6, 1200},
        {1e12, std::numeric_limits<qint32>::max()},
        {-1e12, std::numeric_limits<qint32>::min()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RoundToInt32(in), out) << in;
}

TEST(RoundToInt16, HalvesGoToTheEvenNeighbourAndTheLimitsHold)
{
    EXPECT_EQ(RoundToInt16(2.5), 2);
    EXPECT_EQ(RoundToInt16(-3.5), -4);
    EXPECT_EQ(RoundToInt16(1e9), std::numeric_limits<qint16>::max());
    EXPECT_EQ(RoundToInt16(-1e9), std::numeric_limits<qint16>::min());
    // NaN has no nearest integer, so it maps to 0.
    EXPECT_EQ(RoundToInt16(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
