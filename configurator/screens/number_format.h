// Number patterns of the settings screens ("##0.00", "#", "0.000", ...): how a value is
// written into a box. One formatter for every screen, its range help and its checks.
#pragma once

#include <QChar>
#include <QString>

namespace tarn::screens {

// Writes `value` with a pattern of "#" (a digit shown only when significant), "0" (a
// digit always shown) and "." (the decimal point, written as `decimalSeparator`). The
// value is rounded to the pattern's decimals, a half going away from zero, as the
// decimal text of the value reads (1.005 in "0.00" gives 1.01). An integer part of
// only "#" writes nothing for a zero integer part ("#" of 0 is empty, "#.0" of 0.5 is
// ".5"). A result that rounds to zero carries no minus sign.
QString FormatNumber(double value, const QString& pattern, QChar decimalSeparator);

// The value written as a plain number: no exponent, no trailing zeros (150, 0.5, -0.6).
QString PlainNumber(double value, QChar decimalSeparator);

} // namespace tarn::screens
