/*
 * Converts between a reply's text, the model's doubles and the integers sent on the wire, with
 * WireScale as the one place where the units differ.
 */
#include "configurator/link/transfer/setting_values.h"

#include "configurator/link/common/number_format.h"
#include "configurator/link/common/number_routines.h"
#include "configurator/link/protocol.h"

#include <QRegularExpression>

#include <cmath>

namespace tarn::link {

double WireScale(SettingGroup group, int item)
{
    return group == SettingGroup::Set && (item == 3 || item == 4) ? 10.0 : 1.0;
}

bool StoreReplyValue(UnitSettings& settings, SettingGroup group, int item, const QString& reply,
                     QChar decimalSeparator)
{
    const std::optional<QString> text = ItemValueText(reply, item);
    if (!text)
        return false;
    // Example: set item 3 replied as 235 is stored as 235 / 10 = 23.5.
    const double value = ConvertToNumber(*text, decimalSeparator) / WireScale(group, item);
    settings.setItem(group, item, value);
    return true;
}

qint32 WireValue(const UnitSettings& settings, SettingGroup group, int item)
{
    // An item the model does not hold is sent as 0.
    return RoundToInt32(settings.item(group, item).value_or(0.0) * WireScale(group, item));
}

double ScaledDecimal(double number, double scale)
{
    const double product = number * scale;
    if (!std::isfinite(product))
        return product;
    // Rounding the product to 15 significant digits removes binary noise; infinities and NaN skip
    // this text round trip.
    return QString::number(product, 'g', 15).toDouble();
}

qint32 ScaledInteger(double number, double scale)
{
    return RoundToInt32(ScaledDecimal(number, scale));
}

QString BoxValueText(double storedItem, double scale, QChar decimalSeparator)
{
    return PlainNumber(ScaledDecimal(storedItem, 1.0 / scale), decimalSeparator);
}

std::optional<double> LocaleNumber(const QString& text, QChar decimalSeparator)
{
    // The escape keeps a '.' separator literal; unescaped it would match any character.
    const QString point = QRegularExpression::escape(QString(decimalSeparator));
    const QRegularExpression form(QStringLiteral(R"(^\s*([+-]?)(\d*)(?:%1(\d*))?\s*$)").arg(point));
    const QRegularExpressionMatch m = form.match(text);
    // A sign alone, a separator alone or "-," has no digits and is refused.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const QString plain = m.captured(1) + (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2)) +
                          QStringLiteral(".") + (m.captured(3).isEmpty() ? QStringLiteral("0") : m.captured(3));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace tarn::link
