// How the metering values are scaled and written: the format sets of the metering and
// step-response records, and the ratios the regulator's raw numbers are scaled with.
#pragma once

#include "configurator/link/settings_model.h"

#include <QChar>
#include <QString>

#include <optional>

namespace tarn::metering {

enum class FormatSet {
    Voltage,
    BusVoltage,
    Current,
    Power,
    PowerFactor,
    Frequency,
    FieldVoltage,
    FieldCurrent,
    Signed,
    Plain,
    // The step-response record's own sets.
    ResponseFieldCurrent,
    ResponseVoltage,
    ResponsePowerFactor,
};

// The text of V in its format set, or nothing where the set leaves the label as it was.
std::optional<QString> FormatMeterValue(FormatSet set, double v, QChar decimalSeparator);

// The ratios of the settings model that scale the raw numbers.
struct MeterScaling {
    double pt = 1;          // generator PT ratio (cnf 14 / 100)
    double ct = 1;          // generator CT ratio (cnf 15 / 10)
    double bpt = 1;         // bus PT ratio (cnf 17 / 100)
    bool oneAmpInput = false; // cnf 18 = 1000: currents and powers divide by 5

    static MeterScaling FromSettings(const tarn::link::UnitSettings& settings);
};

} // namespace tarn::metering
