// Numbers as the regulator reads them off its command lines.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace tarn::regsim {

// A setting value: an optional sign, digits with an optional decimal point, an optional
// exponent ("1200", "-1000", "106.8", "1.5E+06"); surrounding blanks are allowed. The
// regulator keeps whole units, so a fraction is rounded to the nearest integer, a half
// going to the even neighbour. Nothing for other text or a value outside 32 bits.
std::optional<qint32> parseSettingValue(const QByteArray& text);

// A plain count: decimal digits only, at most nine of them, blanks around allowed.
std::optional<int> parseCount(const QByteArray& text);

} // namespace tarn::regsim
