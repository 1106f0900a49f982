// Owns the configurator's one serial port. Created on first use with its initial
// settings; released when the terminal window goes away, after which the next use
// starts again from the initial settings.
#pragma once

#include "platform/serial/serial_port.h"

#include <QObject>

#include <memory>

namespace tarn::link {

class PortHolder : public QObject {
    Q_OBJECT
public:
    explicit PortHolder(QObject* parent = nullptr);
    ~PortHolder() override;

    // The port, made on demand (COM1, "4800,N,8,1", closed).
    tarn::serial::SerialPort& port();
    bool hasPort() const { return port_ != nullptr; }
    bool isOpen() const { return port_ && port_->isOpen(); }

    // Closes and drops the port.
    void release();

    // While set, what arrives belongs to the terminal window, not to an exchange.
    void setTerminalMode(bool on);
    bool terminalMode() const { return terminalMode_; }

signals:
    // A port was made (connect to its signals again).
    void portCreated();
    // The port is about to go away: every user must stop touching it.
    void aboutToRelease();
    void terminalModeChanged(bool on);

private:
    std::unique_ptr<tarn::serial::SerialPort> port_;
    bool terminalMode_ = false;
};

} // namespace tarn::link
