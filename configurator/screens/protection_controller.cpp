/*
 * Drives the protection settings screen: five numeric boxes described by Rules, and five
 * two-button option pairs for the shutdown and transfer choices. Activate reads the protection
 * items from the regulator when connected, then fills the boxes and option pairs from the model.
 * After that, each option click either sends the new item to the regulator when the port is open,
 * or stores it only in the model. EditsEnabled in the shared LinkState is switched around these
 * steps, and optionsReady_ keeps the shutdown handlers idle while Activate selects buttons.
 */
#include "configurator/screens/protection_controller.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/wait_box.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/busy_pointer.h"

#include <optional>

namespace tarn::screens {

namespace {

using tarn::link::LinkState;
using tarn::link::SettingGroup;

using G = SettingGroup;

// Pause lengths in milliseconds, each passed through tarn::scaledMs before the delay.
constexpr int ActivationLeadMs = 10;
constexpr int ReadLeadMs = 50;
constexpr int OptionPauseMs = 20;

// 1-based items of the protection group, used to index PrtValues as item - 1.
constexpr int OelShutdownItem = 3;
constexpr int TransferItem = 4;
constexpr int GenOverVoltageItem = 9;
constexpr int LosShutdownItem = 10;
constexpr int FovShutdownItem = 11;
constexpr int LosShutdownFrame = 7;

const QString Frames = QStringLiteral("fraProtections");
const QString OelPair = QStringLiteral("opOELShutdown");
const QString FovPair = QStringLiteral("opFOVShutdown");
const QString GovPair = QStringLiteral("opGenOverVoltage");
const QString LosPair = QStringLiteral("opLOSShutdown");
const QString TransferPair = QStringLiteral("opTransferFCR");

} // namespace

std::vector<BoxRule> ProtectionController::Rules()
{
    std::vector<BoxRule> rules;
    // The scale divides the model's item for display. The Lim item counts thousandths, so 6.5 A is
    // held as 6500 and shown as 6.500.
    rules.push_back(Showing({11, "#0.000", 6, "#0.000", Fixed(0, 6.5), [](const LinkState& s) {
                         return QStringLiteral("OEL Current Level setting from 0 to ") +
                                tarn::link::FormatNumber(6.5, QStringLiteral("0.000"), s.DecimalSeparator) + QStringLiteral(" in ") +
                                tarn::link::FormatNumber(0.001, QStringLiteral("0.000"), s.DecimalSeparator) +
                                QStringLiteral(" steps.");
                     }}, G::Lim, 2, 1000, "#0.000"));
    rules.push_back(Showing({12, "", 2, "#0", Fixed(0, 10),
                             HelpText(QStringLiteral("OEL Alarm Time Delay setting from 0 to 10 in integer steps. "))},
                            G::Prt, 6, 1, "#0"));
    rules.push_back(Showing({13, "", 3, "##0", Fixed(0, 250),
                             HelpText(QStringLiteral("Field Overvoltage Level setting from 0 to 250 Vdc in integer steps. "))},
                            G::Prt, 13, 1, "##0"));
    rules.push_back(Showing({14, "", 3, "##0", Fixed(105, 120),
                             HelpText(QStringLiteral("Generator Overvoltage Level setting from 105 to 120% in integer steps. "))},
                            G::Prt, 12, 1, "##0"));
    // The regulator keeps this delay in tenths of a second; the box shows seconds.
    rules.push_back(Showing({15, "", 4, "#0.0", Fixed(0, 25), [](const LinkState& s) {
                         // With scale 10, a held 250 shows as 25.0 seconds, the top of the range.
                         return QStringLiteral("Loss Of Sensing time delay setting from 0 to 25 in ") +
                                tarn::link::FormatNumber(0.1, QStringLiteral("0.0"), s.DecimalSeparator) + QStringLiteral(" steps. ");
                     }}, G::Prt, 16, 10, "#0.0"));
    return rules;
}

void ProtectionController::RefreshTextBoxes()
{
    ShowSettings();
}

void ProtectionController::ShowHardwareShutdownFrames()
{
    // Frames 0, 5, 7 and 8 are visible only with a master logon.
    for (const int frame : {0, 5, 7, 8})
        view_.SetFrameVisible(Frames, frame, context_.connection.MasterLogon);
}

void ProtectionController::ShowTransferOption(qint32 item4)
{
    // When item 4 is 1 (transfer to FCR), button 0 is selected and the loss-of-sensing shutdown
    // frame is disabled. When it is 0, button 1 is selected and the frame enabled. Any other value
    // changes neither.
    if (item4 == 1) {
        view_.SelectOption(TransferPair, 0);
        view_.SetFrameEnabled(Frames, LosShutdownFrame, false);
    } else if (item4 == 0) {
        view_.SelectOption(TransferPair, 1);
        view_.SetFrameEnabled(Frames, LosShutdownFrame, true);
    }
}

void ProtectionController::SelectShutdownPairs()
{
    const auto& prt = context_.link().UnitSettings.PrtValues;
    // Button 1 stands for item value 1; any other value selects button 0.
    view_.SelectOption(OelPair, prt[OelShutdownItem - 1] == 1 ? 1 : 0);
    view_.SelectOption(FovPair, prt[FovShutdownItem - 1] == 1 ? 1 : 0);
    const qint32 los = prt[LosShutdownItem - 1];
    // The loss-of-sensing pair is left as it was unless item 10 is exactly 0 or 1.
    if (los == 1 || los == 0)
        view_.SelectOption(LosPair, los);
    view_.SelectOption(GovPair, prt[GenOverVoltageItem - 1] == 1 ? 1 : 0);
}

void ProtectionController::RefreshOptionsFromModel()
{
    const auto& prt = context_.link().UnitSettings.PrtValues;
    view_.SelectOption(OelPair, prt[OelShutdownItem - 1] == 1 ? 1 : 0);
    view_.SelectOption(FovPair, prt[FovShutdownItem - 1] == 1 ? 1 : 0);
    const qint32 transfer = prt[TransferItem - 1];
    if (transfer == 1) {
        view_.SetFrameEnabled(Frames, LosShutdownFrame, false);
        view_.SelectOption(TransferPair, 0);
    } else if (transfer == 0) {
        view_.SetFrameEnabled(Frames, LosShutdownFrame, true);
        view_.SelectOption(TransferPair, 1);
    }
    // Unlike SelectShutdownPairs, every value other than 1 selects button 0 here.
    view_.SelectOption(LosPair, prt[LosShutdownItem - 1] == 1 ? 1 : 0);
    view_.SelectOption(GovPair, prt[GenOverVoltageItem - 1] == 1 ? 1 : 0);
}

void ProtectionController::Activate()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    // Edits stay off through the whole read and refresh, and are turned on only once the option
    // pairs are selected.
    s.EditsEnabled = false;
    t.exchange.Delay(tarn::scaledMs(ActivationLeadMs));
    ShowHardwareShutdownFrames();
    if (s.CommPortOpen)
        t.waitBox.Show();
    // The busy pointer is held until Activate returns.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    // Settings are read only on the current screen with a regulator that answers the poll.
    // Otherwise the screen shows what the model already holds.
    if (s.CommPortOpen && IsCurrentScreen() && PollAnswered()) {
        t.exchange.Delay(tarn::scaledMs(ReadLeadMs));
        // Protection item 16 and limiter item 2 back boxes 15 and 11. The loop reads the option
        // items 3, 4, 9, 10 and 11 along with the remaining box items.
        tarn::link::ReadSetting(t, SettingGroup::Prt, 16);
        tarn::link::ReadSetting(t, SettingGroup::Lim, 2);
        for (const int item : {3, 4, 6, 9, 10, 11, 12, 13, 15, 16})
            tarn::link::ReadSetting(t, SettingGroup::Prt, item);
    }
    s.CommBusy = false;
    RefreshTextBoxes();
    ShowTransferOption(s.UnitSettings.PrtValues[TransferItem - 1]);
    s.EditsEnabled = false;
    // While this is false, ShutdownClicked and LossOfSensingShutdownClicked return at once, so
    // selecting buttons from the model sends nothing. TransferClicked has no such check, and
    // ShowTransferOption runs before this point.
    optionsReady_ = false;
    SelectShutdownPairs();
    optionsReady_ = true;
    s.EditsEnabled = true;
    t.waitBox.Hide();
    StartAlarmTimerIfConnected();
}

