// The settings text of one of the regulator's ports, checked before any part of it goes
// into a command line: "baud,parity,data bits,stop bits" with the values the port
// settings dialog offers, nothing else.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::link {

struct UnitPortSettings {
    QString baud;     // "1200" ... "19200"
    QChar parity;     // 'N', 'O' or 'E'
    QString dataBits; // "8"
    QString stopBits; // "1" or "2"
};

const QStringList& UnitBaudEntries();     // "1200", "2400", "4800", "9600", "19200"
const QStringList& UnitParityEntries();   // "None", "Odd", "Even"
const QStringList& UnitDataBitsEntries(); // "8"
const QStringList& UnitStopBitsEntries(); // "1", "2"

// Nothing, with a reason, for a text of any other form (blanks, line ends, more
// fields, values the regulator's ports do not take).
std::optional<UnitPortSettings> ParseUnitPortSettings(const QString& text, QString* error = nullptr);

// The command that gives regulator port `unitPort` these settings: "S-COM0=9600",
// "S-COM1=9600", "S-COM2=9600,E,2"; empty for another port number.
QString UnitPortCommand(int unitPort, const UnitPortSettings& settings);

} // namespace tarn::link
