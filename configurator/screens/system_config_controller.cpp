/*
 * Drives the System Configuration screen, linking its form (through the ScreenView), the shared
 * link state in context_ and the regulator. Activate reads the screen's items from the unit when
 * edits are enabled. It then fills the option buttons, boxes 0 to 4 and the derived kVAR box from
 * the model. Enter in a box runs the shared numeric check and StoreOrSend. An option click either
 * sends its item at once or, with no port open, keeps it in the model only. CnfValues and
 * SysValues are indexed by item number minus one, which is how every Item constant below is used.
 */
#include "configurator/screens/system_config_controller.h"

#include "configurator/link/main_window_services.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/link/wait_box.h"
#include "configurator/link/common/number_format.h"
#include "configurator/screens/screen_sender.h"
#include "configurator/screens/screen_texts.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <optional>

namespace tarn::screens {

namespace {

using tarn::link::LinkState;
using tarn::link::SettingGroup;

using G = SettingGroup;

// Item numbers within their setting group, counted from 1. Box numbers match the form's AddBox
// indices, and BusPtFrame is the fraSystemConfig1 frame that holds box 2.
constexpr int PhaseItem = 2;
constexpr int FrequencyItem = 5;
constexpr int LimiterItem = 8;
constexpr int SensingVoltageItem = 11;
constexpr int SensingVoltageBox = 3;
constexpr int SensingCurrentBox = 4;
constexpr int BusPtFrame = 6;
// This screen's bit in context_.connection.ModelLayoutPending; ApplyModelLayout clears it once it
// has acted.
constexpr int SystemConfigLayoutBit = 1;

} // namespace

std::vector<BoxRule> SystemConfigController::Rules()
{
    std::vector<BoxRule> rules;
    // Each box names the Cnf item it shows (14, 15, 17, 11, 18) with a scale beside it.
    // UpdateVARValue divides those same items by those same numbers, so a stored 100 for item 14
    // reads as a 1.00 ratio.
    rules.push_back(Showing({0, "##0.00", 6, "##0.00", Fixed(1, 150), [](const LinkState& s) {
                         return QStringLiteral("Generator Sensing PT Ratio setting from ") + HelpNumber(s, 1, "0.00") +
                                QStringLiteral(" to ") + HelpNumber(s, 150, "0.00") + QStringLiteral(" in ") +
                                HelpNumber(s, 0.01, "0.00") + QStringLiteral(" steps. ");
                     }}, G::Cnf, 14, 100, "##0.00"));
    rules.push_back(Showing({1, "###0.0", 6, "###0.0", Fixed(1, 1000), [](const LinkState& s) {
                         return QStringLiteral("Generator Sensing CT Ratio setting from ") + HelpNumber(s, 1, "0.0") +
                                QStringLiteral(" to ") + HelpNumber(s, 1000, "0.0") + QStringLiteral(" in ") +
                                HelpNumber(s, 0.1, "0.0") + QStringLiteral(" steps. ");
                     }}, G::Cnf, 15, 10, "###0.0"));
    rules.push_back(Showing({2, "##0.00", 6, "##0.00", Fixed(1, 150), [](const LinkState& s) {
                         return QStringLiteral("Bus Sensing PT Ratio setting from ") + HelpNumber(s, 1, "0.00") +
                                QStringLiteral(" to ") + HelpNumber(s, 150, "0.00") + QStringLiteral(" in ") +
                                HelpNumber(s, 0.01, "0.00") + QStringLiteral(" steps. ");
                     }}, G::Cnf, 17, 100, "##0.00"));
    rules.push_back(Showing({3, "##0.0", 6, "##0.0", Fixed(100, 600), [](const LinkState& s) {
                         return QStringLiteral("Regulator Sensing Voltage setting on PT secondary: 100  to 140, "
                                               "200 to 280, 340 to 560, or 600 V in ") +
                                HelpNumber(s, 0.1, "0.0") + QStringLiteral(" V steps. ");
                     }}, G::Cnf, 11, 10, "##0.0"));
    // The sensing current is the model's alone: the regulator never reports it.
    rules.push_back(Showing({4, "#", 1, "#", Fixed(1, 5),
                             HelpText(QStringLiteral("Regulator Sensing Current setting: 1 or 5 A. "))},
                            G::Cnf, 18, 1000, "#"));
    // Box 5 has no range, help text or group item; in this file only UpdateVARValue writes it.
    rules.push_back({5, "#0.00", 0, "#0.00", {}, {}});
    return rules;
}

void SystemConfigController::RefreshTextBoxes()
{
    // The sensing voltage is held at scale 10, so 950 to 6000 means 95.0 to 600.0 V. The clamp
    // changes the model itself, not just the box: a reported 9000 becomes 6000 before it is shown.
    qint32& sensing = context_.link().UnitSettings.CnfValues[SensingVoltageItem - 1];
    if (sensing < 950)
        sensing = 950;
    else if (sensing > 6000)
        sensing = 6000;
    // Box 4 is left out here; Activate shows it separately.
    for (int box = 0; box <= SensingVoltageBox; ++box)
        ShowSetting(box);
}

void SystemConfigController::UpdateVARValue()
{
    const auto& cnf = context_.link().UnitSettings.CnfValues;
    // Uses items 11, 18, 14 and 15 at their scales, times the square root of three. For example, a
    // voltage of 1200, current of 5000, PT of 100 and CT of 10 give 120 × 1.7320508 × 5 × 1 × 1 /
    // 1000 × 0.6 ≈ 0.62.
    const double kvar = (cnf[10] / 10.0) * 1.7320508 * (cnf[17] / 1000.0) * (cnf[13] / 100.0) * (cnf[14] / 10.0) /
                        1000.0 * 0.6;
    ShowBoxValue(5, kvar, QStringLiteral("#0.00"));
}

void SystemConfigController::RefreshOptions()
{
    const auto& cnf = context_.link().UnitSettings.CnfValues;
    // A stored 1 selects button 1 (Three Phase, 50 Hz); any other value, 0 included, selects
    // button 0. The limiter pair is not refreshed here.
    view_.SelectOption(QStringLiteral("opPhase"), cnf[PhaseItem - 1] == 1 ? 1 : 0);
    view_.SelectOption(QStringLiteral("opGenFrequency"), cnf[FrequencyItem - 1] == 1 ? 1 : 0);
}

void SystemConfigController::ShowConnectedVersion(const QString& firmwareVersion)
{
    view_.SetBoxColour(4, ConnectedColour);
    view_.SetControlColour(QStringLiteral("txtVersion"), 0, ConnectedColour);
    view_.SetControlColour(QStringLiteral("txtVersion"), 1, ConnectedColour);
    // A version of four characters or fewer leaves the previous text in place, though the colours
    // still change.
    if (firmwareVersion.size() > 4)
        view_.SetControlText(QStringLiteral("txtVersion"), 1, firmwareVersion);
}

void SystemConfigController::ShowDisconnectedVersion()
{
    view_.SetBoxColour(4, DisconnectedColour);
    view_.SetControlColour(QStringLiteral("txtVersion"), 0, DisconnectedColour);
    view_.SetControlColour(QStringLiteral("txtVersion"), 1, DisconnectedColour);
    view_.SetControlText(QStringLiteral("txtVersion"), 1, NotConnectedVersion);
}

void SystemConfigController::ApplyModelLayout()
{
    int& pending = context_.connection.ModelLayoutPending;
    // Runs only while this screen's bit is pending. Clearing it afterwards stops later activations
    // from redoing the layout until something sets the bit again.
    if (!(pending & SystemConfigLayoutBit))
        return;
    // Frame 6 is the Bus PT Ratio frame. It is hidden for model A, matching Activate, which reads
    // item 17 only for other models.
    view_.SetFrameVisible(QStringLiteral("fraSystemConfig1"), BusPtFrame, !context_.link().UnitIsModelA);
    pending &= ~SystemConfigLayoutBit;
}

void SystemConfigController::Activate()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    // The wait box is shown only when a port is open, but its caption is set either way.
    if (s.CommPortOpen)
        t.waitBox.Show();
    view_.SetCurrentTab(context_.tabs.SystemConfigTab);
    t.waitBox.SetCaption(ReadingCaption);
    // Held in an optional so the busy pointer can be ended just before the wait box is hidden,
    // rather than at scope exit.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    if (s.CommPortOpen)
        ApplyModelLayout();
    // The unit's version is read only when this screen is also the current one; otherwise the
    // disconnected look is shown even with the port open.
    if (s.CommPortOpen && IsCurrentScreen()) {
        context_.version.ReadUnitVersion();
        ShowConnectedVersion(s.UnitVersion[2]);
        t.meteringControl.PollAlarmStatus();
    } else {
        ShowDisconnectedVersion();
    }
    const auto build = t.window.BuildInfo();
    // The software version joins the first three build parts with dots, so 1, 06, 04 gives
    // 1.06.04.
    view_.SetControlText(QStringLiteral("txtVersion"), 0, build[0] + u'.' + build[1] + u'.' + build[2]);
    t.menus.SetFactoryMenuVisible(false);
    // Reads happen only if edits were already enabled on entry. Item 17 (bus PT) is read only for
    // models other than A with an open port.
    if (s.EditsEnabled) {
        for (const int item : {PhaseItem, FrequencyItem, SensingVoltageItem, 14, 15})
            tarn::link::ReadSetting(t, SettingGroup::Cnf, item);
        if (!s.UnitIsModelA && s.CommPortOpen) {
            tarn::link::ReadSetting(t, SettingGroup::Cnf, 17);
            tarn::link::SendScaledRatio(t);
        }
    }
    s.CommBusy = false;
    // The refreshes come after the reads, so the boxes show what the unit just reported.
    // RefreshTextBoxes clamps the sensing voltage before UpdateVARValue uses it.
    RefreshOptions();
    RefreshTextBoxes();
    // The sensing current is shown as the model holds it; the regulator never reports
    // it, so the model keeps what the user or a settings file last gave it.
    ShowSetting(SensingCurrentBox);
    UpdateVARValue();
    StartAlarmTimerIfConnected();
    // Edits are enabled at the end on every path, so the next activation reads from the unit.
    s.EditsEnabled = true;
    busy.reset();
    t.waitBox.Hide();
}

