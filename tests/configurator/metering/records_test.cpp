/*
 * Drives the metering parsers with replies shaped as the regulator sends them and checks the texts
 * they produce. ParseMeteringRecord reads value lines ended by the PCMT command word and writes
 * scaled texts into a caller's array, leaving an entry as it was when its line is rejected.
 * ParseStepResponseRecord reads the five lines after PCET into optional texts, which
 * ApplyStepResponseUpdate then copies into the step-response and meter arrays. The remaining tests
 * pin how status words become alarm lamps, switch states and mode lamps, and how the shared number
 * formatter writes values.
 */
#include "configurator/metering/meter_values.h"
#include "configurator/metering/metering_record.h"
#include "configurator/metering/number_text.h"
#include "configurator/metering/status_lamps.h"
#include "configurator/metering/step_response_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarn::metering {
namespace {

// A metering record as the regulator sends it: value lines, the command word, prompt.
QString MeteringReply(const std::vector<std::pair<int, QString>>& lines)
{
    // Every line not named gets a filler that isn't a number, so only the named line can carry a
    // value into the texts.
    std::array<QString, MeterTextCount> values;
    values.fill(QStringLiteral("x"));
    // Lines are counted from 1 as the record numbers them; each must lie in 1..MeterTextCount.
    for (const auto& [line, text] : lines)
        values[std::size_t(line - 1)] = text;
    QString reply;
    for (const QString& v : values)
        reply += v + QStringLiteral("\r\n");
    // The record ends with the command word, then the "> " prompt and a trailing newline and
    // carriage return.
    return reply + QStringLiteral("PCMT\r\n> \n\r");
}

// Builds the ratios the parser scales by; bpt defaults to 1 and the one-amp flag to false, so most
// cases name only pt and ct.
MeterScaling Scaling(double pt, double ct, bool oneAmp = false, double bpt = 1)
{
    MeterScaling s;
    s.pt = pt;
    s.ct = ct;
    s.bpt = bpt;
    s.oneAmpInput = oneAmp;
    return s;
}

// One line of a metering record: the raw value put on that line, the scaling and the expected
// text. Cases whose value is rejected set before to "old", so an untouched entry shows as after
// equal to before.
struct MeteringCase {
    const char* name;
    int line;
    QString value;
    MeterScaling scaling;
    QString before; // the text the line's entry held
    QString after;
};

class MeteringLineTest : public ::testing::TestWithParam<MeteringCase> {};

TEST_P(MeteringLineTest, LineIsScaledAndWritten)
{
    const MeteringCase& c = GetParam();
    // All other entries stay empty; only the tested line's entry starts out holding before.
    std::array<QString, MeterTextCount> texts;
    texts[std::size_t(c.line - 1)] = c.before;
    ParseMeteringRecord(MeteringReply({{c.line, c.value}}), c.scaling, u'.', texts);
    EXPECT_EQ(texts[std::size_t(c.line - 1)], c.after) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Records, MeteringLineTest,
    ::testing::Values(
        MeteringCase{"voltage unit ratio", 1, "1234", Scaling(1, 1), "", "123.4"},
        MeteringCase{"voltage ratio 10", 1, "1234", Scaling(10, 1), "", "1.234k"},
        MeteringCase{"voltage ratio 100", 1, "1234", Scaling(100, 1), "", "12.34k"},
        MeteringCase{"voltage at 100000 keeps", 4, "10000", Scaling(100, 1), "old", "old"},
        MeteringCase{"voltage above 100000", 4, "20000", Scaling(100, 1), "", "200.0k"},
        MeteringCase{"negative voltage is zero", 2, "-5", Scaling(1, 1), "", "0.000"},
        MeteringCase{"one-amp current", 5, "2500", Scaling(1, 1, true), "", "0.500"},
        MeteringCase{"negative current keeps", 5, "-1", Scaling(1, 1), "old", "old"},
        MeteringCase{"negative power", 6, "-250", Scaling(1, 1), "", "-2.500k"},
        MeteringCase{"zero power", 7, "0", Scaling(1, 1), "", "0.000"},
        MeteringCase{"power in mega", 8, "500000", Scaling(1, 1), "", "5.000M"},
        MeteringCase{"power too large keeps", 8, "20000000", Scaling(1, 1), "old", "old"},
        MeteringCase{"power factor one", 9, "1000", Scaling(1, 1), "", "1.000"},
        MeteringCase{"power factor above one keeps", 9, "1001", Scaling(1, 1), "old", "old"},
        MeteringCase{"frequency zero keeps", 10, "0", Scaling(1, 1), "old", "old"},
        MeteringCase{"frequency", 10, "600", Scaling(1, 1), "", "60.00"},
        MeteringCase{"bus voltage at 100000 keeps", 11, "10000", Scaling(1, 1, false, 100), "old", "old"},
        MeteringCase{"field voltage zero", 12, "0", Scaling(1, 1), "old", "0.000"},
        MeteringCase{"field current kilo", 13, "2500000", Scaling(1, 1), "", "2.500k"},
        MeteringCase{"aux input -12340", 14, "-12340", Scaling(1, 1), "", "-12.34"},
        MeteringCase{"aux input -5000", 14, "-5000", Scaling(1, 1), "", "-5.000"},
        MeteringCase{"aux input 25000", 14, "25000", Scaling(1, 1), "", "25.00"},
        MeteringCase{"phase angle plain", 18, "-12", Scaling(1, 1), "", "-12"},
        MeteringCase{"blanks around a number", 10, "  601 ", Scaling(1, 1), "", "60.10"},
        MeteringCase{"not a number keeps", 1, "12a", Scaling(1, 1), "old", "old"},
        MeteringCase{"a point in a comma-free number", 1, "1.5.0", Scaling(1, 1), "old", "old"}),
    [](const ::testing::TestParamInfo<MeteringCase>& info) { return std::to_string(info.index); });

// The two blank lines at the head take no slot: 4800 and 4700 fill the first two texts, and every
// text after them keeps its old value.
TEST(MeteringRecord, MissingLinesKeepTheirTexts)
{
    std::array<QString, MeterTextCount> texts;
    texts.fill(QStringLiteral("old"));
    ParseMeteringRecord(QStringLiteral("\r\n\r\n4800\r\n4700\r\nPCMT\r\n> "), Scaling(1, 1), u'.', texts);
    EXPECT_EQ(texts[0], QStringLiteral("480.0"));
    EXPECT_EQ(texts[1], QStringLiteral("470.0"));
    for (std::size_t i = 2; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], QStringLiteral("old")) << i;
}

