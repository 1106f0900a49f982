/*
 * Makes the serial port on the first port() call, at COM1 and "4800,N,8,1". release() closes and
 * drops it and clears terminal mode, so the next port() call starts again from those settings.
 */
#include "configurator/link/port_holder.h"

namespace tarn::link {

PortHolder::PortHolder(QObject* parent) : QObject(parent) {}

PortHolder::~PortHolder()
{
    release();
}

tarn::serial::SerialPort& PortHolder::port()
{
    if (!port_) {
        port_ = std::make_unique<tarn::serial::SerialPort>();
        port_->setCommPort(1);
        port_->setSettings(QStringLiteral("4800,N,8,1"));
        emit portCreated();
    }
    return *port_;
}

void PortHolder::release()
{
    if (!port_)
        return;
    // Emitted while the port still exists, so listeners can stop using it before it closes.
    emit aboutToRelease();
    port_->close();
    port_.reset();
    setTerminalMode(false);
}

void PortHolder::setTerminalMode(bool on)
{
    if (terminalMode_ == on)
        return;
    terminalMode_ = on;
    emit terminalModeChanged(on);
}

} // namespace tarn::link
