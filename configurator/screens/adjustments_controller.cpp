/*
 * Drives the Setting Adjustments screen through the SettingsScreenController base. Rules is a
 * fourteen-row table that ties each box to a setting group, item and scale, together with its
 * accepted range and help text. Activate reads the shown settings when the port is open and this
 * screen is current, enables the VAR, PF and voltage-matching controls from configuration values,
 * recomputes the AVR band and refreshes the boxes. TabClicked reads the settings again, and
 * ApplyModelLayout applies a pending model layout once. CommBusy is cleared after the reads in
 * both Activate and TabClicked.
 */
#include "configurator/screens/adjustments_controller.h"

#include "configurator/link/avr_limits.h"
#include "configurator/link/common/number_routines.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/wait_box.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/busy_pointer.h"

#include <optional>

namespace tarn::screens {

namespace {

using tarn::link::LinkState;
using tarn::link::SettingGroup;
using G = SettingGroup;

QString Plain(const LinkState& s, double value)
{
    return tarn::link::PlainNumber(value, s.DecimalSeparator);
}

// A row with a fixed range, built by Fixed, and its help text.
BoxRule Row(int box, const char* focusFormat, int maxLength, const char* checkFormat, double min, double max,
            std::function<QString(const LinkState&)> help)
{
    return {box, QString::fromLatin1(focusFormat), maxLength, QString::fromLatin1(checkFormat), Fixed(min, max),
            std::move(help)};
}

// Waited, scaled by scaledMs, after the alarm poll and before the setting reads.
constexpr int ReadLeadMs = 50;
// Bit of ModelLayoutPending that belongs to this screen.
constexpr int AdjustmentsLayoutBit = 2;
// Index of the Voltage Matching group in the "fraSettings" frames.
constexpr int VoltageMatchingGroup = 7;
const QString Groups = QStringLiteral("fraSettings");

} // namespace

std::vector<BoxRule> AdjustmentsController::Rules()
{
    std::vector<BoxRule> rules;
    // The AVR setpoint range follows the sensing voltage and the fine adjustment band.
    rules.push_back(Showing({0, "#00.0", 6, "#00.0",
                     [](const LinkState& s) {
                         return std::optional<BoxRanges>(BoxRanges{{s.UnitSettings.SetValues[2], s.UnitSettings.SetValues[3]}, {}});
                     },
                     [](const LinkState& s) {
                         return QStringLiteral("Setpoint Voltage from ") + Plain(s, s.UnitSettings.SetValues[2]) +
                                QStringLiteral(" to") + Plain(s, s.UnitSettings.SetValues[3]) + QStringLiteral(" in ") +
                                HelpNumber(s, 0.1, "0.0") + QStringLiteral(" steps.");
                     }}, G::Set, 2, 10, "#00.0"));
    // The FCR range is the model values divided by 100, matching scale 100, so 1.25 A is stored as
    // 125.
    rules.push_back(Showing({1, "0.00", 4, "0.00",
                     [](const LinkState& s) {
                         return std::optional<BoxRanges>(
                             BoxRanges{{s.UnitSettings.SetValues[6] / 100, s.UnitSettings.SetValues[7] / 100}, {}});
                     },
                     [](const LinkState& s) {
                         return QStringLiteral("FCR Field current setting from ") +
                                Plain(s, s.UnitSettings.SetValues[6] / 100) + QStringLiteral(" to ") +
                                Plain(s, s.UnitSettings.SetValues[7] / 100) + QStringLiteral(" A in ") +
                                HelpNumber(s, 0.01, "0.00") + QStringLiteral(" A steps.");
                     }}, G::Set, 6, 100, "0.00"));
    rules.push_back(Showing(Row(2, "##0.0", 7, "##0.0", -100, 100, [](const LinkState& s) {
        return QStringLiteral("VAR setting from -100% (negative value means underexcited) to 100% (positive value "
                              "means overexcited) of rated var in ") +
               HelpNumber(s, 0.1, "0.0") + QStringLiteral("% steps.");
    }), G::Set, 10, 10, "##0.0"));
    // PF accepts either −1 to −0.6 or 0.6 to 1, and nothing in between. With scale 1000, 0.85 is
    // stored as 850 and −1 as −1000.
    BoxRule pf{3, QStringLiteral("#0.000"), 7, QStringLiteral("0.000"),
               [](const LinkState&) { return std::optional<BoxRanges>(BoxRanges{{-1, -0.6}, ValueRange{0.6, 1}}); },
               [](const LinkState& s) {
                   return QStringLiteral("PF setting from ") + HelpNumber(s, -0.6, "0.0") +
                          QStringLiteral(" (negative value means leading PF) to -1 (=1 unit PF) or from ") +
                          HelpNumber(s, 0.6, "0.0") + QStringLiteral(" (positive value means lagging PF) to 1 in ") +
                          HelpNumber(s, 0.001, "0.000") + QStringLiteral(" steps.");
               }};
    rules.push_back(Showing(pf, G::Set, 14, 1000, "#0.000"));
    // The fine band belongs to the Reg group, while droop and the rows after it belong to Cnt.
    rules.push_back(Showing(Row(4, "#0.0", 5, "#0.0", 0, 15, [](const LinkState& s) {
        return QStringLiteral("AVR Generator fine voltage adjustment setting from 0 to 15% in ") + HelpNumber(s, 0.1, "0.0") +
               QStringLiteral("% steps.");
    }), G::Reg, 12, 100, "#0.0"));
    rules.push_back(Showing(Row(5, "#0.00", 5, "#0.00", 0, 10, [](const LinkState& s) {
        return QStringLiteral("Droop adjustment setting from 0 to 10% of nominal value in ") + HelpNumber(s, 0.01, "0.00") +
               QStringLiteral("% steps.");
    }), G::Cnt, 10, 100, "#0.00"));
    rules.push_back(Showing(Row(6, "###0", 4, "###0", 2, 120,
                                HelpText(QStringLiteral("Soft start time setting from 2 to 120 seconds in one second steps."))),
                            G::Cnt, 3, 100, "###0"));
    rules.push_back(Showing(Row(7, "##0.00", 6, "##0.00", 0, 300, [](const LinkState& s) {
        return QStringLiteral("Voltage matching speed setting from 0 to ") + HelpNumber(s, 300, "0.00") +
               QStringLiteral(" seconds in ") + HelpNumber(s, 0.01, "0.00") + QStringLiteral(" second steps.");
    }), G::Cnt, 8, 100, "##0.00"));
    rules.push_back(Showing(Row(8, "#0.00", 5, "#0.00", 40, 65, [](const LinkState& s) {
        return QStringLiteral("Underfrequency setting from ") + HelpNumber(s, 40, "0.00") + QStringLiteral(" to ") +
               HelpNumber(s, 65, "0.00") + QStringLiteral(" Hz in ") + HelpNumber(s, 0.01, "0.00") + QStringLiteral(" Hz steps.");
    }), G::Cnt, 4, 100, "#0.00"));
    rules.push_back(Showing(Row(9, "0.00", 4, "0.00", 1, 3, [](const LinkState& s) {
        return QStringLiteral("Volts per Hertz setting from  ") + HelpNumber(s, 1, "0.00") + QStringLiteral(" to ") +
               HelpNumber(s, 3, "0.00") + QStringLiteral(" in ") + HelpNumber(s, 0.01, "0.00") + QStringLiteral(" steps");
    }), G::Cnt, 5, 100, "0.00"));
    rules.push_back(Showing(Row(10, "0.0", 4, "0.0", 0.9, 9, [](const LinkState& s) {
        return QStringLiteral("Engine unloading activation frequency setting from ") + HelpNumber(s, 0.9, "0.0") +
               QStringLiteral(" to ") + HelpNumber(s, 9, "0.0") + QStringLiteral(" Hz in ") + HelpNumber(s, 0.1, "0.0") +
               QStringLiteral(" steps");
    }), G::Cnt, 13, 100, "0.0"));
    rules.push_back(Showing(Row(11, "#0.0", 4, "#0.0", 0, 25.5, [](const LinkState& s) {
        return QStringLiteral("Engine unloading activation rate setting from 0 to ") + HelpNumber(s, 25.5, "0.0") +
               QStringLiteral(" Hz/25 msec in ") + HelpNumber(s, 0.1, "0.0") + QStringLiteral(" steps");
    }), G::Cnt, 16, 100, "#0.0"));
    rules.push_back(Showing(Row(12, "#0", 2, "#0", 1, 20,
                                HelpText(QStringLiteral("Engine unloading droop percentage setting from 1 to 20% in integer steps"))),
                            G::Cnt, 14, 100, "#0"));
    rules.push_back(Showing(Row(13, "0", 1, "0", 1, 5,
                                HelpText(QStringLiteral("Engine unloading droop time setting from 1 to 5 seconds in integer steps"))),
                            G::Cnt, 15, 100, "0"));
    return rules;
}

void AdjustmentsController::RefreshTextBoxes()
{
    // -1000 and 1000 both mean unity power factor; the model keeps the positive one.
    auto& u = context_.link().UnitSettings;
    // The model itself is changed before ShowSettings, so a later send of item 14 carries 1000.
    if (u.SetValues[13] == -1000)
        u.SetValues[13] = 1000;
    ShowSettings();
}

void AdjustmentsController::ApplyModelLayout()
{
    int& pending = context_.connection.ModelLayoutPending;
    // Acts only while the bit (value 2) is set and then clears it, so further calls do nothing
    // until the bit is set again. Model A hides the voltage matching group.
    if (!(pending & AdjustmentsLayoutBit))
        return;
    view_.SetFrameVisible(Groups, VoltageMatchingGroup, !context_.link().UnitIsModelA);
    pending &= ~AdjustmentsLayoutBit;
}

void AdjustmentsController::Activate()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    view_.SetCurrentTab(context_.tabs.AdjustmentsTab);
    // Held in an optional so the busy pointer can be released before the wait box is hidden.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    if (s.CommPortOpen)
        t.waitBox.Show();
    // Reads happen only with the port open and this screen current; otherwise the boxes show the
    // model as it stands.
    if (s.CommPortOpen && IsCurrentScreen()) {
        t.meteringControl.PollAlarmStatus();
        t.exchange.Delay(tarn::scaledMs(ReadLeadMs));
        if (s.EditsEnabled) {
            for (const int item : {6, 10, 2, 14})
                tarn::link::ReadSetting(t, G::Set, item);
            tarn::link::ReadSetting(t, G::Reg, 12);
            for (const int item : {10, 3, 8, 4, 5}) {
                // Cnt item 8 backs box 7, the voltage matching speed, whose group is hidden on
                // model A.
                if (item == 8 && s.UnitIsModelA)
                    continue;
                tarn::link::ReadSetting(t, G::Cnt, item);
            }
            tarn::link::ReadSetting(t, G::Cnf, 6);
            tarn::link::ReadSetting(t, G::Cnf, 7);
        }
    }
    // Cleared even when no read took place.
    s.CommBusy = false;

