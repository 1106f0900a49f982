/*
 * Runs the Analysis screen's step-response metering as a loop nested in the caller.
 * RunStepResponseMetering repeats a cycle while StepResponseRunning holds and the Analysis screen
 * is the requested one. Each cycle waits the step cycle delay, sends "PCET", parses an echoed
 * reply into StepResponseValues and MeterText, then fills the active tab's four labels and six
 * lamps and polls the alarm status. StepResponseLoopActive marks the loop as running.
 * MeterFailCount counts failed replies, and reaching LostDataFailures shows a warning and closes
 * the communications.
 */
#include "configurator/metering/step_response_loop.h"

#include "configurator/link/exchange_flags.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/metering/metering_record.h"
#include "configurator/metering/metering_timing.h"
#include "configurator/metering/step_response_record.h"
#include "platform/ui/message_box.h"

#include <algorithm>
#include <cmath>

namespace tarn::metering {

QString StepResponseLoop::LostDataText()
{
    const QString first = QStringLiteral("The TarnQ750 unit is no longer sending step response metering data.\r\n");
    const QString second = QStringLiteral("Closing the communication port.");
    // Pads the second line by half the length difference plus ten, where the first length counts
    // its CR LF. For example, 69 and 31 characters give (69 − 31) / 2 + 10 = 29 spaces.
    const int blanks = int(std::lround((first.size() - second.size()) / 2.0 + 10));
    return first + QString(blanks, u' ') + second + QStringLiteral("\r\n");
}

bool StepResponseLoop::OnAnalysisScreen() const
{
    return c_.transfer.navigation.CurrentScreenTag() == tarn::link::Screen::Analysis;
}

void StepResponseLoop::RunStepResponseMetering()
{
    tarn::link::LinkState& s = c_.link();
    MeteringState& m = c_.metering;
    tarn::link::ScreenNavigation& screens = c_.transfer.navigation;
    tarn::link::MeteringControl& metering = c_.transfer.meteringControl;
    c_.transfer.holder.setTerminalMode(false);

    // The loop does not start while general metering is on or the current screen is not the
    // Analysis screen by name; the screen is then re-placed without being shown.
    if (s.MeteringOn || screens.CurrentScreenName() != AnalysisScreenName) {
        s.StepResponseLoopActive = false;
        if (OnAnalysisScreen()) {
            view_.HideScreen();
            view_.PlaceScreen(false);
        }
        return;
    }
    s.StepResponseLoopActive = true;

    while (s.StepResponseRunning && m.RequestedScreen == tarn::link::Screen::Analysis) {
        c_.transfer.exchange.Delay(metering_timing::StepCycleDelayMs());
        // The flags are checked again after the delay, so a stop or a closed port seen at that
        // point ends the loop before another command is sent.
        if (!s.StepResponseRunning || !s.CommPortOpen) {
            s.StepResponseLoopActive = false;
            view_.HideScreen();
            // Put back and shown again while it is the current screen; otherwise only
            // hidden: its form may still be running the handler that started this loop.
            if (OnAnalysisScreen())
                view_.PlaceScreen(true);
            return;
        }
        if (OnAnalysisScreen())
            screens.SetScreenBarEnabled(true);

        const tarn::link::ExchangeReply reply =
            c_.transfer.exchange.SendMeteringCommand(QStringLiteral("PCET"), tarn::link::Prompt, s.ReplyTimeoutMs);
        // Only a reply that echoes PCET is parsed, with scaling taken from the unit settings; a
        // good record clears the failure count.
        if (reply.isReply() && reply.text.contains(QLatin1String("PCET"))) {
            ApplyStepResponseUpdate(
                ParseStepResponseRecord(reply.text, MeterScaling::FromSettings(s.UnitSettings), s.DecimalSeparator),
                m.StepResponseValues, m.MeterText);
            m.MeterFailCount = 0;
        } else if (reply.result == tarn::link::ExchangeResult::ErrorAnswer) {
            m.MeterFailCount = 1;
        } else if (reply.result == tarn::link::ExchangeResult::TimedOut) {
            if (m.MeterFailCount < LostDataFailures)
                ++m.MeterFailCount;
        }
        tarn::link::ForgiveSingleTimeout(s);
        if (m.MeterFailCount >= LostDataFailures) {
            m.MeterFailCount = 0;
            tarn::ui::MessageBox(LostDataText(), CommunicationErrorTitle, tarn::ui::Icon::Warning,
                                 tarn::ui::Buttons::Ok);
            c_.transfer.connection.CloseCommunications();
            return;
        }
        // Clearing StepResponseLoopActive during the exchange leaves through the normal end below
        // rather than by return.
        if (!s.StepResponseLoopActive)
            break;

        if (OnAnalysisScreen() && m.RequestedScreen == tarn::link::Screen::Analysis && s.StepResponseRunning) {
            // Each tab owns four consecutive labels, 4t to 4t+3. Tab 2, for example, uses labels 8
            // to 11. The first of them shows value 1 and the second shows value 0, so their order
            // differs from the record's order.
            const int t = std::clamp(c_.tabs.AnalysisTab, 0, 3);
            view_.SetResponseLabel(4 * t, m.StepResponseValues[1]);
            view_.SetResponseLabel(4 * t + 1, m.StepResponseValues[0]);
            view_.SetResponseLabel(4 * t + 2, m.StepResponseValues[2]);
            view_.SetResponseLabel(4 * t + 3, m.StepResponseValues[3]);
            UpdateStepResponseDisplay(t);
            metering.PollAlarmStatus();
        }
    }

    // The normal end.
    view_.HideScreen();
    // Both flags are cleared only on this path and on the failed-start path; the early returns
    // inside the loop leave StepResponseRunning as it is.
    s.StepResponseRunning = false;
    s.StepResponseLoopActive = false;
    if (OnAnalysisScreen())
        view_.PlaceScreen(false);
}

void StepResponseLoop::UpdateStepResponseDisplay(int tab)
{
    // Tabs outside 0 to 3 have no lamps and are ignored.
    if (tab < 0 || tab > 3)
        return;
    // The status number is read from MeterText's status entry with the link's decimal separator.
    // All six lamps are set, and the tab's alarm light changes only when the result gives it a
    // colour.
    const ResponseLamps lamps =
        AnalysisAlarmLamps(TextNumber(c_.metering.MeterText[StatusTextIndex], c_.link().DecimalSeparator));
    for (std::size_t lamp = 0; lamp < lamps.lamps.size(); ++lamp)
        view_.SetResponseLamp(tab, int(lamp), lamps.lamps[lamp]);
    if (lamps.alarmLight)
        view_.SetTabAlarmLight(tab, *lamps.alarmLight);
}

} // namespace tarn::metering
