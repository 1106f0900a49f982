#pragma once
// The port dialog's logic: which entries its lists offer and select, and what
// "OK" stores and applies.
#include "platform/serial/serial_port.h"

#include <QString>
#include <QStringList>

namespace tarn::loader {

struct PortChoice {
    int port = 0;        // index into portItems()
    int baud = 0;        // index into baudItems()
    int parity = 0;
    int dataBits = 0;
    int stopBits = 0;
};

class PortDialogController {
public:
    explicit PortDialogController(tarn::serial::SerialPort& serialLink);

    static const QStringList& portItems();
    static const QStringList& baudItems();
    static const QStringList& parityItems();
    static const QStringList& dataBitsItems();
    static const QStringList& stopBitsItems();

    // The entries that match the stored port and settings; the first entry of a
    // list when nothing matches.
    PortChoice load() const;

    // "baud,P,d,s" of a choice, as "OK" stores it.
    static QString settingsText(const PortChoice& choice);

    // Stores the choice and puts it on the port.
    void ok(const PortChoice& choice);

private:
    tarn::serial::SerialPort& serialLink_;
};

} // namespace tarn::loader