void SystemConfigController::Unload()
{
    // Saved so the next Activate reopens the same tab through SetCurrentTab.
    context_.tabs.SystemConfigTab = view_.CurrentTab();
}

void SystemConfigController::PressEnter(int box)
{
    context_.editing.ActiveBoxIndex = box;
    const QString text = view_.BoxText(box);
    // Only a number moves onto an accepted value; anything else is for the check to
    // refuse.
    if (const std::optional<double> typed = tarn::link::LocaleNumber(text, Separator())) {
        // Box 4 takes only 1 or 5: anything under 3 becomes 1. So 2.9 gives 1, while 3 or 4 give
        // 5.
        if (box == 3)
            view_.SetBoxText(3, AcceptedSensingVoltageText(*typed, text));
        else if (box == 4)
            view_.SetBoxText(4, *typed < 3 ? QStringLiteral("1") : QStringLiteral("5"));
    }
    // Enter passes through the same key filter as a typed key before the check runs.
    int key = KeyEnter;
    FilterNumericKey(key, Separator());
    const bool refused = CheckForEnter(box) == CheckResult::Refused;
    if (!refused) {
        context_.editing.ActiveBoxIndex = box;
        StoreOrSend(box);
    }
    // Runs whether or not the check refused, so the kVAR box always follows the model.
    UpdateVARValue();
    // The refusal's selection survives whatever the screen rewrote after it.
    if (refused)
        view_.SelectAllText(box);
}

