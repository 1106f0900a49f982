#include "configurator/link/common/number_format.h"

#include <algorithm>
#include <cmath>

namespace tarn::link {

namespace {

struct PatternShape {
    int minIntegerDigits = 0;
    int decimals = 0;
    int minDecimals = 0;
    bool hasPoint = false;
    QString suffix; // literal letters after the digits ("k")
};

PatternShape ShapeOf(const QString& pattern)
{
    PatternShape shape;
    qsizetype end = 0;
    while (end < pattern.size() && (pattern[end] == u'#' || pattern[end] == u'0' || pattern[end] == u'.'))
        ++end;
    const QString numeric = pattern.left(end);
    shape.suffix = pattern.mid(end);
    const qsizetype point = numeric.indexOf(u'.');
    const QString integerPart = point < 0 ? numeric : numeric.left(point);
    shape.minIntegerDigits = static_cast<int>(integerPart.count(u'0'));
    if (point >= 0) {
        shape.hasPoint = true;
        const QString decimalPart = numeric.mid(point + 1);
        shape.decimals = static_cast<int>(decimalPart.count(u'0') + decimalPart.count(u'#'));
        // Decimal zeros are kept up to the last "0" of the pattern.
        shape.minDecimals = static_cast<int>(decimalPart.lastIndexOf(u'0') + 1);
    }
    return shape;
}

// Rounds on the value's decimal text (15 significant digits), so that a value typed as
// 1.005 rounds as the user reads it and not as its binary neighbour does. The result
// holds all digits, the last `decimals` of them after the point.
QString RoundedDigits(double magnitude, int decimals)
{
    const double reread = QString::number(magnitude, 'g', 15).toDouble();
    // Three guard digits beyond the pattern's decimals carry the decimal text's half.
    QString digits = QString::number(reread, 'f', decimals + 3);
    digits.remove(u'.');
    const qsizetype keep = digits.size() - 3;
    const bool roundUp = digits.at(keep).digitValue() >= 5;
    QString kept = digits.left(keep);
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        for (; i >= 0; --i) {
            const int d = kept.at(i).digitValue();
            if (d < 9) {
                kept[i] = QChar(u'0' + d + 1);
                break;
            }
            kept[i] = u'0';
        }
        if (i < 0)
            kept.prepend(u'1');
    }
    return kept;
}

} // namespace

QString FormatNumber(double value, const QString& pattern, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    const PatternShape shape = ShapeOf(pattern);
    const QString digits = RoundedDigits(std::fabs(value), shape.decimals);
    QString integerDigits = digits.left(digits.size() - shape.decimals);
    QString decimalDigits = digits.right(shape.decimals);

    while (integerDigits.startsWith(u'0'))
        integerDigits.remove(0, 1);
    while (integerDigits.size() < shape.minIntegerDigits)
        integerDigits.prepend(u'0');
    while (decimalDigits.size() > shape.minDecimals && decimalDigits.endsWith(u'0'))
        decimalDigits.chop(1);

    const bool isZero = std::all_of(digits.begin(), digits.end(), [](QChar d) { return d == u'0'; });
    QString text = integerDigits;
    if (shape.hasPoint && (!decimalDigits.isEmpty() || shape.minDecimals > 0))
        text += decimalSeparator + decimalDigits;
    if (value < 0 && !isZero)
        text.prepend(u'-');
    return text + shape.suffix;
}

QString PlainNumber(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, then no trailing zeros.
    const int integerDigits = std::max(1, static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1);
    const int decimals = std::clamp(15 - integerDigits, 0, 15);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    text.replace(u'.', decimalSeparator);
    return text;
}

} // namespace tarn::link
