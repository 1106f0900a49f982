/*
 * Turns the lines of a PCMT reply into display texts. Line k is scaled by the k-1 entry of Lines,
 * formatted by FormatMeterValue for that entry's format set, and stored in meterText[k-1]. The
 * scaling functions take the raw number and the unit's ratios from MeterScaling. The label numbers
 * tell the metering loop which value label shows each line.
 */
#include "configurator/metering/metering_record.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/common/text_routines.h"
#include "configurator/metering/number_text.h"

namespace tarn::metering {

namespace {

// Example: raw 1200 with pt 2 gives 1200 / 10 * 2 = 240.
double Voltage(double n, const MeterScaling& s) { return n / 10.0 * s.pt; }
double BusVoltage(double n, const MeterScaling& s) { return n / 10.0 * s.bpt; }
// Example: raw 5000 with ct 100 gives 500; with a one-amp input that is divided by 5, giving 100.
double Current(double n, const MeterScaling& s)
{
    const double v = n / 1000.0 * s.ct;
    return s.oneAmpInput ? v / 5.0 : v;
}
double Power(double n, const MeterScaling& s)
{
    // Example: raw 100 with pt 2 and ct 100 gives 100 * 0.01 * 2 * 100 = 200, or 40 with a one-amp
    // input.
    const double v = n * 0.01 * s.pt * s.ct;
    return s.oneAmpInput ? v / 5.0 : v;
}
double Thousandths(double n, const MeterScaling&) { return n / 1000.0; }
double Tenths(double n, const MeterScaling&) { return n / 10.0; }
double Hundredths(double n, const MeterScaling&) { return n / 100.0; }
double AsIs(double n, const MeterScaling&) { return n; }

// The array index follows the line order of the reply, not the label: entry k-1 belongs to line k,
// and the labels run out of order.
const std::array<MeterLine, MeterTextCount> Lines{{
    {0, FormatSet::Voltage, Voltage},          // Vab
    {1, FormatSet::Voltage, Voltage},          // Vcb
    {2, FormatSet::Voltage, Voltage},          // Vca
    {3, FormatSet::Voltage, Voltage},          // Vavg
    {4, FormatSet::Current, Current},          // Ib
    {11, FormatSet::Power, Power},             // apparent power
    {12, FormatSet::Power, Power},             // real power
    {13, FormatSet::Power, Power},             // reactive power
    {14, FormatSet::PowerFactor, Thousandths}, // power factor
    {5, FormatSet::Frequency, Tenths},         // frequency
    {9, FormatSet::BusVoltage, BusVoltage},    // bus voltage
    {6, FormatSet::FieldVoltage, Hundredths},  // field voltage
    {7, FormatSet::FieldCurrent, Thousandths}, // field current
    {10, FormatSet::Signed, Thousandths},      // auxiliary DC input
    {-1, FormatSet::Plain, AsIs},
    {-1, FormatSet::Plain, AsIs},
    {-1, FormatSet::Plain, AsIs},
    {8, FormatSet::Plain, AsIs},               // phase angle
    {-1, FormatSet::Plain, AsIs},              // status value (replaced by the poll's)
    {-1, FormatSet::Plain, AsIs},              // switch states
}};

} // namespace

const std::array<MeterLine, MeterTextCount>& MeterLines()
{
    return Lines;
}

double TextNumber(const QString& text, QChar decimalSeparator)
{
    return tarn::link::ConvertToNumber(text, decimalSeparator);
}

quint32 ParseMeteringRecord(const QString& reply, const MeterScaling& scaling, QChar decimalSeparator,
                            std::array<QString, MeterTextCount>& meterText)
{
    // Fields are split on LF once leading line breaks are gone, so field 1 is the first value
    // line.
    const QString text = tarn::link::NormalizeLineStart(reply);
    quint32 changed = 0;
    for (int k = 1; k <= MeterTextCount; ++k) {
        const QString line = tarn::link::GetDelimitedField(text, QStringLiteral("\n"), k);
        // A missing or non-numeric line keeps its previous text and leaves its bit clear.
        if (!IsNumberText(line, decimalSeparator))
            continue;
        const MeterLine& meter = Lines[std::size_t(k - 1)];
        const double n = TextNumber(line.trimmed(), decimalSeparator);
        const std::optional<QString> formatted = FormatMeterValue(meter.set, meter.scale(n, scaling), decimalSeparator);
        // A value its format set cannot write is skipped the same way, keeping the old text.
        if (!formatted)
            continue;
        meterText[std::size_t(k - 1)] = *formatted;
        // Bit k-1 marks line k; the metering loop tests the bit of SwitchTextIndex to see whether
        // the switch word changed.
        changed |= 1u << (k - 1);
    }
    return changed;
}

} // namespace tarn::metering