void SystemConfigController::PutOptionBack(const QString& pair)
{
    const auto& u = context_.link().UnitSettings;
    int value = 0;
    if (pair == QLatin1String("opPhase"))
        value = u.CnfValues[PhaseItem - 1];
    else if (pair == QLatin1String("opGenFrequency"))
        value = u.CnfValues[FrequencyItem - 1];
    else
        value = u.SysValues[LimiterItem - 1];
    // Same mapping as RefreshOptions: a stored 1 selects button 1, anything else button 0.
    view_.SelectOption(pair, value == 1 ? 1 : 0);
}

void SystemConfigController::OptionClicked(const QString& pair)
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    if (!s.EditsEnabled) {
        // The regulator is not taking edits: the buttons keep showing the model.
        PutOptionBack(pair);
        return;
    }
    // A pair with no button selected (-1) counts as button 0.
    const int selected = view_.SelectedOption(pair) == 1 ? 1 : 0;
    const bool limiter = pair == QLatin1String("opLimiter");
    const SettingGroup group = limiter ? SettingGroup::Sys : SettingGroup::Cnf;
    const int item = limiter ? LimiterItem : pair == QLatin1String("opPhase") ? PhaseItem : FrequencyItem;

    if (s.CommPortOpen) {
        t.waitBox.Show();
        tarn::ui::BusyPointer busy;
        // The limiter is always sent, followed by an alarm status poll. Phase and frequency are
        // sent only when the click flips the stored value between 0 and 1. A missing value is read
        // as 0; a stored value of 2 sends nothing.
        if (limiter) {
            tarn::link::SendSetting(t, group, item, selected);
            t.meteringControl.PollAlarmStatus();
        } else if (const double stored = s.UnitSettings.item(group, item).value_or(0);
                   (selected == 1 && stored == 0) || (selected == 0 && stored == 1)) {
            tarn::link::SendSetting(t, group, item, selected);
        }
        busy.release();
        t.waitBox.Hide();
        return;
    }
    // With no port, the user is told and the click is kept in the model only. EditsEnabled, which
    // is true on this path, is cleared just around the write and then set back.
    tarn::ui::MessageBox(CommunicationNotAvailable, ProgramTitle, tarn::ui::Icon::Information, tarn::ui::Buttons::Ok);
    s.EditsEnabled = false;
    s.UnitSettings.setItem(group, item, selected);
    s.EditsEnabled = true;
}

} // namespace tarn::screens
