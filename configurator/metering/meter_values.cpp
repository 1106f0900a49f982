#include "configurator/metering/meter_values.h"

#include "configurator/link/common/number_format.h"

#include <cmath>

namespace tarn::metering {

namespace {

using tarn::link::FormatNumber;

using Text = std::optional<QString>;

Text Kilo(double v, const QString& pattern, QChar sep)
{
    return FormatNumber(v / 1000.0, pattern, sep);
}

// The voltage, frequency and field sets share their three lower decades.
Text LowDecades(double v, QChar sep)
{
    if (v < 10)
        return FormatNumber(v, QStringLiteral("0.000"), sep);
    if (v < 100)
        return FormatNumber(v, QStringLiteral("#0.00"), sep);
    return FormatNumber(v, QStringLiteral("##0.0"), sep);
}

Text Voltage(double v, QChar sep, bool bus)
{
    if (v <= 0)
        return FormatNumber(0, QStringLiteral("0.000"), sep);
    if (v < 1000)
        return LowDecades(v, sep);
    if (v < 10000)
        return Kilo(v, QStringLiteral("0.000k"), sep);
    if (v < 100000)
        return Kilo(v, QStringLiteral("#0.00k"), sep);
    if (bus || v == 100000)
        return std::nullopt;
    return Kilo(v, QStringLiteral("#0.0k"), sep);
}

Text Current(double v, QChar sep)
{
    if (v < 0)
        return std::nullopt;
    if (v < 1000)
        return LowDecades(v, sep);
    if (v < 10000)
        return Kilo(v, QStringLiteral("0.000k"), sep);
    if (v < 100000)
        return Kilo(v, QStringLiteral("#0.00k"), sep);
    return std::nullopt;
}

// The magnitude chooses the pattern; the signed value is written.
Text Power(double v, QChar sep)
{
    const double a = std::fabs(v);
    if (a == 0)
        return FormatNumber(v, QStringLiteral("0.000"), sep);
    if (a < 10)
        return FormatNumber(v, QStringLiteral("0.000k"), sep);
    if (a < 100)
        return FormatNumber(v, QStringLiteral("#0.00k"), sep);
    if (a < 1000)
        return FormatNumber(v, QStringLiteral("##0.0k"), sep);
    if (a < 10000)
        return Kilo(v, QStringLiteral("0.000M"), sep);
    if (a < 100000)
        return Kilo(v, QStringLiteral("#0.00M"), sep);
    return std::nullopt;
}

Text Frequency(double v, QChar sep)
{
    if (v <= 0 || v >= 1000)
        return std::nullopt;
    return LowDecades(v, sep);
}

Text Field(double v, QChar sep, bool withKilo)
{
    if (v <= 0)
        return FormatNumber(0, QStringLiteral("0.000"), sep);
    if (v < 1000)
        return LowDecades(v, sep);
    if (withKilo && v < 10000)
        return Kilo(v, QStringLiteral("0.000k"), sep);
    return std::nullopt;
}

Text Signed(double v, QChar sep)
{
    if (v <= -10)
        return FormatNumber(v, QStringLiteral("##0.00"), sep);
    if (v < 0)
        return FormatNumber(v, QStringLiteral("#0.000"), sep);
    if (v < 10)
        return FormatNumber(v, QStringLiteral("0.000"), sep);
    return FormatNumber(v, QStringLiteral("#0.00"), sep);
}

// The step-response field current and voltage: four decades, then kilo-units.
Text Response(double v, QChar sep, bool voltage)
{
    if (v < 0)
        return voltage ? FormatNumber(v, QStringLiteral("#0.000"), sep) : FormatNumber(0, QStringLiteral("0.000"), sep);
    if (v < 10)
        return FormatNumber(v, QStringLiteral("#0.000"), sep);
    if (v < 100)
        return FormatNumber(v, QStringLiteral("##0.00"), sep);
    if (v < 1000)
        return FormatNumber(v, QStringLiteral("###0.0"), sep);
    if (v < 10000)
        return Kilo(v, QStringLiteral("#0.000k"), sep);
    if (v < 100000)
        return Kilo(v, QStringLiteral("##0.00k"), sep);
    if (v < 1000000)
        return Kilo(v, QStringLiteral("###0.0k"), sep);
    return Kilo(v, QStringLiteral("#####k"), sep);
}

} // namespace

std::optional<QString> FormatMeterValue(FormatSet set, double v, QChar decimalSeparator)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const QChar sep = decimalSeparator;
    switch (set) {
    case FormatSet::Voltage: return Voltage(v, sep, false);
    case FormatSet::BusVoltage: return Voltage(v, sep, true);
    case FormatSet::Current: return Current(v, sep);
    case FormatSet::Power: return Power(v, sep);
    case FormatSet::PowerFactor:
        if (v < -1 || v > 1)
            return std::nullopt;
        return FormatNumber(v, QStringLiteral("#0.000"), sep);
    case FormatSet::Frequency: return Frequency(v, sep);
    case FormatSet::FieldVoltage: return Field(v, sep, false);
    case FormatSet::FieldCurrent: return Field(v, sep, true);
    case FormatSet::Signed: return Signed(v, sep);
    case FormatSet::Plain: return tarn::link::PlainNumber(v, sep);
    case FormatSet::ResponseFieldCurrent: return Response(v, sep, false);
    case FormatSet::ResponseVoltage: return Response(v, sep, true);
    case FormatSet::ResponsePowerFactor: return FormatNumber(v, QStringLiteral("#0.000"), sep);
    }
    return std::nullopt;
}

MeterScaling MeterScaling::FromSettings(const tarn::link::UnitSettings& settings)
{
    MeterScaling s;
    s.pt = settings.CnfValues[13] / 100.0;
    s.ct = settings.CnfValues[14] / 10.0;
    s.bpt = settings.CnfValues[16] / 100.0;
    s.oneAmpInput = settings.CnfValues[17] == 1000;
    return s;
}

} // namespace tarn::metering