void ProtectionController::Unload()
{
    context_.link().EditsEnabled = false;
    context_.transfer.navigation.SetScreenBarEnabled(true);
}

void ProtectionController::OptionClicked(const QString& pair)
{
    // Pair names not listed here are ignored.
    if (pair == TransferPair)
        TransferClicked();
    else if (pair == LosPair)
        LossOfSensingShutdownClicked();
    else if (pair == OelPair)
        ShutdownClicked(pair, OelShutdownItem);
    else if (pair == FovPair)
        ShutdownClicked(pair, FovShutdownItem);
    else if (pair == GovPair)
        ShutdownClicked(pair, GenOverVoltageItem);
}

void ProtectionController::StoreOption(int item, int value)
{
    LinkState& s = context_.link();
    context_.transfer.waitBox.Show();
    s.EditsEnabled = false;
    // Offline path: only the model changes, with edits off while it is written.
    s.UnitSettings.setItem(SettingGroup::Prt, item, value);
    s.EditsEnabled = true;
    context_.transfer.exchange.Delay(tarn::scaledMs(OptionPauseMs));
    context_.transfer.waitBox.Hide();
}

void ProtectionController::ShutdownClicked(const QString& pair, int item)
{
    if (!optionsReady_)
        return;
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    // Button 1 stands for item value 1.
    const int value = view_.SelectedOption(pair) == 1 ? 1 : 0;
    if (s.CommPortOpen && pair == OelPair && !s.EditsEnabled) {
        // Connected but not taking edits: a choice kept only in the model would differ
        // from the regulator's without anyone knowing; the buttons show the model again.
        view_.SelectOption(pair, s.UnitSettings.PrtValues[item - 1] == 1 ? 1 : 0);
        return;
    }
    if (s.CommPortOpen) {
        // An OEL click reaches this point only with edits already on; the other pairs turn edits
        // on before sending.
        if (pair != OelPair)
            s.EditsEnabled = true;
        std::optional<tarn::ui::BusyPointer> busy(std::in_place);
        t.waitBox.Show();
        tarn::link::SendSetting(t, SettingGroup::Prt, item, value);
        t.exchange.Delay(tarn::scaledMs(OptionPauseMs));
        // The busy pointer is dropped before the wait box is hidden.
        busy.reset();
        t.waitBox.Hide();
        return;
    }
    StoreOption(item, value);
}

