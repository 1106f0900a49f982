// One serial port of the programs, as the regulator link uses it: chosen by number,
// set by a settings text, opened exclusively, bytes out and in.
#pragma once

#include "platform/serial/port_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;

namespace tarn::serial {

enum class OpenResult {
    Ok,
    NoSuchPort,     // no device behind the port number
    Busy,           // another program, or another port object, holds the device
    BadSettings,    // the settings cannot be set on this device
    SimulatorEnded, // the simulator that made the port's link has ended; errorText() says so
    IoError,        // anything else; errorText() says what
};

// A port that is missing or held elsewhere: the user is told so in the programs' own
// words and may pick another. Any other failure is told with errorText().
inline bool PortUnavailable(OpenResult result)
{
    return result == OpenResult::NoSuchPort || result == OpenResult::Busy;
}

class PortLock;

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The port number (1 = COM1). A change takes effect at the next open.
    void setCommPort(int n);
    int commPort() const { return commPort_; }

    // Takes a settings text such as "4800,N,8,1"; an open port changes its line at once.
    // False, with errorText(), for a text of another form or settings the open device
    // refuses; the settings in force stay as they were then.
    bool setSettings(const QString& text);
    QString settings() const { return settings_.text(); }
    PortSettings portSettings() const { return settings_; }

    // Opens the device of commPort() with the settings. An open port is closed first.
    OpenResult open();
    // What went wrong in the last open() or setSettings() that failed, for the user.
    QString errorText() const { return errorText_; }
    void close();
    bool isOpen() const;
    // The device the last open() tried (the link's target, not the link).
    QString devicePath() const { return devicePath_; }

    // Queues bytes for sending and hands as much as possible to the system at once.
    // The count accepted, or -1 when the port is not open.
    qint64 output(const QByteArray& bytes);
    // Every received byte that is waiting, removed from the waiting input.
    QByteArray input();
    // Takes in what the system holds for the port now, without waiting; dataArrived
    // comes first when anything did. For a deadline that fell due in the same turn of
    // the event loop as the data it waited for.
    void takeWaitingInput();
    // Received bytes waiting to be read.
    int inBufferCount() const;
    // Bytes not yet sent: ours and the system's transmit queue (a pseudo-terminal
    // reports no queue of its own).
    int outBufferCount() const;
    // Drops every received byte that is waiting, in the system's queue as well.
    void discardInput();

signals:
    // Bytes arrived; read them with input().
    void dataArrived();
    // The device went away while open (adapter unplugged, simulator ended). The port is
    // closed when this is emitted.
    void closedUnexpectedly();

private:
    OpenResult fail(OpenResult result, const QString& text);
    bool applySettings(const PortSettings& s, QString* error);
    void onPortError(int error);
    bool deviceHungUp() const;

    int commPort_ = 1;
    PortSettings settings_;
    QString errorText_;
    QString devicePath_;
    std::unique_ptr<QSerialPort> port_;
    std::unique_ptr<PortLock> lock_;
};

} // namespace tarn::serial
