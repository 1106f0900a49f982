// The metering and analysis share of the configurator's state: what the metering loop,
// the step-response loop and their two screens keep between calls and hand to each
// other. It sits beside the link state in the program's context (one per run; a test
// makes a fresh one). Flags the link already keeps (MeteringOn, MeteringEnabled,
// MeteringRunning, StepResponseRunning, the loop-active flag, DeviceBusy) stay there.
#pragma once

#include "configurator/link/screen_number.h"

#include <QString>

#include <array>

namespace tarn::metering {

inline constexpr int MeterTextCount = 20;
inline constexpr int StepResponseValueCount = 5;
// The text of MeterText that holds the regulator's status value, and the switch states.
inline constexpr int StatusTextIndex = 18;
inline constexpr int SwitchTextIndex = 19;
// Consecutive failed metering exchanges after which the data counts as lost.
inline constexpr int LostDataFailures = 7;

struct MeteringState {
    // Formatted values of the last metering reply; a text changes only when its line
    // carried a usable number. Text 18 is the status value, text 19 the switch states.
    std::array<QString, MeterTextCount> MeterText;
    // Consecutive failed metering exchanges, shared by both loops.
    qint16 MeterFailCount = 0;
    // The screen the user asked for last; the step-response loop runs only while it is
    // the Analysis screen.
    tarn::link::Screen RequestedScreen = tarn::link::Screen::SystemConfig;
    // Set while the Analysis screen is active; leaving it first returns to nominal.
    bool AnalysisActive = false;
    // Formatted values of the last step-response reply: field current, generator
    // voltage, reactive power, power factor, status word.
    std::array<QString, StepResponseValueCount> StepResponseValues;
    // The tab last shown on the Metering screen.
    int MeteringTabIndex = 0;
};

} // namespace tarn::metering
