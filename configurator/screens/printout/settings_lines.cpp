#include "configurator/screens/printout/settings_lines.h"

#include "configurator/link/common/number_format.h"

#include <algorithm>
#include <functional>

namespace tarn::screens::printout {

namespace {

using tarn::link::LinkState;
using Value = std::function<QString(const LinkState&)>;

struct Line {
    const char* caption;
    Value value;
    const char* unit;
    // Only while connected to a unit that is not the A model.
    bool linkOnly = false;
};

template <typename Array>
auto Item(const Array& values, int item)
{
    return values[static_cast<std::size_t>(item - 1)];
}

QString Plain(const LinkState& s, double value)
{
    return tarn::link::PlainNumber(value, s.DecimalSeparator);
}

// An item divided by its scale.
Value Scaled(std::function<double(const LinkState&)> item, double scale)
{
    return [item = std::move(item), scale](const LinkState& s) { return Plain(s, item(s) / scale); };
}

Value Fixed(QString text)
{
    return [text = std::move(text)](const LinkState&) { return text; };
}

Value Choice(std::function<bool(const LinkState&)> when, const char* yes, const char* no)
{
    return [when = std::move(when), yes, no](const LinkState& s) {
        return QString::fromLatin1(when(s) ? yes : no);
    };
}

#define CNF(n) [](const LinkState& s) { return double(Item(s.UnitSettings.CnfValues, n)); }
#define SYS(n) Item(s.UnitSettings.SysValues, n)
#define SET(n) [](const LinkState& s) { return Item(s.UnitSettings.SetValues, n); }
#define CNT(n) [](const LinkState& s) { return double(Item(s.UnitSettings.CntValues, n)); }
#define REG(n) [](const LinkState& s) { return double(Item(s.UnitSettings.RegValues, n)); }
#define VPF(n) [](const LinkState& s) { return double(Item(s.UnitSettings.VpfValues, n)); }
#define LIM(n) [](const LinkState& s) { return double(Item(s.UnitSettings.LimValues, n)); }
#define PRT(n) [](const LinkState& s) { return double(Item(s.UnitSettings.PrtValues, n)); }

struct Section {
    const char* banner;
    std::vector<Line> lines;
};

const std::vector<Section>& Sections()
{
    static const std::vector<Section> sections = {
        {"************************* System Configuration *************************",
         {
             {"Control Mode", Choice([](const LinkState& s) { return SYS(5) == 1; }, "FCR (Manual)", "AVR (Auto)"), ""},
             {"Operating Status",
              [](const LinkState& s) {
                  return QString::fromLatin1(SYS(6) == 2 ? "VAR" : SYS(6) == 1 ? "PF" : "Droop (VAR/PF Off)");
              },
              ""},
             {"Voltage Matching", Choice([](const LinkState& s) { return SYS(9) == 1; }, "On", "Off"), "", true},
             {"Sensing Voltage Type",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.CnfValues, 2) == 1; }, "Three Phase",
                     "Single Phase"),
              ""},
             {"Limiter Mode", Choice([](const LinkState& s) { return SYS(8) == 1; }, "OEL", "None"), ""},
             {"Generator Frequency",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.CnfValues, 5) == 1; }, "50 Hz", "60 Hz"), ""},
             {"Regulator Sensing Voltage", Scaled(CNF(11), 10), " V"},
             {"Regulator Sensing Current", Scaled(CNF(18), 1000), " A"},
             {"Generator PT Ratio", Scaled(CNF(14), 100), ""},
             {"Generator CT Ratio", Scaled(CNF(15), 10), ""},
             {"Bus PT Ratio", Scaled(CNF(17), 100), "", true},
         }},
        {"************************** Setting Adjustments *************************",
         {
             {"AVR Setpoint", Scaled(SET(2), 10), " V"},
             {"AVR Minimum Setpoint", Scaled(SET(3), 1), " V"},
             {"AVR Maximum Setpoint", Scaled(SET(4), 1), " V"},
             {"Fine Voltage Adjustment Band", Scaled(REG(12), 100), "%"},
             {"Droop Setting", Scaled(CNT(10), 100), "%"},
             {"FCR Setpoint", Scaled(SET(6), 100), " A"},
             {"FCR Minimum Setpoint", Fixed(QStringLiteral("0")), " A"},
             {"FCR Maximum Setpoint", Fixed(QStringLiteral("7")), " A"},
             {"VAR Setpoint", Scaled(SET(10), 10), "%"},
             {"Maximum Underexcited Setpoint", Fixed(QStringLiteral("-100")), "%"},
             {"Maximum Overexcited Setpoint", Fixed(QStringLiteral("100")), "%"},
             {"PF Setpoint", Scaled(SET(14), 1000), ""},
             {"Maximum Leading PF Setpoint",
              [](const LinkState& s) { return QStringLiteral("-0") + s.DecimalSeparator + u'6'; }, ""},
             {"Maximum Lagging PF Setpoint",
              [](const LinkState& s) { return QStringLiteral("0") + s.DecimalSeparator + u'6'; }, ""},
             {"Generator Voltage Soft Start Time", Scaled(CNT(3), 100), " sec"},
             {"Voltage Matching Speed", Scaled(CNT(8), 100), " sec", true},
             {"Underfrequency Setting - Corner Frequency", Scaled(CNT(4), 100), " Hz"},
             {"Underfrequency Setting - Slope", Scaled(CNT(5), 100), " V/Hz"},
             {"Engine Unloading Activation Frequency", Scaled(CNT(13), 100), " Hz"},
             {"Engine Unloading Activation Rate", Scaled(CNT(16), 100), " Hz/25msec"},
             {"Engine Unloading Droop Percentage", Scaled(CNT(14), 100), "%"},
             {"Engine Unloading Droop Time", Scaled(CNT(15), 100), " sec"},
         }},
        {"***************************** Control Gains ****************************",
         {
             {"Stability Range", Scaled(REG(11), 100), ""},
             {"AVR/FCR - Proportional Gain KP", Scaled(REG(4), 100), ""},
             {"AVR/FCR - Integral Gain KI", Scaled(REG(5), 100), ""},
             {"AVR/FCR - Derivative Gain KD", Scaled(REG(6), 100), ""},
             {"AVR/FCR - Gain TD", Scaled(REG(7), 100), ""},
             {"AVR - Loop Gain Kg", Scaled(REG(8), 100), ""},
             {"FCR - Loop Gain Kg", Scaled(REG(10), 100), ""},
             {"PF - Integral Gain KI", Scaled(VPF(8), 100), ""},
             {"VAR - Integral Gain KI", Scaled(VPF(6), 100), ""},
             {"VAR - Loop Gain Kg", Scaled(VPF(7), 100), ""},
             {"PF - Loop Gain Kg", Scaled(VPF(9), 100), ""},
             {"OEL - Integral Gain KI", Scaled(LIM(5), 100), ""},
             {"OEL - Loop Gain Kg", Scaled(LIM(6), 100), ""},
         }},
        {"************************** Protection Settings *************************",
         {
             {"OEL Current Level", Scaled(LIM(2), 1000), " A"},
             {"OEL Alarm Time Delay", Scaled(PRT(6), 1), " sec"},
             {"OEL Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 3) == 1; }, "Enabled", "Disabled"),
              ""},
             {"Loss of Sensing Voltage Option",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 4) != 0; }, "Transfer To FCR",
                     "Shutdown Regulator"),
              ""},
             {"Loss Of Sensing Time Delay", Scaled(PRT(16), 10), " sec"},
             {"Loss of Sensing Hardware Shutdown",
              Choice(
                  [](const LinkState& s) {
                      return Item(s.UnitSettings.PrtValues, 10) == 1 && Item(s.UnitSettings.PrtValues, 4) == 0;
                  },
                  "Enabled", "Disabled"),
              ""},
             {"Field Overvoltage Level", Scaled(PRT(13), 1), " Vdc"},
             {"Field Overvoltage Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 11) == 1; }, "Enabled",
                     "Disabled"),
              ""},
             {"Generator Overvoltage Level", Scaled(PRT(12), 1), "%"},
             {"Generator Overvoltage Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 9) == 1; }, "Enabled", "Disabled"),
              ""},
         }},
    };
    return sections;
}

#undef CNF
#undef SYS
#undef SET
#undef CNT
#undef REG
#undef VPF
#undef LIM
#undef PRT

} // namespace

QString SettingLine(const QString& caption, const QString& value, const QString& unit)
{
    const qsizetype blanks = std::max<qsizetype>(0, SettingValueColumn - 2 - caption.size());
    return caption + u':' + QString(blanks, u' ') + value + unit;
}

QStringList SettingSectionLines(const LinkState& state)
{
    const bool linked = state.CommPortOpen && !state.UnitIsModelA;
    QStringList lines;
    for (const Section& section : Sections()) {
        lines.append(QString());
        lines.append(QString::fromLatin1(section.banner));
        for (const Line& line : section.lines) {
            if (line.linkOnly && !linked)
                continue;
            lines.append(SettingLine(QString::fromLatin1(line.caption), line.value(state),
                                     QString::fromLatin1(line.unit)));
        }
    }
    return lines;
}

QStringList PrintCurrentSettings(const LinkState& state)
{
    QStringList lines = SettingSectionLines(state);
    lines.append(QString());
    lines.append(PrintOutClosingLine);
    return lines;
}

} // namespace tarn::screens::printout
