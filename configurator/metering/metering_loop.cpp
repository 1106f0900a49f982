/*
 * Runs the metering screen's polling loop. RunMetering repeats RunCycle until a cycle ends with
 * Stop or LostData. Each cycle first waits out any operation the controller marks with DeviceBusy,
 * then sends PCMT and parses the reply into MeterText. It counts failed replies in MeterFailCount,
 * writes values and lamps to the view, and re-reads the system items behind the mode lamps and
 * option buttons. MeteringOn, MeteringEnabled and CommPortOpen are checked again between
 * exchanges, so a handler that clears one during a wait ends the loop at its next check.
 */
#include "configurator/metering/metering_loop.h"

#include "configurator/link/exchange_flags.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/metering/metering_record.h"
#include "configurator/metering/metering_timing.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait.h"

namespace tarn::metering {

using tarn::link::SettingGroup;

namespace {

// Value label of the bus voltage; on a model A unit it shows 0 instead of the received text.
constexpr int BusVoltageLabel = 9;
// The busy wait looks at its flags at least this often, whatever wakes it.
constexpr int BusyRecheckMs = 1000;

} // namespace

QString MeteringLoop::LostDataText()
{
    return QStringLiteral("The TarnQ750 unit is no longer sending metering data.\r\n") + QString(20, u' ') +
           QStringLiteral("Closing Communication Port.");
}

void MeteringLoop::RunMetering()
{
    tarn::link::LinkState& s = c_.link();
    // Marks the loop as running and starts with a clean failure count; LeaveLoop undoes both on
    // every way out, the early one below included.
    c_.transfer.holder.setTerminalMode(false);
    s.MeteringRunning = true;
    c_.metering.MeterFailCount = 0;
    // Nothing to do unless metering is on and the metering screen is the one shown.
    if (!s.MeteringOn || c_.transfer.navigation.CurrentScreenName() != MeteringScreenName) {
        LeaveLoop();
        return;
    }
    // Edits stay off until a full cycle has read the operation settings; RunCycle turns them on
    // again.
    s.EditsEnabled = false;

    for (;;) {
        const CycleEnd end = RunCycle();
        if (end == CycleEnd::Continue)
            continue;
        if (end == CycleEnd::LostData) {
            tarn::ui::MessageBox(LostDataText(), CommunicationErrorTitle, tarn::ui::Icon::Warning, tarn::ui::Buttons::Ok);
            c_.transfer.connection.CloseCommunications();
            LeaveLoop();
            return;
        }
        // Stop: the last exchange settles before control returns to the event that started
        // metering.
        LeaveLoop();
        c_.transfer.exchange.Delay(metering_timing::EndSettleMs());
        return;
    }
}

void MeteringLoop::LeaveLoop()
{
    c_.link().MeteringRunning = false;
    c_.metering.MeterFailCount = 0;
}

bool MeteringLoop::WaitWhileDeviceBusy()
{
    const tarn::link::LinkState& s = c_.link();
    // Any of these flags dropping ends both the wait and the metering.
    const auto stopped = [&s] { return !s.MeteringEnabled || !s.MeteringOn || !s.CommPortOpen; };
    // WaitUntil rechecks at least every BusyRecheckMs, so a flag change that wakes nothing is
    // still seen. The result is true only if metering should go on.
    while (s.DeviceBusy && !stopped())
        tarn::ui::WaitUntil([&s, &stopped] { return !s.DeviceBusy || stopped(); }, BusyRecheckMs);
    return !stopped();
}

MeteringLoop::CycleEnd MeteringLoop::RunCycle()
{
    tarn::link::LinkState& s = c_.link();
    if (!WaitWhileDeviceBusy())
        return CycleEnd::Stop;
    // The flags are checked again after the delay, since events handled during it can stop
    // metering or close the port.
    c_.transfer.exchange.Delay(metering_timing::CycleDelayMs());
    if (!s.MeteringOn || !s.CommPortOpen)
        return CycleEnd::Stop;

    const tarn::link::ExchangeReply reply = c_.transfer.exchange.SendMeteringCommand(
        QStringLiteral("PCMT"), tarn::link::Prompt, s.ReplyTimeoutMs);
    // Set only when this reply changed the switch-state text, so the switch lamps are rewritten on
    // change only.
    std::optional<double> switchWord;
    qint16& fails = c_.metering.MeterFailCount;
    // A reply is good only if it echoes PCMT. A good reply clears the count, an error answer sets
    // it to 1, a timeout adds one up to LostDataFailures, and other results leave it.
    if (reply.isReply() && reply.text.contains(QLatin1String("PCMT"))) {
        const quint32 changed = ParseMeteringRecord(reply.text, MeterScaling::FromSettings(s.UnitSettings),
                                                    s.DecimalSeparator, c_.metering.MeterText);
        if (changed & (1u << SwitchTextIndex))
            switchWord = TextNumber(c_.metering.MeterText[SwitchTextIndex], s.DecimalSeparator);
        fails = 0;
    } else if (reply.result == tarn::link::ExchangeResult::ErrorAnswer) {
        fails = 1;
    } else if (reply.result == tarn::link::ExchangeResult::TimedOut) {
        if (fails < LostDataFailures)
            ++fails;
    }
    tarn::link::ForgiveSingleTimeout(s);
    // Because a good reply resets the count, only failures with no good reply between them reach
    // LostDataFailures.
    if (fails >= LostDataFailures)
        return CycleEnd::LostData;

    // Values and signal lamps are written only while metering is enabled; the metering signal
    // blinks either way.
    if (s.MeteringEnabled)
        DisplayStep(switchWord);
    Blink();
    tarn::link::TransferContext& t = c_.transfer;
    if (s.MeteringEnabled && s.MeteringOn) {
        // Sys item k lands in SysValues[k-1], so items 5, 6 and 9 fill sys[4], sys[5] and sys[8]
        // for ShowModeLamps. Item 9 is read only on units that are not model A.
        tarn::link::ReadSetting(t, SettingGroup::Sys, 5);
        tarn::link::ReadSetting(t, SettingGroup::Sys, 6);
        if (!s.UnitIsModelA)
            tarn::link::ReadSetting(t, SettingGroup::Sys, 9);
    }
    // From here the controller's Operate acts on the Operation tab's buttons again.
    s.EditsEnabled = true;
    ShowModeLamps();
    if (s.MeteringEnabled && s.MeteringOn) {
        tarn::link::ReadSetting(t, SettingGroup::Sys, 14);
        if (!s.UnitIsModelA)
            tarn::link::ReadSetting(t, SettingGroup::Sys, 17);
    }
    ShowOptionStates();
    return CycleEnd::Continue;
}

void MeteringLoop::DisplayStep(std::optional<double> switchWord)
{
    const tarn::link::LinkState& s = c_.link();
    const auto& lines = MeterLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines without a label (-1) stay in MeterText but are not shown.
        if (lines[i].label < 0)
            continue;
        const bool noBus = lines[i].label == BusVoltageLabel && s.UnitIsModelA;
        view_.SetValueLabel(lines[i].label, noBus ? QStringLiteral("0") : c_.metering.MeterText[i]);
    }

