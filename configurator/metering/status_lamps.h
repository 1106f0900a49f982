// What the lamps of the Metering and Analysis screens show for the regulator's status
// value, its switch-state word and the control and operating modes. Pure functions.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tarn::metering {

enum class LampColour { Black, Red, Green, Yellow, Grey };

// The Metering screen's eight alarm and mode-status lamps (lblSignals 0 to 7) and its
// alarm light; nothing for the light where it keeps its colour.
struct AlarmLamps {
    std::array<LampColour, 8> lamps{};
    std::optional<LampColour> alarmLight;
};
AlarmLamps MeteringAlarmLamps(double status);

// The Analysis screen's six lamps of one tab and the tab's alarm light.
struct ResponseLamps {
    std::array<LampColour, 6> lamps{};
    std::optional<LampColour> alarmLight;
};
ResponseLamps AnalysisAlarmLamps(double status);

// The three switches of the switch-state word: 52 JK breaker (hundreds), VM switch
// (tens), 52 LM breaker (units); true = closed. Only the eight words made of those
// digits mean anything; any other word leaves the lamps as they are.
struct SwitchStates {
    bool jkClosed = false;
    bool vmClosed = false;
    bool lmClosed = false;
    friend bool operator==(const SwitchStates&, const SwitchStates&) = default;
};
std::optional<SwitchStates> DecodeSwitchStates(double word);

// Captions beside the switch lamps (lblCircle 12, 14, 13).
QString JkCaption(bool closed);
QString VmCaption(bool closed);
QString LmCaption(bool closed);

// Mode lamps from the settings model: control mode (sys 5), operating mode (sys 6) and
// voltage matching (sys 9).
struct ControlModeLamps {
    LampColour avr;
    LampColour fcr;
};
ControlModeLamps ControlModeLampsFor(double sys5);

struct OperatingModeLamps {
    LampColour off;
    LampColour pf;
    LampColour var;
};
OperatingModeLamps OperatingModeLampsFor(double sys6);

struct VoltageMatchingLamps {
    LampColour off;
    LampColour on;
};
VoltageMatchingLamps VoltageMatchingLampsFor(double sys9);

} // namespace tarn::metering
