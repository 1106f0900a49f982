/*
 * Tests the PID gain calculation from T'do and Texc for exciter-field and main-field machines,
 * together with the ways it fails and the rounding of gains to whole numbers. CalculatePIDGains
 * gives either gains or a failure, plus the Texc it actually used. WholeGain turns a raw gain into
 * a 32-bit integer or nothing. BuildExciterTimeList produces the Texc choices and the proposed
 * entry for a T'do, and ListEntryText and DefaultEntryText write single entries with the locale
 * separator.
 */
#include "configurator/screens/pid/exciter_time_list.h"
#include "configurator/screens/pid/pid_calculation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarn::screens::pid {
namespace {

// Inputs for one calculation and the whole-number KP, KI and KD it must give.
struct GainCase {
    const char* name;
    double tdo;
    double texc;
    bool mainField;
    qint32 kp, ki, kd;
};

class CalculatedGains : public ::testing::TestWithParam<GainCase> {};

// Every successful case has a loop gain Kg of 1 and keeps the main-field flag it was given.
TEST_P(CalculatedGains, ShowWholeNumbersAndLoopGainOne)
{
    const GainCase& c = GetParam();
    const CalculationOutcome out = CalculatePIDGains(c.tdo, c.texc, c.mainField);
    ASSERT_TRUE(out.gains.has_value());
    EXPECT_EQ(out.gains->KP, c.kp);
    EXPECT_EQ(out.gains->KI, c.ki);
    EXPECT_EQ(out.gains->KD, c.kd);
    EXPECT_EQ(out.gains->Kg, 1);
    EXPECT_EQ(out.mainField, c.mainField);
}

// For main-field machines Texc plays no part, since Texc 77 gives the same 35, 66 and 0 as Texc 1;
// for exciter machines a Texc that is too large, or 0, is replaced and then gives the same gains.
INSTANTIATE_TEST_SUITE_P(
    Examples, CalculatedGains,
    ::testing::Values(GainCase{"ExciterTdo5Texc1", 5.00, 1.00, false, 188, 167, 59},
                      GainCase{"ExciterTdo2Texc033", 2.00, 0.33, false, 85, 141, 14},
                      // Texc above T'do / 2 is replaced by T'do / 6.
                      GainCase{"ExciterTexcTooLarge", 5.00, 3.00, false, 156, 139, 48},
                      // Texc 0 (below T'do / 50) is replaced the same way.
                      GainCase{"ExciterTexcZero", 5.00, 0.0, false, 156, 139, 48},
                      GainCase{"MainTdo5", 5.00, 1.00, true, 35, 66, 0},
                      GainCase{"MainTdo5AnyTexc", 5.00, 77.0, true, 35, 66, 0},
                      GainCase{"MainTdo1", 1.00, 0.2, true, 12, 43, 0}),
    [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

// The raw gains before rounding, with x = T'do / 3 + 0.5 passed in: 187.52 rounds to the whole 188
// shown above, and a main-field KD is exactly 0.
TEST(CalculatedGains, RawFormulasMatchTheTwoDecimalValues)
{
    const std::optional<PidGains> g = CalculateExciterFieldGains(5.0, 1.0, 5.0 / 3 + 0.5);
    ASSERT_TRUE(g.has_value());
    EXPECT_NEAR(g->KP, 187.52, 0.005);
    EXPECT_NEAR(g->KI, 167.14, 0.005);
    EXPECT_NEAR(g->KD, 58.62, 0.005);
    const std::optional<PidGains> m = CalculateMainFieldGains(5.0);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->KD, 0.0);
}

// When Texc is replaced, the outcome reports the replacement, 5 / 6; when Texc is kept, it reports
// the value given.
TEST(CalculatedGains, ReplacedTexcIsHandedBack)
{
    EXPECT_DOUBLE_EQ(CalculatePIDGains(5.0, 3.0, false).texcUsed, 5.0 / 6);
    EXPECT_DOUBLE_EQ(CalculatePIDGains(5.0, 1.0, false).texcUsed, 1.0);
}

// Inputs that must fail, and the failure they must report.
struct FailureCase {
    const char* name;
    double tdo;
    double texc;
    bool mainField;
    CalculationFailure failure;
};

class FailedCalculation : public ::testing::TestWithParam<FailureCase> {};

// A failure carries no gains at all, not even partial ones.
TEST_P(FailedCalculation, GivesNoNumbers)
{
    const FailureCase& c = GetParam();
    const CalculationOutcome out = CalculatePIDGains(c.tdo, c.texc, c.mainField);
    EXPECT_FALSE(out.gains.has_value());
    EXPECT_EQ(out.failure, c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FailedCalculation,
    ::testing::Values(
        // x = T'do / 3 + 0.5 = 0
        FailureCase{"ExciterXZero", -1.5, 0.1, false, CalculationFailure::DivisionByZero},
        // a = T'do / 8 + 0.5 = 0
        FailureCase{"MainAZero", -4.0, 0.1, true, CalculationFailure::DivisionByZero},
        // KD grows past 2^31 for a huge T'do.
        FailureCase{"ExciterKdPast32Bits", 1e9, 1.0, false, CalculationFailure::Overflow},
        // a close to 0 drives KP far below -2^31.
        FailureCase{"MainKpPast32Bits", -3.9999999, 0.1, true, CalculationFailure::Overflow},
        // The determinant underflows to 0.
        FailureCase{"ExciterDeterminantUnderflow", 1e300, 1.0, false, CalculationFailure::DivisionByZero},
        FailureCase{"NotANumber", std::nan(""), 1.0, false, CalculationFailure::Overflow}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// First rounds to two decimals and then half to even, so 0.495 becomes 0.50 and then 0, while
// 1.495 becomes 1.50 and then 2; any result outside the 32-bit range, and infinity, gives nothing.
TEST(WholeGain, RoundsToTwoDecimalsThenHalfToEven)
{
    struct Case {
        double gain;
        std::optional<qint32> whole;
    };
    const Case cases[] = {
        {187.52, 188},     {58.615, 59},      {2.5, 2},          {3.5, 4},  {-2.5, -2},
        {0.495, 0},        // 0.50 after the first step, then half to even
        {1.495, 2},        // 1.50 -> 2
        {2147483647.0, 2147483647}, {2147483648.0, std::nullopt}, {-2147483648.0, -2147483647 - 1},
        {-2147483649.0, std::nullopt}, {INFINITY, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeGain(c.gain), c.whole) << c.gain;
}

// A T'do, a separator, the expected entry count, the first and last entries, and the proposed
// entry.
struct ListCase {
    const char* name;
    double tdo;
    QChar separator;
    qsizetype count;
    const char* first;
    const char* last;
    const char* proposal;
};

class ExciterList : public ::testing::TestWithParam<ListCase> {};

// The list steps by 0.01 and is capped at 3.00: for T'do 5 it runs from 0.11 to 2.50, which is 250
// - 11 + 1 = 240 entries, and the proposal 0.83 is T'do / 6.
TEST_P(ExciterList, RunsFromTdoOver51ToTdoOver2)
{
    const ListCase& c = GetParam();
    const ExciterTimeList list = BuildExciterTimeList(c.tdo, false, c.separator);
    ASSERT_FALSE(list.refused);
    ASSERT_EQ(list.entries.size(), c.count);
    EXPECT_EQ(list.entries.first(), QString::fromUtf8(c.first));
    EXPECT_EQ(list.entries.last(), QString::fromUtf8(c.last));
    EXPECT_EQ(list.defaultText, QString::fromUtf8(c.proposal));
}

// The capped cases stop at 3.00; their count depends only on where they start, so 0.17 gives 284
// entries and 0.13 gives 288.
INSTANTIATE_TEST_SUITE_P(
    Tdo, ExciterList,
    ::testing::Values(ListCase{"Tdo5", 5.0, u'.', 240, "0.11", "2.50", "0.83"},
                      ListCase{"Tdo2", 2.0, u'.', 96, "0.05", "1.00", "0.33"},
                      ListCase{"Tdo8CappedAt3", 8.0, u'.', 284, "0.17", "3.00", "1.33"},
                      ListCase{"Tdo6", 6.0, u'.', 288, "0.13", "3.00", "1.00"},
                      ListCase{"TdoHalf", 0.5, u'.', 24, "0.02", "0.25", "0.08"},
                      ListCase{"Tdo9", 9.0, u'.', 282, "0.19", "3.00", "1.50"},
                      // Fractions take the comma; whole seconds keep ".00"; the proposal
                      // below one second is written with a point.
                      ListCase{"Tdo5Comma", 5.0, u',', 240, "0,11", "2,50", "0.83"},
                      ListCase{"Tdo8Comma", 8.0, u',', 284, "0,17", "3.00", "1,33"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Entry i is 0.11 + i / 100 for T'do 5, so entry 88 is 0.99 and entry 89 is 1.00, with no step
// lost at the whole second.
TEST(ExciterList, StepsByOneHundredth)
{
    const ExciterTimeList list = BuildExciterTimeList(5.0, false, u'.');
    EXPECT_EQ(list.entries.at(88), QStringLiteral("0.99"));
    EXPECT_EQ(list.entries.at(89), QStringLiteral("1.00"));
    EXPECT_EQ(list.entries.at(98), QStringLiteral("1.09"));
    EXPECT_EQ(list.entries.at(99), QStringLiteral("1.10"));
}

// A main-field machine gets as many entries as an exciter machine with the same T'do, all of them
// 0.00.
TEST(ExciterList, MainFieldMachineListsZeros)
{
    const ExciterTimeList list = BuildExciterTimeList(5.0, true, u'.');
    ASSERT_EQ(list.entries.size(), 240);
    EXPECT_EQ(list.entries.count(QStringLiteral("0.00")), 240);
}

// A T'do of 0, a very small one, 655.36 and above, or NaN is refused; 655.34 still gives a list.
TEST(ExciterList, RefusesTdoThatGivesNoList)
{
    for (double tdo : {0.0, 0.009, 655.36, 1e9, std::nan("")})
        EXPECT_TRUE(BuildExciterTimeList(tdo, false, u'.').refused) << tdo;
    // Negative T'do has no list but is no refusal by itself.
    const ExciterTimeList negative = BuildExciterTimeList(-2.0, false, u'.');
    EXPECT_FALSE(negative.refused);
    EXPECT_TRUE(negative.entries.isEmpty());
    EXPECT_FALSE(BuildExciterTimeList(655.34, false, u'.').refused);
}

// List entries use the given separator; a proposal below one second is written with a point even
// when the separator is a comma, as 0.17 shows, while 1,50 keeps the comma; 1050 hundredths is
// written as 10.5 in both.
TEST(ExciterList, EntryTexts)
{
    struct Case {
        int hundredths;
        QChar separator;
        const char* list;
        const char* proposal;
    };
    const Case cases[] = {
        {0, u'.', "0.00", "0.00"},  {5, u'.', "0.05", "0.05"},   {10, u'.', "0.10", "0.10"},
        {17, u'.', "0.17", "0.17"}, {100, u'.', "1.00", "1.00"}, {150, u'.', "1.50", "1.50"},
        {200, u'.', "2.00", "2.00"}, {17, u',', "0,17", "0.17"}, {150, u',', "1,50", "1,50"},
        {1050, u'.', "10.5", "10.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListEntryText(c.hundredths, c.separator), QString::fromUtf8(c.list)) << c.hundredths;
        EXPECT_EQ(DefaultEntryText(c.hundredths, c.separator), QString::fromUtf8(c.proposal)) << c.hundredths;
    }
}

} // namespace
} // namespace tarn::screens::pid