    c_.transfer.meteringControl.PollAlarmStatus();

    // The status text, read as a number, gives one colour per signal lamp. The alarm light changes
    // only when MeteringAlarmLamps supplies a colour.
    const AlarmLamps alarms =
        MeteringAlarmLamps(TextNumber(c_.metering.MeterText[StatusTextIndex], s.DecimalSeparator));
    for (std::size_t lamp = 0; lamp < alarms.lamps.size(); ++lamp)
        view_.SetSignalLamp(int(lamp), alarms.lamps[lamp]);
    if (alarms.alarmLight)
        view_.SetAlarmLight(*alarms.alarmLight);

    // The switch-state word of this reply lights its lamps; it never works a control.
    if (!switchWord)
        return;
    const std::optional<SwitchStates> switches = DecodeSwitchStates(*switchWord);
    // A word DecodeSwitchStates rejects leaves the switch lamps and captions as they were.
    if (!switches)
        return;
    // Closed lights red and open black; lamps 12, 14 and 13 carry the jk, vm and lm states, each
    // with its caption.
    const auto lamp = [](bool closed) { return closed ? LampColour::Red : LampColour::Black; };
    view_.SetSignalLamp(12, lamp(switches->jkClosed));
    view_.SetSignalCaption(12, JkCaption(switches->jkClosed));
    view_.SetSignalLamp(14, lamp(switches->vmClosed));
    view_.SetSignalCaption(14, VmCaption(switches->vmClosed));
    view_.SetSignalLamp(13, lamp(switches->lmClosed));
    view_.SetSignalCaption(13, LmCaption(switches->lmClosed));
}

void MeteringLoop::Blink()
{
    // Toggles every cycle: anything but yellow becomes a yellow lamp on a green label, and yellow
    // becomes red on red, so the signal flashes while cycles keep coming.
    if (view_.MeteringSignal() != LampColour::Yellow)
        view_.SetMeteringSignal(LampColour::Yellow, LampColour::Green);
    else
        view_.SetMeteringSignal(LampColour::Red, LampColour::Red);
}

void MeteringLoop::ShowModeLamps()
{
    const auto& sys = c_.link().UnitSettings.SysValues;
    view_.SetControlModeLamps(ControlModeLampsFor(sys[4]));
    view_.SetOperatingModeLamps(OperatingModeLampsFor(sys[5]));
    view_.SetVoltageMatchingLamps(VoltageMatchingLampsFor(sys[8]));
}

void MeteringLoop::ShowOptionStates()
{
    const tarn::link::LinkState& s = c_.link();
    // Only 0 to 2 select an operating option; any other stored value leaves the buttons as they
    // were.
    const qint32 selection = s.UnitSettings.SysValues[13];
    if (selection >= 0 && selection <= 2)
        view_.ShowOperatingOption(selection);
    const qint32 matching = s.UnitSettings.SysValues[16];
    // Voltage matching options exist only on units that are not model A and take 0 or 1.
    if (!s.UnitIsModelA && (matching == 0 || matching == 1))
        view_.ShowVoltageMatchingOption(matching);
}

} // namespace tarn::metering