// The separator passed in replaces the point in the written text, so 1234 becomes 123,4.
TEST(MeteringRecord, CommaLocaleWritesItsSeparator)
{
    std::array<QString, MeterTextCount> texts;
    ParseMeteringRecord(MeteringReply({{1, "1234"}}), Scaling(1, 1), u',', texts);
    EXPECT_EQ(texts[0], QStringLiteral("123,4"));
}

// One line of a step-response record; std::nullopt in text means the parser gives no text for that
// line.
struct StepCase {
    const char* name;
    int line;
    QString value;
    MeterScaling scaling;
    std::optional<QString> text;
};

class StepResponseLineTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepResponseLineTest, LineIsScaledAndWritten)
{
    const StepCase& c = GetParam();
    // Lines not under test hold 0. The record opens with PCET, its five values follow, and the
    // prompt ends it.
    QStringList lines{"0", "0", "0", "0", "0"};
    lines[c.line - 1] = c.value;
    const QString reply = QStringLiteral("PCET\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n> \n\r");
    const StepResponseUpdate update = ParseStepResponseRecord(reply, c.scaling, u'.');
    EXPECT_EQ(update.values[std::size_t(c.line - 1)], c.text) << c.name;
}

// Unlike the metering record, a negative step-response voltage is written as it is (-25 gives
// -2.500), while a negative field current still becomes 0.000. The var value 1500 reads 15.00k,
// and with the one-amp input it reads 3.000k, a fifth of that; 10000000 gives no text. The status
// line is written as its magnitude with a leading space, so -40 becomes " 40".
INSTANTIATE_TEST_SUITE_P(
    Records, StepResponseLineTest,
    ::testing::Values(StepCase{"field current", 1, "1234", Scaling(1, 1), QStringLiteral("1.234")},
                      StepCase{"negative field current is zero", 1, "-5", Scaling(1, 1), QStringLiteral("0.000")},
                      StepCase{"voltage", 2, "2400", Scaling(1, 1), QStringLiteral("240.0")},
                      StepCase{"voltage kilo", 2, "2400", Scaling(100, 1), QStringLiteral("24.00k")},
                      StepCase{"negative voltage as it is", 2, "-25", Scaling(1, 1), QStringLiteral("-2.500")},
                      StepCase{"var", 3, "1500", Scaling(1, 1), QStringLiteral("15.00k")},
                      StepCase{"var one amp", 3, "1500", Scaling(1, 1, true), QStringLiteral("3.000k")},
                      StepCase{"var too large", 3, "10000000", Scaling(1, 1), std::nullopt},
                      StepCase{"power factor", 4, "-850", Scaling(1, 1), QStringLiteral("-0.850")},
                      StepCase{"status magnitude", 5, "-40", Scaling(1, 1), QStringLiteral(" 40")},
                      StepCase{"not a number", 4, "abc", Scaling(1, 1), std::nullopt}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::to_string(info.index); });

