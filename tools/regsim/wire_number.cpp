/*
 * Reads setting values and plain counts from command text, returning nothing for any text outside
 * the accepted forms.
 */
#include "tools/regsim/wire_number.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tarn::regsim {

std::optional<qint32> parseSettingValue(const QByteArray& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,3})?$)"));
    const QByteArray trimmed = text.trimmed();
    // A text over 64 bytes is refused before the pattern runs.
    if (trimmed.isEmpty() || trimmed.size() > 64)
        return std::nullopt;
    const QString s = QString::fromLatin1(trimmed);
    if (!form.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // nearbyint rounds a half to the even neighbour in the default rounding mode.
    const double rounded = std::nearbyint(v);
    // The range is checked after rounding: "2147483647.4" rounds to the maximum and passes, while
    // "2147483647.5" rounds to the even 2147483648 and fails.
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

std::optional<int> parseCount(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    // At most nine digits keeps the value below 1,000,000,000 and so within an int; no sign is
    // accepted, so "+5" fails.
    if (trimmed.isEmpty() || trimmed.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace tarn::regsim
