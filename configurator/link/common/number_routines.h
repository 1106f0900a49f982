// Numbers in replies and boxes, whatever decimal separator the user's locale writes.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

namespace tarn::link {

// ',' when the locale writes "1,5" back as "1,5" (comma decimals), else '.'.
QChar DetectDecimalSeparator(const QLocale& locale = QLocale());

// With a ',' separator a text the locale reads as a number is read the locale's way.
// Otherwise the leading decimal number is read with '.' as the point, blanks inside
// skipped, stopping at the first character that cannot continue it; no number gives 0.
double ConvertToNumber(const QString& value, QChar decimalSeparator, const QLocale& locale = QLocale());

// The leading-number rule alone ("12.5V" -> 12.5, "abc" -> 0).
double LeadingNumber(const QString& text);

// Nearest 32-bit integer, a half going to the even neighbour; saturates at the type's
// limits rather than wrapping.
qint32 RoundToInt32(double value);

// The same rule for a 16-bit integer.
qint16 RoundToInt16(double value);

} // namespace tarn::link
