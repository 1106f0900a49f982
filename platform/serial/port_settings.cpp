/*
 * Converts between PortSettings and its four-field text: parseSettings checks the fields in order
 * and stops at the first bad one, filling the error through refuse, and text() writes the same
 * form back, so parsing the text of settings parseSettings produced gives equal settings.
 */
#include "platform/serial/port_settings.h"

#include <QStringList>

namespace tarn::serial {

namespace {

constexpr int kMinBaud = 50;
constexpr int kMaxBaud = 4000000;

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Stores the sentence only when the caller asked for one, then yields the empty result that every
// refusal returns.
std::optional<PortSettings> refuse(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

QString PortSettings::text() const
{
    // Stop bits 1 and 2 are written without a fraction, so 2.0 becomes "2" and only 1.5 keeps its
    // point.
    const QString stop = stopBits == 1.5 ? QStringLiteral("1.5") : QString::number(static_cast<int>(stopBits));
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(QLatin1Char(parity)).arg(dataBits).arg(stop);
}

std::optional<PortSettings> parseSettings(const QString& text, QString* error)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return refuse(error, QStringLiteral("The port settings \"%1\" are not of the form baud,parity,data bits,stop bits "
                                            "(for example 4800,N,8,1).")
                                 .arg(text));

    PortSettings s;
    const QString& baud = fields[0];
    // Seven digits at most keep toInt within int: 9999999 passes here and is then refused by the
    // range check; the leading-zero test refuses "04800" and also "0".
    if (!allDigits(baud) || baud.startsWith(QLatin1Char('0')) || baud.size() > 7)
        return refuse(error, QStringLiteral("The baud rate \"%1\" is not a whole number.").arg(baud));
    s.baud = baud.toInt();
    if (s.baud < kMinBaud || s.baud > kMaxBaud)
        return refuse(error, QStringLiteral("The baud rate %1 is outside %2 to %3.").arg(s.baud).arg(kMinBaud).arg(kMaxBaud));

    // Compared as ASCII: a case mapping would also let through letters such as the long s.
    const QString& parity = fields[1];
    if (parity.size() != 1 || !QLatin1String("NEOMSneoms").contains(parity[0]))
        return refuse(error, QStringLiteral("The parity \"%1\" is not one of N, E, O, M or S.").arg(parity));
    // A lower-case letter is stored upper-case, so "4800,e,7,1" gives parity 'E'.
    s.parity = static_cast<char>(parity[0].toUpper().toLatin1());

    const QString& data = fields[2];
    if (data.size() != 1 || data[0] < QLatin1Char('4') || data[0] > QLatin1Char('8'))
        return refuse(error, QStringLiteral("The data bits \"%1\" are not one of 4 to 8.").arg(data));
    s.dataBits = data.toInt();

    const QString& stop = fields[3];
    // Only these exact spellings count, so "1.0" or "2 " is refused.
    if (stop == QLatin1String("1"))
        s.stopBits = 1;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = 1.5;
    else if (stop == QLatin1String("2"))
        s.stopBits = 2;
    else
        return refuse(error, QStringLiteral("The stop bits \"%1\" are not one of 1, 1.5 or 2.").arg(stop));

    return s;
}

} // namespace tarn::serial
