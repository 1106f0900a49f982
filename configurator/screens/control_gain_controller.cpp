/*
 * Declares the Control Gain box table and the screen's reactions. On activation the controller
 * reads the gain items from the regulator, then refreshes the boxes, enabling KP, KI and KD only
 * when the stability range box reads 21. The PID button rule is recomputed from box 0's text after
 * each click, key and Enter. GainRule builds every gain box from its group, item, format and
 * limits, scaled by 100, with help text built from the link state whenever it is asked for.
 * Activation, the refresh and the PID rule all read box 0's text rather than a stored value.
 */
#include "configurator/screens/control_gain_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/wait_box.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/busy_pointer.h"

#include "configurator/link/common/timing.h"

#include <optional>

namespace tarn::screens {

namespace {

using tarn::link::LinkState;
using tarn::link::SettingGroup;

using G = SettingGroup;

// Every gain box shows its item / 100 in the format it is edited in. The help reads
// "<name> setting from <min> to <max> in <step> steps", the limits in the help format.
BoxRule GainRule(int box, G group, int item, const char* format, int maxLength, double min, double max,
                 const char* name, const char* helpFormat, double step, bool minFormatted)
{
    // The single range is Fixed(min, max), and the edit format doubles as the display format.
    BoxRule rule{box, QString::fromLatin1(format), maxLength, QString::fromLatin1(format), Fixed(min, max), {}};
    // Scale 100 means an item of 150 in the regulator shows as 1.50 in a "###0.00" box.
    rule.setting = BoxSetting{group, item, 100};
    rule.displayFormat = rule.focusFormat;
    // The lambda copies every argument, so the help can be built later with the decimal separator
    // current at that time. Only AVR Kg passes minFormatted, so its minimum is written in the help
    // format while the others write theirs as a plain number.
    rule.help = [=](const LinkState& s) {
        const QString from =
            minFormatted ? HelpNumber(s, min, helpFormat) : tarn::link::PlainNumber(min, s.DecimalSeparator);
        return QString::fromLatin1(name) + QStringLiteral(" setting from ") + from + QStringLiteral(" to ") +
               HelpNumber(s, max, helpFormat) + QStringLiteral(" in ") + HelpNumber(s, step, helpFormat) +
               QStringLiteral(" steps");
    };
    return rule;
}

// Pause before the activation poll, passed through scaledMs.
constexpr int ActivationLeadMs = 100;

} // namespace

std::vector<BoxRule> ControlGainController::Rules()
{
    std::vector<BoxRule> rules;
    // Box 0, the stability range, is built with Showing and fixed help text instead of GainRule.
    // Its range of 1 to 21 would admit 8 to 20, but AdjustEnteredValue pulls those down to 7
    // first.
    rules.push_back(Showing({0, "##0", 3, "##0", Fixed(1, 21),
                             HelpText(QStringLiteral("Stability Range(SR)from 1 to 7 for factory gain settings and SR "
                                                     "set to 21 for user defined gain settings. If SR = 21, you can "
                                                     "click <PID> button to calculate your PID numbers for AVR."))},
                            G::Reg, 11, 100, "##0"));
    rules.push_back(GainRule(1, G::Reg, 4, "###0.00", 7, 0, 1000, "AVR Gain KP", "0.00", 0.01, false));
    rules.push_back(GainRule(2, G::Reg, 5, "###0.00", 7, 0, 2000, "AVR Gain KI", "0.00", 0.01, false));
    rules.push_back(GainRule(3, G::Reg, 6, "###0.00", 7, 0, 1000, "AVR Gain KD", "0.00", 0.01, false));
    rules.push_back(GainRule(4, G::Reg, 8, "###0.00", 4, 0.5, 4.5, "AVR Gain Kg", "0.00", 0.01, true));
    rules.push_back(GainRule(5, G::Reg, 10, "###0.0", 6, 0, 1000, "FCR Gain Kg", "0.0", 0.1, false));
    rules.push_back(GainRule(6, G::Vpf, 8, "###0.00", 7, 0, 1000, "PF Gain KI", "0.00", 0.01, false));
    rules.push_back(GainRule(7, G::Vpf, 6, "###0.00", 7, 0, 1000, "VAR Gain KI", "0.00", 0.01, false));
    rules.push_back(GainRule(8, G::Vpf, 7, "###0.00", 7, 0, 1000, "VAR Gain Kg", "0.00", 0.01, false));
    rules.push_back(GainRule(9, G::Vpf, 9, "###0.00", 7, 0, 1000, "PF Gain Kg", "0.00", 0.01, false));
    rules.push_back(GainRule(10, G::Lim, 5, "###0.00", 7, 0, 1000, "OEL Gain KI", "0.00", 0.01, false));
    rules.push_back(GainRule(11, G::Lim, 6, "###0.00", 7, 0, 1000, "OEL Gain Kg", "0.00", 0.01, false));
    // Box 12 (TD) sits beside box 3 (KD) on the form.
    rules.push_back(GainRule(12, G::Reg, 7, "##0.00", 6, 0, 100, "AVR Gain TD", "0.00", 0.01, false));
    return rules;
}

void ControlGainController::RefreshTextBoxes()
{
    ShowSettings();
    // The comparison uses box 0's text as ShowSettings just wrote it, so the enable state matches
    // what the user sees.
    const bool userGains =
        tarn::link::ConvertToNumber(view_.BoxText(0), Separator()) == UserDefinedRange;
    for (const int box : {1, 2, 3})
        view_.SetBoxEnabled(box, userGains);
}

void ControlGainController::ApplyPidButtonRule()
{
    // The result is kept for PidButtonEnabled and passed to onPidButton only when the main window
    // has set that callback.
    pidButtonEnabled_ = tarn::link::ConvertToNumber(view_.BoxText(0), Separator()) == UserDefinedRange;
    if (onPidButton)
        onPidButton(pidButtonEnabled_);
}

void ControlGainController::MouseDown(int)
{
    ApplyPidButtonRule();
}

void ControlGainController::Activate()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    // Edits stay off from here until the boxes have been refreshed at the end of activation.
    s.EditsEnabled = false;
    if (s.CommPortOpen)
        t.waitBox.Show();
    // The busy pointer is held in an optional so it can be dropped before the wait box hides.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    // Reads happen only with the port open, this screen still current and the poll answered.
    // Otherwise the boxes are filled from the model as it stands.
    if (s.CommPortOpen && IsCurrentScreen()) {
        t.exchange.Delay(tarn::scaledMs(ActivationLeadMs));
        if (PollAnswered()) {
            // Reads the stability range first, then Reg items 4 to 10, Vpf 6 to 9 and Lim 5 and 6,
            // which include every item the box table names.
            tarn::link::ReadSetting(t, SettingGroup::Reg, 11);
            for (int item = 4; item <= 10; ++item)
                tarn::link::ReadSetting(t, SettingGroup::Reg, item);
            for (int item = 6; item <= 9; ++item)
                tarn::link::ReadSetting(t, SettingGroup::Vpf, item);
            tarn::link::ReadSetting(t, SettingGroup::Lim, 5);
            tarn::link::ReadSetting(t, SettingGroup::Lim, 6);
        }
    }
    s.CommBusy = false;
    RefreshTextBoxes();
    ApplyPidButtonRule();
    s.EditsEnabled = true;
    StartAlarmTimerIfConnected();
    busy.reset();
    t.waitBox.Hide();
}

void ControlGainController::AdjustEnteredValue(int)
{
    // Only the factory sets 1 to 7 and the user's own gains (21) exist.
    const double range = tarn::link::ConvertToNumber(view_.BoxText(0), Separator());
    // Typing 15 gives 7. Ranges of 7 or less and exactly 21 are left alone, and anything above 21
    // is refused by the range check.
    if (range > 7 && range < UserDefinedRange)
        view_.SetBoxText(0, QStringLiteral("7"));
}

void ControlGainController::AfterEnter(int, CheckResult result)
{
    // A refused entry has already put the saved value back, so no refresh is needed, but the PID
    // rule still follows the restored text.
    if (result != CheckResult::Refused)
        RefreshTextBoxes();
    ApplyPidButtonRule();
}

void ControlGainController::AfterKey(int)
{
    ApplyPidButtonRule();
}

} // namespace tarn::screens
