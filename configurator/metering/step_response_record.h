// The regulator's step-response record ("PCET"): the echo of the command, then five
// lines (field current, generator voltage, reactive power, power factor, status word).
// Pure functions.
#pragma once

#include "configurator/metering/meter_values.h"
#include "configurator/metering/metering_state.h"

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace tarn::metering {

struct StepResponseUpdate {
    // Element k-1 for line k; nothing where the line left its text as it was.
    std::array<std::optional<QString>, StepResponseValueCount> values;
    // The status text for MeterText's status entry (the ordinary form only).
    std::optional<QString> statusText;
};

StepResponseUpdate ParseStepResponseRecord(const QString& reply, const MeterScaling& scaling, QChar decimalSeparator);

// Applies an update to the two text arrays.
void ApplyStepResponseUpdate(const StepResponseUpdate& update, std::array<QString, StepResponseValueCount>& values,
                             std::array<QString, MeterTextCount>& meterText);

} // namespace tarn::metering
