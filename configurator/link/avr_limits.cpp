/*
 * Computes the AVR band from the sensing voltage and the adjustment band, turns that band into a
 * setpoint range clamped at both ends, and writes the range into the model; ApplyAvrLimitRule runs
 * both steps in that order.
 */
#include "configurator/link/avr_limits.h"

namespace tarn::link {

double ComputeAvrBand(qint32 cnf11, qint32 reg12)
{
    const qint64 product = qint64(cnf11) * qint64(reg12);
    return double(product) * 0.001;
}

AvrSetpointLimits ComputeAvrSetpointLimits(qint32 cnf11, double avrBand)
{
    AvrSetpointLimits limits;
    // Example: cnf 11 of 2400 and reg 12 of 1000 give a band of 2400, so 240 V -/+ 24 V, a range
    // of 216 to 264 that neither clamp touches.
    limits.low = cnf11 / 10.0 - avrBand / 100.0;
    limits.high = cnf11 / 10.0 + avrBand / 100.0;
    if (limits.low < AvrSetpointFloor)
        limits.low = AvrSetpointFloor;
    if (limits.high > AvrSetpointCeiling)
        limits.high = AvrSetpointCeiling;
    return limits;
}

void ApplyAvrLimits(UnitSettings& settings, double avrBand)
{
    const AvrSetpointLimits limits = ComputeAvrSetpointLimits(settings.CnfValues[10], avrBand);
    settings.SetValues[2] = limits.low;
    settings.SetValues[3] = limits.high;
}

double ApplyAvrLimitRule(UnitSettings& settings)
{
    const double band = ComputeAvrBand(settings.CnfValues[10], settings.RegValues[11]);
    ApplyAvrLimits(settings, band);
    return band;
}

} // namespace tarn::link