    // When CnfValues[5] is 1, the VAR and PF groups, their value frames, boxes 2 and 3 and both
    // caption labels are enabled; otherwise all of them are disabled.
    const bool varPf = s.UnitSettings.CnfValues[5] == 1;
    for (const int index : {2, 3}) {
        view_.SetFrameEnabled(Groups, index, varPf);
        view_.SetFrameEnabled(QStringLiteral("fraSetpoint"), index, varPf);
        view_.SetBoxEnabled(index, varPf);
    }
    view_.SetFrameEnabled(QStringLiteral("Label1"), 0, varPf);
    view_.SetFrameEnabled(QStringLiteral("Label2"), 0, varPf);
    view_.SetFrameEnabled(Groups, VoltageMatchingGroup, s.UnitSettings.CnfValues[6] == 1);

    // The band is recomputed from the model just read, before the boxes are redrawn.
    s.AvrBand = tarn::link::ApplyAvrLimitRule(s.UnitSettings);
    RefreshTextBoxes();
    StartAlarmTimerIfConnected();
    busy.reset();
    t.waitBox.Hide();
    // The layout is applied only while connected, and after the wait box has closed.
    if (s.CommPortOpen)
        ApplyModelLayout();
}

void AdjustmentsController::Unload()
{
    // Saves the open tab so the next Activate reopens it.
    context_.tabs.AdjustmentsTab = view_.CurrentTab();
}

