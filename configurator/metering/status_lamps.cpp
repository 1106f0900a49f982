/*
 * Turns the metering and step-response status values into red or black alarm lamps and an alarm
 * light. It also decodes the switch-state word into three booleans with captions, and maps mode
 * values to mode lamps. Both status mappings share Light and differ only in their bit-to-lamp
 * tables.
 */
#include "configurator/metering/status_lamps.h"

#include "configurator/link/common/number_routines.h"

#include <cmath>

namespace tarn::metering {

namespace {

struct StatusBit {
    qint32 bit;
    int lamp;
    bool lightsAlarm;
};

// In the order the lamps are set.
constexpr std::array<StatusBit, 8> MeteringBits{{
    {128, 7, true}, // TARN Overtemperature
    {64, 3, true},  // Loss of Generator Sensing
    {32, 1, true},  // Generator Overvoltage
    {16, 2, true},  // Overexcitation Limiting
    {8, 0, true},   // Overexcitation Shutdown
    {4, 4, true},   // Underfrequency
    {2, 6, false},  // Manual Mode Active
    {1, 5, false},  // VAR/PF Mode Active
}};

constexpr std::array<StatusBit, 6> AnalysisBits{{
    {128, 5, true}, // TARN Overtemperature
    {64, 2, true},  // Loss of Generator Sensing
    {32, 1, true},  // Generator Overvoltage
    {16, 3, true},  // Overexcitation Limiting
    {8, 0, true},   // Overexcitation Shutdown
    {4, 4, true},   // Underfrequency Active
}};

// Converts the status with RoundToInt32, then tests each table bit in order.
template <std::size_t LampCount, std::size_t BitCount>
void Light(qint32 s, const std::array<StatusBit, BitCount>& bits, std::array<LampColour, LampCount>& lamps,
           std::optional<LampColour>& alarmLight)
{
    // A zero status blacks out every lamp and the alarm light. Otherwise the alarm light is only
    // ever set to red, and is left untouched when no alarm bit is set.
    if (s == 0) {
        lamps.fill(LampColour::Black);
        alarmLight = LampColour::Black;
        return;
    }
    for (const StatusBit& b : bits) {
        // For example, status 130 (128 + 2) on the metering table lights lamps 7 and 6 red, and
        // the alarm red. The mode bit 2 alone would leave the alarm light unset.
        const bool set = (s & b.bit) == b.bit;
        lamps[std::size_t(b.lamp)] = set ? LampColour::Red : LampColour::Black;
        if (set && b.lightsAlarm)
            alarmLight = LampColour::Red;
    }
}

} // namespace

AlarmLamps MeteringAlarmLamps(double status)
{
    AlarmLamps result;
    Light(tarn::link::RoundToInt32(status), MeteringBits, result.lamps, result.alarmLight);
    return result;
}

ResponseLamps AnalysisAlarmLamps(double status)
{
    ResponseLamps result;
    Light(tarn::link::RoundToInt32(status), AnalysisBits, result.lamps, result.alarmLight);
    return result;
}

std::optional<SwitchStates> DecodeSwitchStates(double word)
{
    // The word must be a whole number from 0 to 111.
    if (!std::isfinite(word) || word < 0 || word > 111 || word != std::floor(word))
        return std::nullopt;
    const int w = int(word);
    const int hundreds = w / 100;
    const int tens = w / 10 % 10;
    const int units = w % 10;
    // Each decimal digit must be 0 or 1, in hundreds, tens, units order. 101 gives true, false,
    // true; 12 fails because its units digit is 2.
    if (hundreds > 1 || tens > 1 || units > 1)
        return std::nullopt;
    return SwitchStates{hundreds == 1, tens == 1, units == 1};
}

QString JkCaption(bool closed)
{
    return closed ? QStringLiteral("52 JK switch closed") : QStringLiteral("52 JK switch open");
}

QString VmCaption(bool closed)
{
    return closed ? QStringLiteral("VM switch closed") : QStringLiteral("VM switch open");
}

QString LmCaption(bool closed)
{
    return closed ? QStringLiteral("52 LM switch closed") : QStringLiteral("52 LM switch open");
}

ControlModeLamps ControlModeLampsFor(double sys5)
{
    // Exactly 1 lights the second lamp green; every other value lights the first.
    if (sys5 == 1)
        return {LampColour::Grey, LampColour::Green};
    return {LampColour::Green, LampColour::Grey};
}

OperatingModeLamps OperatingModeLampsFor(double sys6)
{
    if (sys6 == 2)
        return {LampColour::Grey, LampColour::Grey, LampColour::Green};
    if (sys6 == 1)
        return {LampColour::Grey, LampColour::Green, LampColour::Grey};
    // Any value other than 1 or 2, including fractions, lights the first lamp red.
    return {LampColour::Red, LampColour::Grey, LampColour::Grey};
}

VoltageMatchingLamps VoltageMatchingLampsFor(double sys9)
{
    if (sys9 == 1)
        return {LampColour::Grey, LampColour::Green};
    // Any value other than exactly 1 lights the first lamp red.
    return {LampColour::Red, LampColour::Grey};
}

} // namespace tarn::metering
