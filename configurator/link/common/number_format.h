// How every screen of the program writes a number: with a number pattern ("##0.00",
// "#", "#0.00k") or as a plain decimal number. One formatter and one rounding rule for
// the settings screens, their range help, the metering and analysis screens, the PID
// window and the print-out, so that one value reads the same wherever it is shown.
#pragma once

#include <QChar>
#include <QString>

namespace tarn::link {

// Writes `value` with a pattern of "#" (a digit shown only when significant), "0" (a
// digit always shown), one "." (the decimal point, written as `decimalSeparator`) and
// trailing literal letters ("k", "M") copied as they stand. The value is rounded to the
// pattern's decimals, a half going away from zero, as the decimal text of the value
// reads (1.005 in "0.00" gives 1.01). Decimal zeros are kept up to the pattern's last
// "0". An integer part of only "#" writes nothing for a zero integer part ("#" of 0 is
// empty, "#.0" of 0.5 is ".5"). A result that rounds to zero carries no minus sign.
QString FormatNumber(double value, const QString& pattern, QChar decimalSeparator);

// The value written as a plain number: its decimal text of up to fifteen significant
// digits, no exponent, no trailing zeros (150, 0.5, -0.6).
QString PlainNumber(double value, QChar decimalSeparator);

} // namespace tarn::link