void AdjustmentsController::TabClicked()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    tarn::ui::BusyPointer busy;
    s.CommBusy = true;
    // Reads a wider Set list than Activate and reads Cnt item 8 even on model A.
    if (s.EditsEnabled) {
        for (const int item : {2, 3, 4, 6, 10, 14})
            tarn::link::ReadSetting(t, G::Set, item);
        tarn::link::ReadSetting(t, G::Reg, 12);
        for (const int item : {10, 3, 8, 4, 5})
            tarn::link::ReadSetting(t, G::Cnt, item);
    }
    // Cnf 11 and Reg 12 are read even when edits are disabled.
    tarn::link::ReadSetting(t, G::Cnf, 11);
    tarn::link::ReadSetting(t, G::Reg, 12);
    s.AvrBand = tarn::link::ApplyAvrLimitRule(s.UnitSettings);
    RefreshTextBoxes();
    s.CommBusy = false;
}

void AdjustmentsController::AfterEnter(int, CheckResult)
{
    // Runs after Enter in any box. If box 0 holds less than 85, it shows the model setpoint
    // instead: SetValues[1] = 1200 gives "120".
    if (tarn::link::ConvertToNumber(view_.BoxText(0), Separator()) < LowestSetpoint)
        view_.SetBoxText(0, tarn::link::PlainNumber(context_.link().UnitSettings.SetValues[1] / 10, Separator()));
}

} // namespace tarn::screens
