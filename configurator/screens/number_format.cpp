#include "configurator/screens/number_format.h"

#include "configurator/link/transfer/setting_values.h"

#include <cmath>

namespace tarn::screens {

namespace {

struct PatternShape {
    int minIntegerDigits = 0;
    int decimals = 0;
    int minDecimals = 0;
    bool hasPoint = false;
};

PatternShape ShapeOf(const QString& pattern)
{
    PatternShape shape;
    const qsizetype point = pattern.indexOf(u'.');
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    shape.minIntegerDigits = static_cast<int>(integerPart.count(u'0'));
    if (point >= 0) {
        shape.hasPoint = true;
        const QString decimalPart = pattern.mid(point + 1);
        shape.decimals = static_cast<int>(decimalPart.count(u'0') + decimalPart.count(u'#'));
        // Decimal zeros are kept up to the last "0" of the pattern.
        shape.minDecimals = static_cast<int>(decimalPart.lastIndexOf(u'0') + 1);
    }
    return shape;
}

// Rounds on the value's decimal text (15 significant digits), so that a value typed as
// 1.005 rounds as the user reads it and not as its binary neighbour does.
QString RoundedDigits(double magnitude, int decimals)
{
    const QString exact = QString::number(magnitude, 'g', 15);
    const double reread = exact.toDouble();
    // Half away from zero on the decimal text: scale through text to avoid drift.
    const QString fixed = QString::number(reread, 'f', decimals + 3);
    QString digits = fixed;
    digits.remove(u'.');
    const qsizetype keep = digits.size() - 3;
    const bool roundUp = digits.at(keep).digitValue() >= 5;
    QString kept = digits.left(keep);
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0) {
            const int d = kept.at(i).digitValue();
            if (d < 9) {
                kept[i] = QChar(u'0' + d + 1);
                break;
            }
            kept[i] = u'0';
            --i;
        }
        if (i < 0)
            kept.prepend(u'1');
    }
    return kept; // all digits, the last `decimals` of them after the point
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

    bool isZero = true;
    for (const QChar digit : digits)
        isZero = isZero && digit == u'0';
    QString text = integerDigits;
    if (shape.hasPoint && (!decimalDigits.isEmpty() || shape.minDecimals > 0))
        text += decimalSeparator + decimalDigits;
    if (value < 0 && !isZero)
        text.prepend(u'-');
    return text;
}

QString PlainNumber(double value, QChar decimalSeparator)
{
    return tarn::link::BoxValueText(value, 1.0, decimalSeparator);
}

} // namespace tarn::screens
