#include "configurator/metering/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::metering {

namespace {

struct Pattern {
    int minimumIntegerDigits = 0;
    int decimals = 0;
    QString suffix;
};

Pattern ReadPattern(const QString& pattern)
{
    Pattern p;
    qsizetype end = 0;
    while (end < pattern.size() && (pattern[end] == u'#' || pattern[end] == u'0' || pattern[end] == u'.'))
        ++end;
    const QString numeric = pattern.left(end);
    p.suffix = pattern.mid(end);
    const qsizetype point = numeric.indexOf(u'.');
    const QString integerPart = point < 0 ? numeric : numeric.left(point);
    p.minimumIntegerDigits = int(integerPart.count(u'0'));
    p.decimals = point < 0 ? 0 : int(numeric.size() - point - 1);
    return p;
}

QString TrimFraction(QString text)
{
    if (!text.contains(u'.'))
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

QString FormatPattern(double value, const QString& pattern, QChar decimalSeparator)
{
    const Pattern p = ReadPattern(pattern);
    if (!std::isfinite(value))
        return QString();
    // A half goes away from zero; the value is rounded once, on its magnitude.
    const double magnitude = std::fabs(value);
    const double factor = std::pow(10.0, p.decimals);
    const double rounded = magnitude < 1e15 ? std::floor(magnitude * factor + 0.5) / factor : magnitude;
    QString digits = QString::number(rounded, 'f', p.decimals);
    const qsizetype point = digits.indexOf(u'.');
    QString integerPart = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (integerPart.size() > p.minimumIntegerDigits && integerPart.startsWith(u'0'))
        integerPart.remove(0, 1);
    while (integerPart.size() < p.minimumIntegerDigits)
        integerPart.prepend(u'0');
    const bool isZero = rounded == 0.0;
    QString text = (value < 0 && !isZero) ? QStringLiteral("-") : QString();
    text += integerPart;
    if (p.decimals > 0)
        text += decimalSeparator + fraction;
    return text + p.suffix;
}

QString PlainText(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, then no trailing zeros.
    const int integerDigits = std::max(1, int(std::floor(std::log10(std::fabs(value)))) + 1);
    const int decimals = std::clamp(15 - integerDigits, 0, 15);
    QString text = TrimFraction(QString::number(value, 'f', decimals));
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    text.replace(u'.', decimalSeparator);
    return text;
}

QString SignedPlainText(double value, QChar decimalSeparator)
{
    const QString text = PlainText(value, decimalSeparator);
    return text.startsWith(u'-') ? text : QStringLiteral(" ") + text;
}

bool IsNumberText(const QString& text, QChar decimalSeparator)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    bool digits = false;
    bool separator = false;
    for (; i < t.size(); ++i) {
        if (t[i].isDigit() && t[i].unicode() < 128)
            digits = true;
        else if (t[i] == decimalSeparator && !separator)
            separator = true;
        else
            return false;
    }
    return digits;
}

qint16 RoundToInt16(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    if (value <= low)
        return std::numeric_limits<qint16>::min();
    if (value >= high)
        return std::numeric_limits<qint16>::max();
    return qint16(std::nearbyint(value)); // the default rounding mode: half to even
}

} // namespace tarn::metering