TEST(StepResponseRecord, StatusAlsoGoesToTheMeterTexts)
{
    std::array<QString, StepResponseValueCount> values;
    std::array<QString, MeterTextCount> meterText;
    meterText[2] = QStringLiteral("kept");
    // The status value 8 on the fifth line goes both to the step-response values and to the meter
    // text at StatusTextIndex. The preset "kept" at index 2 shows that no other meter text is
    // written.
    const QString reply = QStringLiteral("PCET\r\n1500\r\n4800\r\n527\r\n850\r\n8\r\n> \n\r");
    ApplyStepResponseUpdate(ParseStepResponseRecord(reply, Scaling(1, 1), u'.'), values, meterText);
    EXPECT_EQ(values, (std::array<QString, 5>{"1.500", "480.0", "5.270k", "0.850", " 8"}));
    EXPECT_EQ(meterText[StatusTextIndex], QStringLiteral(" 8"));
    EXPECT_EQ(meterText[2], QStringLiteral("kept"));
}

TEST(StepResponseRecord, EchoLineIsNotAValue)
{
    // Without the PCET line the reply is only an echo, so even a number on it yields no value.
    const StepResponseUpdate update = ParseStepResponseRecord(QStringLiteral("1234"), Scaling(1, 1), u'.');
    for (const auto& v : update.values)
        EXPECT_FALSE(v.has_value());
}

TEST(StepResponseRecord, CommaLocaleCutsPointNumbers)
{
    const QString reply = QStringLiteral("PCET\r\n1.23456\r\n250.5\r\n0.5\r\n0\r\n8.0\r\n> ");
    // With a comma separator the point numbers are cut, not rounded: 1.23456 shows as 1,234 rather
    // than 1,235.
    const StepResponseUpdate update = ParseStepResponseRecord(reply, Scaling(1, 1), u',');
    EXPECT_EQ(update.values[0], QStringLiteral("1,234"));
    EXPECT_EQ(update.values[1], QStringLiteral("250,5"));
    EXPECT_EQ(update.values[2], QStringLiteral("500"));
    // The cut status text stays out of the meter texts.
    EXPECT_EQ(update.values[4], QStringLiteral("8"));
    EXPECT_FALSE(update.statusText.has_value());
}

// One status word with the eight lamp colours and the alarm light it should give; std::nullopt for
// the light means the light is left as it was.
struct LampCase {
    double status;
    std::array<LampColour, 8> lamps;
    std::optional<LampColour> light;
};

TEST(StatusLamps, MeteringLampsFollowTheBits)
{
    using enum LampColour;
    // The lamps don't follow bit order. Bits 8 and 64 light lamps 0 and 3, and bits 1 and 2 light
    // lamps 5 and 6 without touching the alarm light. Bit 128 lights lamp 7 and the light.
    const std::vector<LampCase> cases{
        {0, {Black, Black, Black, Black, Black, Black, Black, Black}, Black},
        {3, {Black, Black, Black, Black, Black, Red, Red, Black}, std::nullopt},
        {128, {Black, Black, Black, Black, Black, Black, Black, Red}, Red},
        {8 + 64, {Red, Black, Black, Red, Black, Black, Black, Black}, Red},
        {255, {Red, Red, Red, Red, Red, Red, Red, Red}, Red},
        {1e12, {Red, Red, Red, Red, Red, Red, Red, Red}, Red}, // saturates to all bits but the sign
    };
    for (const LampCase& c : cases) {
        const AlarmLamps lamps = MeteringAlarmLamps(c.status);
        EXPECT_EQ(lamps.lamps, c.lamps) << c.status;
        EXPECT_EQ(lamps.alarmLight, c.light) << c.status;
    }
}

