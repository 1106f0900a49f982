// The parts of the regulator's state besides its settings: who it says it is, what it
// meters, and its serial port configuration.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QtGlobal>

#include <array>

namespace tarn::regsim {

struct Identity {
    QByteArray model = "Tarn Q750";
    // The text behind "VER " on the firmware line: the seven-character version, then the
    // PC-software compatibility level behind a "." at character 11.
    QByteArray version = "1.06.02 PC.01";
    QByteArray styleNumber = "Q750-100";
};

// The values of a running generator, in the regulator's units, as the metering records
// carry them.
struct Metering {
    qint32 status = 0;
    // "PCMT": Vab, Vcb, Vca, Vavg (0.1 V), Ib (mA), VA, W, var (0.01 k-units), PF (0.001),
    // Hz (0.1), Vbus (0.1 V), Vfd (0.01 V), Ifd (mA), Vacc (mV), three spare values,
    // phase angle, status (replaced by the status value), switch states.
    std::array<qint32, 20> pcmt{4800, 4800, 4800, 4800, 2500, 1000, 850, 527, 850, 600,
                                4800, 2500, 1500, 24000, 0, 0, 0, 0, 0, 0};
    // "PCET": Ifd (mA), Vrms (0.1 V), var (0.01 k-units), PF (0.001), status word.
    std::array<qint32, 5> pcet{1500, 4800, 527, 850, 0};
};

struct PortConfig {
    int com1Baud = 9600;
    QByteArray com2 = "9600,N,1"; // baud, parity letter, stop bits
    int modbusAddress = 200;
    int modbusDelay = 20;
};

QJsonObject toJson(const Identity&);
QJsonObject toJson(const Metering&);
QJsonObject toJson(const PortConfig&);

} // namespace tarn::regsim
