// The regulator's metering record ("PCMT"): twenty value lines, each scaled and written
// into its text of MeterText. Pure functions: no state but the texts they are given.
#pragma once

#include "configurator/metering/meter_values.h"
#include "configurator/metering/metering_state.h"

#include <QChar>
#include <QString>

#include <array>

namespace tarn::metering {

// What one line of the record carries: the value label of the Metering screen that
// shows it (-1: none), the format set and how the raw number n is scaled.
struct MeterLine {
    int label;
    FormatSet set;
    double (*scale)(double n, const MeterScaling& s);
};

// Line k of the record is element k-1.
const std::array<MeterLine, MeterTextCount>& MeterLines();

// Reads the record (everything from the first value line on; leading CR and LF are
// skipped) into `meterText`. A text changes only when its line holds a number that its
// format set writes; missing, foreign or out-of-range lines leave it as it was.
// Returns which texts changed (bit k-1 for line k).
quint32 ParseMeteringRecord(const QString& reply, const MeterScaling& scaling, QChar decimalSeparator,
                            std::array<QString, MeterTextCount>& meterText);

// The number a text holds, as the screens read it (0 when it holds none).
double TextNumber(const QString& text, QChar decimalSeparator);

} // namespace tarn::metering
