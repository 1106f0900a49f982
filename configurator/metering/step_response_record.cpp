/*
 * Turns the lines of a PCET reply into display texts. Each field k, from 1 to
 * StepResponseValueCount, is taken from the reply split on "\n". A field accepted as number text
 * is scaled to its unit and formatted; in the comma locale, a field that only starts with a number
 * is cut short with a unit letter instead. Only fields that produce text are recorded, and
 * ApplyStepResponseUpdate overwrites just those entries, so the rest keep their earlier text.
 */
#include "configurator/metering/step_response_record.h"

#include "configurator/link/common/text_routines.h"
#include "configurator/metering/metering_record.h"
#include "configurator/link/common/number_format.h"
#include "configurator/metering/number_text.h"

#include <cmath>

namespace tarn::metering {

namespace {

double Scaled(int line, double n, const MeterScaling& s)
{
    switch (line) {
    case 1: return n / 1000.0;
    case 2: return n / 10.0 * s.pt;
    case 3: {
        const double v = n * 0.01 * s.pt * s.ct;
        return s.oneAmpInput ? v / 5.0 : v;
    }
    case 4: return n / 1000.0;
    default: return std::fabs(n);
    }
}

std::optional<QString> Formatted(int line, double v, QChar sep)
{
    switch (line) {
    case 1: return FormatMeterValue(FormatSet::ResponseFieldCurrent, v, sep);
    case 2: return FormatMeterValue(FormatSet::ResponseVoltage, v, sep);
    case 3: return FormatMeterValue(FormatSet::Power, v, sep);
    case 4: return FormatMeterValue(FormatSet::ResponsePowerFactor, v, sep);
    default: return SignedPlainText(v, sep);
    }
}

// The first `count` characters of the locale's plain text of a number, and a letter.
QString Leading(double v, int count, QChar sep, const QString& letter = {})
{
    return tarn::link::PlainNumber(v, sep).left(count) + letter;
}

// Lines that are no number in the comma locale's own form (a point-decimal text, for
// one): their value is cut to five characters and marked with its unit's letter.
QString CommaForm(int line, double v, QChar sep)
{
    const double a = std::fabs(v);
    const int wide = v < 0 ? 6 : 5;
    if (line == 3) {
        if (a < 1)
            return Leading(v * 1000, 5, sep);
        if (a < 100)
            return Leading(v, 5, sep, QStringLiteral("k"));
        if (a < 1000)
            return Leading(v, wide, sep, QStringLiteral("k"));
        if (a < 100000)
            return Leading(v / 1000, 5, sep, QStringLiteral("M"));
        if (a < 1000000)
            return Leading(v / 1000, wide, sep, QStringLiteral("M"));
        return Leading(v / 1000000, 5, sep, QStringLiteral("G"));
    }
    if (a < 100)
        return Leading(v, 5, sep);
    if (a < 1000)
        return Leading(v, wide, sep);
    if (a < 100000)
        return Leading(v / 1000, 5, sep, QStringLiteral("k"));
    if (a < 1000000)
        return Leading(v / 1000, wide, sep, QStringLiteral("k"));
    return Leading(v / 1000000, 5, sep, QStringLiteral("M"));
}

bool StartsWithNumber(const QString& line)
{
    const QString t = line.trimmed();
    // An optional sign must be followed by an ASCII digit, so a lone "-" and non-ASCII digits are
    // rejected.
    const qsizetype first = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    return first < t.size() && t[first].isDigit() && t[first].unicode() < 128;
}

} // namespace

StepResponseUpdate ParseStepResponseRecord(const QString& reply, const MeterScaling& scaling, QChar decimalSeparator)
{
    StepResponseUpdate update;
    for (int k = 1; k <= StepResponseValueCount; ++k) {
        const QString line = tarn::link::GetDelimitedField(reply, QStringLiteral("\n"), k);
        const std::size_t slot = std::size_t(k - 1);
        if (IsNumberText(line, decimalSeparator)) {
            const double n = TextNumber(line.trimmed(), decimalSeparator);
            update.values[slot] = Formatted(k, Scaled(k, n, scaling), decimalSeparator);
            // Only the last line's ordinary form becomes the status text; a comma-form status line
            // never reaches MeterText.
            if (k == StepResponseValueCount)
                update.statusText = update.values[slot];
        } else if (decimalSeparator == u',' && StartsWithNumber(line)) {
            const double v = TextNumber(line.trimmed(), decimalSeparator);
            // A non-finite parse leaves the line's earlier text untouched.
            if (std::isfinite(v))
                update.values[slot] = CommaForm(k, v, decimalSeparator);
        }
    }
    return update;
}

void ApplyStepResponseUpdate(const StepResponseUpdate& update, std::array<QString, StepResponseValueCount>& values,
                             std::array<QString, MeterTextCount>& meterText)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Entries that the update left empty keep their previous text.
        if (update.values[i])
            values[i] = *update.values[i];
    }
    if (update.statusText)
        meterText[StatusTextIndex] = *update.statusText;
}

} // namespace tarn::metering
