// Numbers as the metering and analysis screens write them: number patterns with literal
// unit letters ("#0.00k"), the plain text of a number, and the same with the blank that
// stands where a minus sign would.
#pragma once

#include <QChar>
#include <QString>

namespace tarn::metering {

// Writes `value` with a pattern of "#" (a digit shown when significant), "0" (a digit
// always shown), one "." (the decimal point, written as `decimalSeparator`) and trailing
// literal letters ("k", "M") copied as they stand. Rounds to the pattern's decimals, a
// half away from zero; a result that rounds to zero carries no minus sign.
QString FormatPattern(double value, const QString& pattern, QChar decimalSeparator);

// The plain decimal text of a number: no exponent, no trailing zeros, up to fifteen
// significant digits ("150", "0.5", "-0.6").
QString PlainText(double value, QChar decimalSeparator);

// The plain text with a leading blank when the value is not negative (" 120", "-5").
QString SignedPlainText(double value, QChar decimalSeparator);

// True when the text, without the blanks and line ends around it, is a decimal number
// written with the given separator: an optional sign, digits, at most one separator.
bool IsNumberText(const QString& text, QChar decimalSeparator);

// Nearest 16-bit integer, a half going to the even neighbour; saturates at the limits.
qint16 RoundToInt16(double value);

} // namespace tarn::metering
