// Numbers as the metering and analysis screens read and write them beyond the program's
// number formatter: the plain text with the blank that stands where a minus sign would,
// and the test for a value line of a record.
#pragma once

#include <QChar>
#include <QString>

namespace tarn::metering {

// The plain text with a leading blank when the value is not negative (" 120", "-5").
QString SignedPlainText(double value, QChar decimalSeparator);

// True when the text, without the blanks and line ends around it, is a decimal number
// written with the given separator: an optional sign, digits, at most one separator.
bool IsNumberText(const QString& text, QChar decimalSeparator);

} // namespace tarn::metering
