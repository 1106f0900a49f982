#include "configurator/metering/meter_values.h"

#include "configurator/link/common/number_format.h"

#include <cmath>
#include <cstddef>

namespace tarn::metering {

namespace {

using tarn::link::FormatNumber;

using Text = std::optional<QString>;

// One step of a format set: a magnitude below `below` is written with `pattern`, the
// value divided by `divisor` first (1000 for the kilo and mega patterns).
struct Band {
    double below;
    const char* pattern;
    double divisor = 1;
};

// The voltage, current, frequency and field sets share their three lower decades;
// the voltage and current sets go on in kilo-units.
constexpr Band LowDecades[] = {{10, "0.000"}, {100, "#0.00"}, {1000, "##0.0"}};
constexpr Band UpToKilo[] = {{10, "0.000"},         {100, "#0.00"},           {1000, "##0.0"},
                             {10000, "0.000k", 1000}, {100000, "#0.00k", 1000}};
constexpr Band FieldWithKilo[] = {{10, "0.000"}, {100, "#0.00"}, {1000, "##0.0"}, {10000, "0.000k", 1000}};
// Powers arrive in kilo-units: the k patterns take them as they are, M divides.
constexpr Band PowerBands[] = {{10, "0.000k"},          {100, "#0.00k"},          {1000, "##0.0k"},
                               {10000, "0.000M", 1000}, {100000, "#0.00M", 1000}};
// The step-response field current and voltage: four decades, then kilo-units.
constexpr Band ResponseBands[] = {{10, "#0.000"},          {100, "##0.00"},           {1000, "###0.0"},
                                  {10000, "#0.000k", 1000}, {100000, "##0.00k", 1000}, {1000000, "###0.0k", 1000}};
constexpr Band ResponseBeyond{0, "#####k", 1000};
constexpr Band VoltageBeyond{0, "#0.0k", 1000};

Text Write(double v, const Band& band, QChar sep)
{
    return FormatNumber(v / band.divisor, QString::fromLatin1(band.pattern), sep);
}

// The first band the magnitude falls below chooses how v is written; past the last,
// `beyond` (when given) or nothing.
template <std::size_t N>
Text Climb(double magnitude, double v, const Band (&bands)[N], QChar sep, const Band* beyond = nullptr)
{
    for (const Band& band : bands)
        if (magnitude < band.below)
            return Write(v, band, sep);
    return beyond ? Write(v, *beyond, sep) : std::nullopt;
}

Text Zero(QChar sep)
{
    return FormatNumber(0, QStringLiteral("0.000"), sep);
}

Text Voltage(double v, QChar sep, bool bus)
{
    if (v <= 0)
        return Zero(sep);
    // Exactly 100000 is past the last band and left as it was, like the bus voltage.
    return Climb(v, v, UpToKilo, sep, bus || v == 100000 ? nullptr : &VoltageBeyond);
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

Text Response(double v, QChar sep, bool voltage)
{
    if (v < 0)
        return voltage ? FormatNumber(v, QStringLiteral("#0.000"), sep) : Zero(sep);
    return Climb(v, v, ResponseBands, sep, &ResponseBeyond);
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
    case FormatSet::Current: return v < 0 ? std::nullopt : Climb(v, v, UpToKilo, sep);
    // The magnitude chooses the pattern; the signed value is written.
    case FormatSet::Power: return v == 0 ? FormatNumber(v, QStringLiteral("0.000"), sep) : Climb(std::fabs(v), v, PowerBands, sep);
    case FormatSet::PowerFactor:
        if (v < -1 || v > 1)
            return std::nullopt;
        return FormatNumber(v, QStringLiteral("#0.000"), sep);
    case FormatSet::Frequency: return v <= 0 ? std::nullopt : Climb(v, v, LowDecades, sep);
    case FormatSet::FieldVoltage: return v <= 0 ? Zero(sep) : Climb(v, v, LowDecades, sep);
    case FormatSet::FieldCurrent: return v <= 0 ? Zero(sep) : Climb(v, v, FieldWithKilo, sep);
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