TEST(StatusLamps, AnalysisLampsFollowTheBits)
{
    using enum LampColour;
    // 40 is bits 8 and 32 and lights the first two analysis lamps; 128 lights the last.
    EXPECT_EQ(AnalysisAlarmLamps(40).lamps, (std::array{Red, Red, Black, Black, Black, Black}));
    EXPECT_EQ(AnalysisAlarmLamps(40).alarmLight, Red);
    EXPECT_EQ(AnalysisAlarmLamps(128).lamps, (std::array{Black, Black, Black, Black, Black, Red}));
    EXPECT_EQ(AnalysisAlarmLamps(0).alarmLight, Black);
    // Bits 1 and 2 light nothing and leave the light alone.
    EXPECT_EQ(AnalysisAlarmLamps(3).lamps, (std::array{Black, Black, Black, Black, Black, Black}));
    EXPECT_EQ(AnalysisAlarmLamps(3).alarmLight, std::nullopt);
}

TEST(StatusLamps, SwitchWordsOnlyFromTheirTable)
{
    // Only words made of the decimal digits 0 and 1, up to three of them, decode, and the hundreds
    // digit gives the first state, so 101 is {true, false, true}. A fourth digit, a 2, a negative
    // or fractional word, infinity and NaN give std::nullopt.
    const std::vector<std::pair<double, std::optional<SwitchStates>>> cases{
        {111, SwitchStates{true, true, true}},   {110, SwitchStates{true, true, false}},
        {101, SwitchStates{true, false, true}},  {100, SwitchStates{true, false, false}},
        {11, SwitchStates{false, true, true}},   {10, SwitchStates{false, true, false}},
        {1, SwitchStates{false, false, true}},   {0, SwitchStates{false, false, false}},
        {1000, std::nullopt},                    {10000, std::nullopt},
        {11000, std::nullopt},                   {2, std::nullopt},
        {-1, std::nullopt},                      {100.5, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(DecodeSwitchStates(word), expected) << word;
}

TEST(StatusLamps, ModeLamps)
{
    using enum LampColour;
    // Each check picks one lamp for a mode value. Control mode 1 lights FCR green and 2 lights AVR
    // green. Operating mode 2 lights var, 1 lights pf, and 0 turns off red. Voltage matching 1
    // lights on, and 7 lights off red.
    EXPECT_EQ(ControlModeLampsFor(1).fcr, Green);
    EXPECT_EQ(ControlModeLampsFor(2).avr, Green);
    EXPECT_EQ(OperatingModeLampsFor(2).var, Green);
    EXPECT_EQ(OperatingModeLampsFor(1).pf, Green);
    EXPECT_EQ(OperatingModeLampsFor(0).off, Red);
    EXPECT_EQ(VoltageMatchingLampsFor(1).on, Green);
    EXPECT_EQ(VoltageMatchingLampsFor(7).off, Red);
}

TEST(NumberText, SignedPlainTexts)
{
    // Positive values get a leading space where negatives show their minus, and 0.1 * 3, which is
    // not exactly 0.3 in binary, still prints as 0.3.
    EXPECT_EQ(SignedPlainText(10, u'.'), QStringLiteral(" 10"));
    EXPECT_EQ(SignedPlainText(-0.6, u','), QStringLiteral("-0,6"));
    EXPECT_EQ(SignedPlainText(0.1 * 3, u'.'), QStringLiteral(" 0.3"));
}

// The metering labels write through the program's one formatter: a value the settings
// screens round up (1.005 in "0.00" is 1.01) rounds up here too, halves of negative
// values go away from zero and kilo-units keep their letter.
TEST(NumberText, MeterValuesRoundAsTheSettingsScreensDo)
{
    struct Case {
        FormatSet set;
        double value;
        const char* expected;
    };
    // 1234.5 rounds its half up to 1.235k, and -0.9995 rounds away from zero to -1.000. 12345678
    // in the response-voltage set shows as 12346k, rounded to whole kilo-units.
    const Case cases[] = {
        {FormatSet::Voltage, 10.005, "10.01"},
        {FormatSet::Voltage, 1234.5, "1.235k"},
        {FormatSet::Frequency, 60.005, "60.01"},
        {FormatSet::PowerFactor, -0.9995, "-1.000"},
        {FormatSet::ResponsePowerFactor, 0.0005, "0.001"},
        {FormatSet::ResponseVoltage, 12345678, "12346k"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMeterValue(c.set, c.value, u'.'), QString::fromLatin1(c.expected)) << c.value;
}

} // namespace
} // namespace tarn::metering
