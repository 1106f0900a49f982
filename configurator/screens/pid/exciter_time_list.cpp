#include "configurator/screens/pid/exciter_time_list.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>

namespace tarn::screens::pid {

namespace {

// Hundredths counted in 16 bits, rounded half to even; nothing when they do not fit.
std::optional<int> Hundredths16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded > std::numeric_limits<qint16>::max() || rounded < std::numeric_limits<qint16>::min())
        return std::nullopt;
    return static_cast<int>(rounded);
}

// v / 100 as a plain decimal, no trailing zeros, the locale's separator.
QString DecimalText(int hundredths, QChar decimalSeparator)
{
    QString text = QString::number(hundredths / 100.0, 'g', 15);
    text.replace(u'.', decimalSeparator);
    return text;
}

QString PadToTwoDecimals(QString text)
{
    if (text.size() == 3)
        text += u'0';
    else if (text.size() == 1)
        text += QStringLiteral(".00");
    return text;
}

} // namespace

QString ListEntryText(int hundredths, QChar decimalSeparator)
{
    if (hundredths < 0)
        return u'-' + ListEntryText(-hundredths, decimalSeparator);
    QString text = DecimalText(hundredths, decimalSeparator);
    if (text.startsWith(u'0'))
        text.remove(0, 1); // the leading zero goes, to come back as "0" below
    if (hundredths < 100)
        text.prepend(u'0');
    return PadToTwoDecimals(text);
}

QString DefaultEntryText(int hundredths, QChar decimalSeparator)
{
    if (hundredths < 0)
        return u'-' + DefaultEntryText(-hundredths, decimalSeparator);
    if (hundredths < 10)
        return QStringLiteral("0.0") + QString::number(hundredths);
    if (hundredths < 100)
        return QStringLiteral("0.") + QString::number(hundredths);
    return PadToTwoDecimals(DecimalText(hundredths, decimalSeparator));
}

ExciterTimeList BuildExciterTimeList(double tdo, bool zeroEntries, QChar decimalSeparator)
{
    ExciterTimeList list;
    const std::optional<int> hiRaw = Hundredths16(tdo * 100 / 2);
    if (!hiRaw || *hiRaw == 0) {
        list.refused = true;
        return list;
    }
    const int hi = std::min(*hiRaw, 300);
    // lo and the default are smaller in size than hi, so they fit as well.
    const int lo = static_cast<int>(std::nearbyint(tdo * 100 / 51));
    const int proposed = static_cast<int>(std::nearbyint(tdo * 100 / 6));
    list.defaultText = DefaultEntryText(proposed, decimalSeparator);
    for (int i = 1; i <= hi - lo; ++i)
        list.entries.append(zeroEntries ? QStringLiteral("0.00") : ListEntryText(lo + i, decimalSeparator));
    return list;
}

} // namespace tarn::screens::pid
