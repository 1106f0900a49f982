/*
 * Turns user-entered text into numbers and numbers into integers. DetectDecimalSeparator finds the
 * locale's decimal mark, and ConvertToNumber asks the locale first only when that mark is a comma,
 * otherwise falling back to the hand-written LeadingNumber scan. RoundToInt32 and RoundToInt16
 * round to the nearest integer and saturate at their types' limits.
 */
#include "configurator/link/common/number_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <limits>

namespace tarn::link {

QChar DetectDecimalSeparator(const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(QStringLiteral("1,5"), &ok);
    if (!ok)
        return u'.';
    // The parsed value, written back with one decimal, must reproduce "1,5"; a locale that reads
    // the text any other way writes back something else and gets '.'.
    return locale.toString(value, 'f', 1) == QStringLiteral("1,5") ? u',' : u'.';
}

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

} // namespace

double LeadingNumber(const QString& text)
{
    // Collect the digits first, then let the C library do the conversion so rounding is exact.
    std::string number;
    qsizetype i = 0;
    const qsizetype size = text.size();
    auto skipBlanks = [&] {
        while (i < size && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    // A sign counts only before the first digit: "--1" stops at the second '-' with no digits and
    // gives 0.
    if (i < size && (text.at(i) == u'-' || text.at(i) == u'+')) {
        number += char(text.at(i).unicode());
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        // Blanks between digits are dropped, so "1 2.5" reads as 12.5.
        if (isBlank(c))
            continue;
        if (c >= u'0' && c <= u'9') {
            number += char(c.unicode());
            digits = true;
        } else if (c == u'.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent only counts when digits follow it ("12E3" but not "12 V").
    if (i < size && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < size && (text.at(j) == u'-' || text.at(j) == u'+'))
            exponent += char(text.at(j++).unicode());
        bool expDigits = false;
        // At most eight exponent characters, counting the 'e' and a sign, are taken; a result such
        // as "1e999" that strtod makes infinite becomes 0 below.
        while (j < size && text.at(j) >= u'0' && text.at(j) <= u'9' && exponent.size() < 8) {
            exponent += char(text.at(j++).unicode());
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    const double result = std::strtod(number.c_str(), nullptr);
    return std::isfinite(result) ? result : 0.0;
}

double ConvertToNumber(const QString& value, QChar decimalSeparator, const QLocale& locale)
{
    if (decimalSeparator == u',') {
        bool ok = false;
        const double result = locale.toDouble(value.trimmed(), &ok);
        if (ok && std::isfinite(result))
            return result;
    }
    // For '.' locales, and for comma locales that reject the text, the leading-number rule
    // decides: "1,5" then gives 1.
    return LeadingNumber(value);
}

qint32 RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // Half to even: 2.5 gives 2 and 3.5 gives 4; 3e9 saturates to 2147483647 and -inf to the
    // minimum.
    const double rounded = std::nearbyint(value); // default rounding mode: half to even
    if (rounded >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (rounded <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(rounded);
}

qint16 RoundToInt16(double value)
{
    constexpr qint32 low = std::numeric_limits<qint16>::min();
    constexpr qint32 high = std::numeric_limits<qint16>::max();
    // Rounded and saturated at 32 bits first, then clamped: 40000.4 gives 32767.
    return qint16(std::clamp(RoundToInt32(value), low, high));
}

} // namespace tarn::link
