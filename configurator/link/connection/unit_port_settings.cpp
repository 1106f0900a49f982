/*
 * Holds the fixed choices offered for the regulator's ports and checks a settings text against
 * them before it is turned into an S-COM command. The lists are built once as function statics and
 * returned by reference, so the dialog's combo indices and ChosenSettingsText index the same
 * entries.
 */
#include "configurator/link/connection/unit_port_settings.h"

namespace tarn::link {

const QStringList& UnitBaudEntries()
{
    static const QStringList entries{"1200", "2400", "4800", "9600", "19200"};
    return entries;
}

const QStringList& UnitParityEntries()
{
    static const QStringList entries{"None", "Odd", "Even"};
    return entries;
}

const QStringList& UnitDataBitsEntries()
{
    static const QStringList entries{"8"};
    return entries;
}

const QStringList& UnitStopBitsEntries()
{
    static const QStringList entries{"1", "2"};
    return entries;
}

std::optional<UnitPortSettings> ParseUnitPortSettings(const QString& text, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<UnitPortSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return fail(QStringLiteral("it does not have the four parts baud, parity, data bits, stop bits"));
    if (!UnitBaudEntries().contains(parts[0]))
        return fail(QStringLiteral("the baud rate is not one of %1").arg(UnitBaudEntries().join(QStringLiteral(", "))));
    // Parity must be exactly one character from N, O or E, the first letters of UnitParityEntries;
    // " E" with a blank is two characters and fails.
    if (parts[1].size() != 1 || !QStringLiteral("NOE").contains(parts[1][0]))
        return fail(QStringLiteral("the parity is not N, O or E"));
    if (!UnitDataBitsEntries().contains(parts[2]))
        return fail(QStringLiteral("the data bits are not 8"));
    if (!UnitStopBitsEntries().contains(parts[3]))
        return fail(QStringLiteral("the stop bits are not 1 or 2"));
    return UnitPortSettings{parts[0], parts[1][0], parts[2], parts[3]};
}

QString UnitPortCommand(int unitPort, const UnitPortSettings& settings)
{
    switch (unitPort) {
    case 0:
        return QStringLiteral("S-COM0=") + settings.baud;
    case 1:
        return QStringLiteral("S-COM1=") + settings.baud;
    case 2:
        // Ports 0 and 1 take only the baud rate, while port 2 also gets parity and stop bits; data
        // bits are never sent.
        return QStringLiteral("S-COM2=%1,%2,%3").arg(settings.baud, settings.parity, settings.stopBits);
    default:
        return {};
    }
}

} // namespace tarn::link