void ProtectionController::LossOfSensingShutdownClicked()
{
    if (!optionsReady_)
        return;
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    const int value = view_.SelectedOption(LosPair) == 1 ? 1 : 0;
    if (!s.CommPortOpen) {
        StoreOption(LosShutdownItem, value);
        return;
    }
    s.EditsEnabled = true;
    std::optional<tarn::ui::BusyPointer> busy;
    // Only a value that differs from the model is sent; the pause and hiding the wait box happen
    // either way.
    if (value != s.UnitSettings.PrtValues[LosShutdownItem - 1]) {
        busy.emplace();
        t.waitBox.Show();
        tarn::link::SendSetting(t, SettingGroup::Prt, LosShutdownItem, value);
    }
    t.exchange.Delay(tarn::scaledMs(OptionPauseMs));
    busy.reset();
    t.waitBox.Hide();
}

void ProtectionController::TransferClicked()
{
    LinkState& s = context_.link();
    tarn::link::TransferContext& t = context_.transfer;
    // Button 1 is Shutdown Regulator, stored as item 4 = 0; button 0 is Transfer To FCR, stored as
    // item 4 = 1.
    const bool shutdown = view_.SelectedOption(TransferPair) == 1;
    if (!s.CommPortOpen) {
        s.EditsEnabled = false;
        // Offline, item 4 is written straight into PrtValues, and the loss-of-sensing shutdown
        // frame is enabled only for the shutdown choice.
        s.UnitSettings.PrtValues[TransferItem - 1] = shutdown ? 0 : 1;
        t.exchange.Delay(tarn::scaledMs(OptionPauseMs));
        view_.SetFrameEnabled(Frames, LosShutdownFrame, shutdown);
        s.EditsEnabled = true;
        return;
    }
    // When connected without edits, the buttons and frame go back to what the model holds and
    // nothing is sent.
    if (!s.EditsEnabled) {
        const bool transfer = s.UnitSettings.PrtValues[TransferItem - 1] == 1;
        view_.SelectOption(TransferPair, transfer ? 0 : 1);
        view_.SetFrameEnabled(Frames, LosShutdownFrame, !transfer);
        return;
    }
    tarn::ui::BusyPointer busy;
    // With the port open and edits on, the choice is sent at once; this handler does not check
    // optionsReady_.
    tarn::link::SendSetting(t, SettingGroup::Prt, TransferItem, shutdown ? 0 : 1);
    t.exchange.Delay(tarn::scaledMs(OptionPauseMs));
    view_.SetFrameEnabled(Frames, LosShutdownFrame, shutdown);
    t.exchange.Delay(tarn::scaledMs(OptionPauseMs));
}

} // namespace tarn::screens
