/*
 * Tests the settings text of the print-out. SettingSectionLines gives "Caption:" lines whose
 * values all start at SettingValueColumn. PrintCurrentSettings adds section banners, blank lines
 * and a closing line around them. Each case sets single items in a fresh LinkState's UnitSettings
 * arrays. ValueOf then takes the text printed after the caption and compares it with the expected
 * value and unit.
 */
#include "configurator/screens/printout/settings_lines.h"

#include "tests/configurator/screens/printout/qstring_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace tarn::screens::printout {
namespace {

using tarn::link::LinkState;

// The value and unit printed after a caption, or nothing when the line is missing.
std::optional<QString> ValueOf(const QStringList& lines, const QString& caption)
{
    for (const QString& line : lines) {
        // Matching on the caption plus ':' keeps "Voltage Matching" from hitting "Voltage Matching
        // Speed", which has a blank there. SettingValueColumn counts from 1, hence the -1 for the
        // index. A line too short to reach that column is skipped.
        if (line.startsWith(caption + u':') && line.size() >= SettingValueColumn - 1)
            return line.mid(SettingValueColumn - 1);
    }
    return std::nullopt;
}

// Items count from 1 like the unit's item numbers, so item 5 writes index 4. The value is cast to
// the array's element type.
template <typename Array>
void SetItem(Array& values, int item, double value)
{
    values[static_cast<std::size_t>(item - 1)] = static_cast<typename Array::value_type>(value);
}

struct ValueCase {
    const char* caption;
    std::function<void(tarn::link::UnitSettings&)> set;
    const char* printed;
};

TEST(SettingLines, EveryValueInItsColumn)
{
    using U = tarn::link::UnitSettings;
    // Stored numbers are scaled by item. For example, CnfValues item 11 of 1200 prints "120 V",
    // and RegValues are in hundredths, so 16712 prints "167.12". Trailing zeros are dropped, so
    // 18800 prints "188". Cases with an empty setter check what a default state prints.
    const std::vector<ValueCase> cases = {
        {"Control Mode", [](U& u) { SetItem(u.SysValues, 5, 1); }, "FCR (Manual)"},
        {"Control Mode", [](U& u) { SetItem(u.SysValues, 5, 0); }, "AVR (Auto)"},
        {"Operating Status", [](U& u) { SetItem(u.SysValues, 6, 2); }, "VAR"},
        {"Operating Status", [](U& u) { SetItem(u.SysValues, 6, 1); }, "PF"},
        {"Operating Status", [](U& u) { SetItem(u.SysValues, 6, 0); }, "Droop (VAR/PF Off)"},
        {"Sensing Voltage Type", [](U& u) { SetItem(u.CnfValues, 2, 1); }, "Three Phase"},
        {"Sensing Voltage Type", [](U& u) { SetItem(u.CnfValues, 2, 0); }, "Single Phase"},
        {"Limiter Mode", [](U& u) { SetItem(u.SysValues, 8, 1); }, "OEL"},
        {"Limiter Mode", [](U& u) { SetItem(u.SysValues, 8, 0); }, "None"},
        {"Generator Frequency", [](U& u) { SetItem(u.CnfValues, 5, 1); }, "50 Hz"},
        {"Generator Frequency", [](U& u) { SetItem(u.CnfValues, 5, 0); }, "60 Hz"},
        {"Regulator Sensing Voltage", [](U& u) { SetItem(u.CnfValues, 11, 1200); }, "120 V"},
        {"Regulator Sensing Current", [](U& u) { SetItem(u.CnfValues, 18, 5000); }, "5 A"},
        {"Generator PT Ratio", [](U& u) { SetItem(u.CnfValues, 14, 250); }, "2.5"},
        {"Generator CT Ratio", [](U& u) { SetItem(u.CnfValues, 15, 1005); }, "100.5"},
        {"AVR Setpoint", [](U& u) { SetItem(u.SetValues, 2, 2405); }, "240.5 V"},
        {"AVR Minimum Setpoint", [](U& u) { SetItem(u.SetValues, 3, 204.5); }, "204.5 V"},
        {"AVR Maximum Setpoint", [](U& u) { SetItem(u.SetValues, 4, 264); }, "264 V"},
        {"Fine Voltage Adjustment Band", [](U& u) { SetItem(u.RegValues, 12, 1000); }, "10%"},
        {"Droop Setting", [](U& u) { SetItem(u.CntValues, 10, 425); }, "4.25%"},
        {"FCR Setpoint", [](U& u) { SetItem(u.SetValues, 6, 150); }, "1.5 A"},
        {"FCR Minimum Setpoint", [](U&) {}, "0 A"},
        {"FCR Maximum Setpoint", [](U&) {}, "7 A"},
        {"VAR Setpoint", [](U& u) { SetItem(u.SetValues, 10, -255); }, "-25.5%"},
        {"Maximum Underexcited Setpoint", [](U&) {}, "-100%"},
        {"Maximum Overexcited Setpoint", [](U&) {}, "100%"},
        {"PF Setpoint", [](U& u) { SetItem(u.SetValues, 14, 800); }, "0.8"},
        {"Maximum Leading PF Setpoint", [](U&) {}, "-0.6"},
        {"Maximum Lagging PF Setpoint", [](U&) {}, "0.6"},
        {"Generator Voltage Soft Start Time", [](U& u) { SetItem(u.CntValues, 3, 300); }, "3 sec"},
        {"Underfrequency Setting - Corner Frequency", [](U& u) { SetItem(u.CntValues, 4, 5700); }, "57 Hz"},
        {"Underfrequency Setting - Slope", [](U& u) { SetItem(u.CntValues, 5, 150); }, "1.5 V/Hz"},
        {"Engine Unloading Activation Frequency", [](U& u) { SetItem(u.CntValues, 13, 5800); }, "58 Hz"},
        {"Engine Unloading Activation Rate", [](U& u) { SetItem(u.CntValues, 16, 5); }, "0.05 Hz/25msec"},
        {"Engine Unloading Droop Percentage", [](U& u) { SetItem(u.CntValues, 14, 1000); }, "10%"},
        {"Engine Unloading Droop Time", [](U& u) { SetItem(u.CntValues, 15, 250); }, "2.5 sec"},
        {"Stability Range", [](U& u) { SetItem(u.RegValues, 11, 2100); }, "21"},
        {"AVR/FCR - Proportional Gain KP", [](U& u) { SetItem(u.RegValues, 4, 18800); }, "188"},
        {"AVR/FCR - Integral Gain KI", [](U& u) { SetItem(u.RegValues, 5, 16712); }, "167.12"},
        {"AVR/FCR - Derivative Gain KD", [](U& u) { SetItem(u.RegValues, 6, 5900); }, "59"},
        {"AVR/FCR - Gain TD", [](U& u) { SetItem(u.RegValues, 7, 1); }, "0.01"},
        {"AVR - Loop Gain Kg", [](U& u) { SetItem(u.RegValues, 8, 100); }, "1"},
        {"FCR - Loop Gain Kg", [](U& u) { SetItem(u.RegValues, 10, 2550); }, "25.5"},
        {"PF - Integral Gain KI", [](U& u) { SetItem(u.VpfValues, 8, 101); }, "1.01"},
        {"VAR - Integral Gain KI", [](U& u) { SetItem(u.VpfValues, 6, 202); }, "2.02"},
        {"VAR - Loop Gain Kg", [](U& u) { SetItem(u.VpfValues, 7, 303); }, "3.03"},
        {"PF - Loop Gain Kg", [](U& u) { SetItem(u.VpfValues, 9, 404); }, "4.04"},
        {"OEL - Integral Gain KI", [](U& u) { SetItem(u.LimValues, 5, 505); }, "5.05"},
        {"OEL - Loop Gain Kg", [](U& u) { SetItem(u.LimValues, 6, 606); }, "6.06"},
        {"OEL Current Level", [](U& u) { SetItem(u.LimValues, 2, 7500); }, "7.5 A"},
        {"OEL Alarm Time Delay", [](U& u) { SetItem(u.PrtValues, 6, 10); }, "10 sec"},
        {"OEL Hardware Shutdown", [](U& u) { SetItem(u.PrtValues, 3, 1); }, "Enabled"},
        {"OEL Hardware Shutdown", [](U& u) { SetItem(u.PrtValues, 3, 0); }, "Disabled"},
        {"Loss of Sensing Voltage Option", [](U& u) { SetItem(u.PrtValues, 4, 2); }, "Transfer To FCR"},
        {"Loss of Sensing Voltage Option", [](U& u) { SetItem(u.PrtValues, 4, 0); }, "Shutdown Regulator"},
        {"Loss Of Sensing Time Delay", [](U& u) { SetItem(u.PrtValues, 16, 15); }, "1.5 sec"},
        {"Loss of Sensing Hardware Shutdown",
         [](U& u) {
             // Hardware shutdown is set in both cases. It prints Enabled only while the
             // sensing-loss option, item 4, is 0; with 1 it prints Disabled.
             SetItem(u.PrtValues, 10, 1);
             SetItem(u.PrtValues, 4, 0);
         },
         "Enabled"},
        {"Loss of Sensing Hardware Shutdown",
         [](U& u) {
             SetItem(u.PrtValues, 10, 1);
             SetItem(u.PrtValues, 4, 1);
         },
         "Disabled"},
        {"Field Overvoltage Level", [](U& u) { SetItem(u.PrtValues, 13, 90); }, "90 Vdc"},
        {"Field Overvoltage Hardware Shutdown", [](U& u) { SetItem(u.PrtValues, 11, 1); }, "Enabled"},
        {"Generator Overvoltage Level", [](U& u) { SetItem(u.PrtValues, 12, 120); }, "120%"},
        {"Generator Overvoltage Hardware Shutdown", [](U& u) { SetItem(u.PrtValues, 9, 0); }, "Disabled"},
    };
    for (const ValueCase& c : cases) {
        // A fresh state per case keeps one case's setting from leaking into the next.
        LinkState state;
        c.set(state.UnitSettings);
        EXPECT_EQ(ValueOf(SettingSectionLines(state), QString::fromLatin1(c.caption)), QString::fromLatin1(c.printed))
            << c.caption;
    }
}

TEST(SettingLines, CommaLocaleWritesCommas)
{
    LinkState state;
    state.DecimalSeparator = u',';
    // SetValues[13] is item 14, the PF setpoint, and CntValues[9] is item 10, droop. The fixed PF
    // limits are printed with the comma too.
    state.UnitSettings.SetValues[13] = 800;
    state.UnitSettings.CntValues[9] = 425;
    const QStringList lines = SettingSectionLines(state);
    EXPECT_EQ(ValueOf(lines, QStringLiteral("PF Setpoint")), QStringLiteral("0,8"));
    EXPECT_EQ(ValueOf(lines, QStringLiteral("Droop Setting")), QStringLiteral("4,25%"));
    EXPECT_EQ(ValueOf(lines, QStringLiteral("Maximum Leading PF Setpoint")), QStringLiteral("-0,6"));
    EXPECT_EQ(ValueOf(lines, QStringLiteral("Maximum Lagging PF Setpoint")), QStringLiteral("0,6"));
}

TEST(SettingLines, ExactLineAndColumns)
{
    LinkState state;
    state.UnitSettings.CnfValues[10] = 1200;
    const QStringList lines = SettingSectionLines(state);
    // "Regulator Sensing Voltage:" is 26 characters. With 31 blanks the value starts at index 57,
    // so SettingValueColumn is 58.
    EXPECT_TRUE(lines.contains(QStringLiteral("Regulator Sensing Voltage:") + QString(31, u' ') + "120 V"));
    for (const QString& line : lines) {
        // Empty lines and banner lines starting with '*' have no caption, so they are skipped.
        if (line.isEmpty() || line.startsWith(u'*'))
            continue;
        const qsizetype colon = line.indexOf(u':');
        ASSERT_GT(colon, 0) << line.toStdString();
        EXPECT_EQ(line.indexOf(QRegularExpression(QStringLiteral("\\S")), colon + 1), SettingValueColumn - 1)
            << line.toStdString();
    }
}

TEST(SettingLines, SectionsBannersAndClosingLine)
{
    LinkState state;
    const QStringList lines = PrintCurrentSettings(state);
    const QStringList banners = {
        "************************* System Configuration *************************",
        "************************** Setting Adjustments *************************",
        "***************************** Control Gains ****************************",
        "************************** Protection Settings *************************",
    };
    // Each banner is 72 wide, comes after the one before it and follows an empty line. The list
    // starts with an empty line and ends with an empty line and the 64-character closing line.
    qsizetype previous = -1;
    for (const QString& banner : banners) {
        EXPECT_EQ(banner.size(), 72);
        const qsizetype at = lines.indexOf(banner);
        ASSERT_GT(at, previous) << banner.toStdString();
        EXPECT_TRUE(lines.at(at - 1).isEmpty());
        previous = at;
    }
    EXPECT_TRUE(lines.first().isEmpty());
    EXPECT_EQ(lines.last(), PrintOutClosingLine);
    EXPECT_EQ(lines.last().size(), 64);
    EXPECT_TRUE(lines.at(lines.size() - 2).isEmpty());
    EXPECT_EQ(PrintOutClosingLine.indexOf(u' '), 18);
}

TEST(SettingLines, LinkOnlyLines)
{
    struct Case {
        const char* name;
        bool open;
        bool modelA;
        bool shown;
    };
    const Case cases[] = {
        {"Offline", false, false, false},
        {"ConnectedModelA", true, true, false},
        {"Connected", true, false, true},
    };
    for (const Case& c : cases) {
        LinkState state;
        // The three lines appear only with the port open and a unit that is not model A.
        state.CommPortOpen = c.open;
        state.UnitIsModelA = c.modelA;
        // These are items 9, 17 and 8. They print as On, 120 and 2.5 sec.
        state.UnitSettings.SysValues[8] = 1;
        state.UnitSettings.CnfValues[16] = 12000;
        state.UnitSettings.CntValues[7] = 250;
        const QStringList lines = SettingSectionLines(state);
        const auto voltageMatching = ValueOf(lines, QStringLiteral("Voltage Matching"));
        const auto busPt = ValueOf(lines, QStringLiteral("Bus PT Ratio"));
        const auto speed = ValueOf(lines, QStringLiteral("Voltage Matching Speed"));
        if (c.shown) {
            EXPECT_EQ(voltageMatching, QStringLiteral("On")) << c.name;
            EXPECT_EQ(busPt, QStringLiteral("120")) << c.name;
            EXPECT_EQ(speed, QStringLiteral("2.5 sec")) << c.name;
            // Each in its place: after Control Mode's neighbours, not at the end.
            EXPECT_EQ(lines.indexOf(QRegularExpression(QStringLiteral("^Voltage Matching:.*"))),
                      lines.indexOf(QRegularExpression(QStringLiteral("^Operating Status:.*"))) + 1);
        } else {
            // None of the three captions may appear in any form.
            EXPECT_FALSE(voltageMatching || busPt || speed) << c.name;
        }
    }
}

} // namespace
} // namespace tarn::screens::printout
