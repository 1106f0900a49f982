// The cyclic metering of the Metering, Operation and Alarms screen: asks the regulator
// for its metering record again and again, writes the values, lamps and mode lamps, has
// the status polled and re-reads the operation settings. Runs nested in the event that
// switched metering on and returns only when metering is off, the connection is closed
// or the regulator stopped answering.
#pragma once

#include "configurator/metering/metering_context.h"
#include "configurator/metering/metering_view.h"

namespace tarn::metering {

inline const QString MeteringScreenName = QStringLiteral("ORVA05");

class MeteringLoop {
public:
    MeteringLoop(MeteringContext context, MeteringView& view) : c_(context), view_(view) {}

    // The main window calls it after it has shown the Metering screen and raised
    // MeteringOn and MeteringEnabled.
    void RunMetering();

    // The lost-data message.
    static QString LostDataText();

private:
    enum class CycleEnd { Continue, Stop, LostData };
    bool WaitWhileDeviceBusy();
    CycleEnd RunCycle();
    void DisplayStep(std::optional<double> switchWord);
    void Blink();
    void ShowModeLamps();
    void ShowOptionStates();
    void LeaveLoop();

    MeteringContext c_;
    MeteringView& view_;
};

} // namespace tarn::metering
