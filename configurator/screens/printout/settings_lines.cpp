/*
 * Turns the model's settings into the print-out's text lines. A static table of four sections
 * lists, for each setting, its caption, a function that reads and formats the value from the
 * LinkState, its unit and whether it needs a linked unit. The small builders Scaled, Box, Fixed
 * and Choice produce those functions. SettingSectionLines walks the table in order and formats
 * each kept line through SettingLine, and PrintCurrentSettings adds the closing line. The text
 * save also calls SettingSectionLines, so the printed page and the text file list the same
 * settings.
 */
#include "configurator/screens/printout/settings_lines.h"

#include "configurator/link/common/number_format.h"
#include "configurator/screens/box_tables.h"

#include <algorithm>
#include <functional>

namespace tarn::screens::printout {

namespace {

using tarn::link::LinkState;
using Value = std::function<QString(const LinkState&)>;

// One printed setting. Caption and unit are Latin-1 texts, and value is called with the current
// state on each print, so the table holds no setting values itself.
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
    // Item numbers are 1-based: item 1 reads values[0].
    return values[static_cast<std::size_t>(item - 1)];
}

QString Plain(const LinkState& s, double value)
{
    // Formatting uses the state's decimal separator.
    return tarn::link::PlainNumber(value, s.DecimalSeparator);
}

// An item divided by its scale.
Value Scaled(std::function<double(const LinkState&)> item, double scale)
{
    // The item function is called at print time and its result divided by scale; scale 1 prints
    // the raw value.
    return [item = std::move(item), scale](const LinkState& s) { return Plain(s, item(s) / scale); };
}

// A screen box's setting as its table gives it: the item divided by the box's scale.
Value Box(tarn::link::Screen screen, int box)
{
    // The box's setting is looked up once, when the table is first built. Each box named in the
    // table must have a setting, because the lookup result is dereferenced.
    const BoxSetting setting = *SettingOfBox(screen, box);
    return [setting](const LinkState& s) {
        // An item the model does not hold prints as 0.
        return Plain(s, s.UnitSettings.item(setting.group, setting.item).value_or(0) / setting.scale);
    };
}

constexpr tarn::link::Screen SC = tarn::link::Screen::SystemConfig;
constexpr tarn::link::Screen SA = tarn::link::Screen::Adjustments;
constexpr tarn::link::Screen CG = tarn::link::Screen::ControlGain;
constexpr tarn::link::Screen PS = tarn::link::Screen::Protection;

Value Fixed(QString text)
{
    return [text = std::move(text)](const LinkState&) { return text; };
}

Value Choice(std::function<bool(const LinkState&)> when, const char* yes, const char* no)
{
    return [when = std::move(when), yes, no](const LinkState& s) {
        // There are only two texts. For example, Generator Frequency prints 60 Hz for any
        // configuration value other than 1.
        return QString::fromLatin1(when(s) ? yes : no);
    };
}

// SYS reads a 1-based system item through the `s` of the lambda it sits in. SET builds a whole
// lambda for a set item, for Scaled to divide.
#define SYS(n) Item(s.UnitSettings.SysValues, n)
#define SET(n) [](const LinkState& s) { return Item(s.UnitSettings.SetValues, n); }

struct Section {
    const char* banner;
    std::vector<Line> lines;
};

const std::vector<Section>& Sections()
{
    // Built once, on the first call, and kept for the program run; the order here is the printed
    // order.
    static const std::vector<Section> sections = {
        {"************************* System Configuration *************************",
         {
             {"Control Mode", Choice([](const LinkState& s) { return SYS(5) == 1; }, "FCR (Manual)", "AVR (Auto)"), ""},
             {"Operating Status",
              [](const LinkState& s) {
                  // System item 6 at 2 prints VAR and at 1 prints PF; any other value prints the
                  // droop text.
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
             {"Regulator Sensing Voltage", Box(SC, 3), " V"},
             {"Regulator Sensing Current", Box(SC, 4), " A"},
             {"Generator PT Ratio", Box(SC, 0), ""},
             {"Generator CT Ratio", Box(SC, 1), ""},
             {"Bus PT Ratio", Box(SC, 2), "", true},
         }},
        {"************************** Setting Adjustments *************************",
         {
             {"AVR Setpoint", Box(SA, 0), " V"},
             {"AVR Minimum Setpoint", Scaled(SET(3), 1), " V"},
             {"AVR Maximum Setpoint", Scaled(SET(4), 1), " V"},
             {"Fine Voltage Adjustment Band", Box(SA, 4), "%"},
             {"Droop Setting", Box(SA, 5), "%"},
             {"FCR Setpoint", Box(SA, 1), " A"},
             {"FCR Minimum Setpoint", Fixed(QStringLiteral("0")), " A"},
             {"FCR Maximum Setpoint", Fixed(QStringLiteral("7")), " A"},
             {"VAR Setpoint", Box(SA, 2), "%"},
             {"Maximum Underexcited Setpoint", Fixed(QStringLiteral("-100")), "%"},
             {"Maximum Overexcited Setpoint", Fixed(QStringLiteral("100")), "%"},
             {"PF Setpoint", Box(SA, 3), ""},
             {"Maximum Leading PF Setpoint",
              [](const LinkState& s) { return QStringLiteral("-0") + s.DecimalSeparator + u'6'; }, ""},
             {"Maximum Lagging PF Setpoint",
              [](const LinkState& s) { return QStringLiteral("0") + s.DecimalSeparator + u'6'; }, ""},
             {"Generator Voltage Soft Start Time", Box(SA, 6), " sec"},
             {"Voltage Matching Speed", Box(SA, 7), " sec", true},
             {"Underfrequency Setting - Corner Frequency", Box(SA, 8), " Hz"},
             {"Underfrequency Setting - Slope", Box(SA, 9), " V/Hz"},
             {"Engine Unloading Activation Frequency", Box(SA, 10), " Hz"},
             {"Engine Unloading Activation Rate", Box(SA, 11), " Hz/25msec"},
             {"Engine Unloading Droop Percentage", Box(SA, 12), "%"},
             {"Engine Unloading Droop Time", Box(SA, 13), " sec"},
         }},
        {"***************************** Control Gains ****************************",
         {
             {"Stability Range", Box(CG, 0), ""},
             {"AVR/FCR - Proportional Gain KP", Box(CG, 1), ""},
             {"AVR/FCR - Integral Gain KI", Box(CG, 2), ""},
             {"AVR/FCR - Derivative Gain KD", Box(CG, 3), ""},
             {"AVR/FCR - Gain TD", Box(CG, 12), ""},
             {"AVR - Loop Gain Kg", Box(CG, 4), ""},
             {"FCR - Loop Gain Kg", Box(CG, 5), ""},
             {"PF - Integral Gain KI", Box(CG, 6), ""},
             {"VAR - Integral Gain KI", Box(CG, 7), ""},
             {"VAR - Loop Gain Kg", Box(CG, 8), ""},
             {"PF - Loop Gain Kg", Box(CG, 9), ""},
             {"OEL - Integral Gain KI", Box(CG, 10), ""},
             {"OEL - Loop Gain Kg", Box(CG, 11), ""},
         }},
        {"************************** Protection Settings *************************",
         {
             {"OEL Current Level", Box(PS, 11), " A"},
             {"OEL Alarm Time Delay", Box(PS, 12), " sec"},
             {"OEL Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 3) == 1; }, "Enabled", "Disabled"),
              ""},
             {"Loss of Sensing Voltage Option",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 4) != 0; }, "Transfer To FCR",
                     "Shutdown Regulator"),
              ""},
             {"Loss Of Sensing Time Delay", Box(PS, 15), " sec"},
             {"Loss of Sensing Hardware Shutdown",
              Choice(
                  [](const LinkState& s) {
                      // This prints Enabled only while protection item 4 is 0, the Shutdown
                      // Regulator choice. With Transfer To FCR it prints Disabled whatever item 10
                      // holds.
                      return Item(s.UnitSettings.PrtValues, 10) == 1 && Item(s.UnitSettings.PrtValues, 4) == 0;
                  },
                  "Enabled", "Disabled"),
              ""},
             {"Field Overvoltage Level", Box(PS, 13), " Vdc"},
             {"Field Overvoltage Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 11) == 1; }, "Enabled",
                     "Disabled"),
              ""},
             {"Generator Overvoltage Level", Box(PS, 14), "%"},
             {"Generator Overvoltage Hardware Shutdown",
              Choice([](const LinkState& s) { return Item(s.UnitSettings.PrtValues, 9) == 1; }, "Enabled", "Disabled"),
              ""},
         }},
    };
    return sections;
}

#undef SYS
#undef SET

} // namespace

QString SettingLine(const QString& caption, const QString& value, const QString& unit)
{
    // Blanks fill up to index 57, so the value starts in column 58. For example, "Control Mode"
    // (12 characters) gets 44 blanks after its colon. A caption of 56 characters or more gets
    // none, and the value follows the colon directly.
    const qsizetype blanks = std::max<qsizetype>(0, SettingValueColumn - 2 - caption.size());
    return caption + u':' + QString(blanks, u' ') + value + unit;
}

QStringList SettingSectionLines(const LinkState& state)
{
    // Lines marked linkOnly are kept only while the port is open to a unit that is not the A
    // model. Offline, or with the A model, they are dropped rather than printed empty.
    const bool linked = state.CommPortOpen && !state.UnitIsModelA;
    QStringList lines;
    for (const Section& section : Sections()) {
        // Each section opens with an empty line before its banner.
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
