// The AVR setpoint range (set items 3 and 4, in volts) that follows from the sensing
// voltage (cnf 11, tenths of a volt) and the fine adjustment band (reg 12, hundredths
// of a percent). One rule, used at start-up, by the screens and by their senders.
#pragma once

#include "configurator/link/settings_model.h"

namespace tarn::link {

inline constexpr double AvrSetpointFloor = 85.0;
inline constexpr double AvrSetpointCeiling = 660.0;

// cnf 11 x reg 12 x 0.001, multiplied in 64 bits so large items cannot wrap.
double ComputeAvrBand(qint32 cnf11, qint32 reg12);

struct AvrSetpointLimits {
    double low = 0;
    double high = 0;
};

// cnf 11 / 10 -/+ band / 100, then each end clamped on its own: the low end raised to
// 85 V and the high end lowered to 660 V.
AvrSetpointLimits ComputeAvrSetpointLimits(qint32 cnf11, double avrBand);

// Recomputes the band from the model, then set items 3 and 4; returns the new band.
double ApplyAvrLimitRule(UnitSettings& settings);
// Set items 3 and 4 from a band already known (the screens that do not recompute it).
void ApplyAvrLimits(UnitSettings& settings, double avrBand);

} // namespace tarn::link
