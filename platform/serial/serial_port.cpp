/*
 * Wraps QSerialPort for one numbered port: open() resolves the port's link to a real character
 * device, refuses a dead simulator's link, takes the PortLock for that device and only then opens
 * it and applies the settings. Every failure goes through fail(), which closes the port and
 * releases the lock before recording errorText_. Settings are read back with tcgetattr after the
 * setters succeed, and while open only an error that means the device vanished closes the port and
 * emits closedUnexpectedly.
 */
#include "platform/serial/serial_port.h"

#include "platform/serial/device_path.h"
#include "platform/serial/simulator_link.h"
#include "platform/serial/port_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarn::serial {

namespace {

// Anything other than E, O, M or S maps to no parity; the settings stored here come from
// parseSettings, which only lets N reach this default.
QSerialPort::Parity qtParity(char parity)
{
    switch (parity) {
    case 'E':
        return QSerialPort::EvenParity;
    case 'O':
        return QSerialPort::OddParity;
    case 'M':
        return QSerialPort::MarkParity;
    case 'S':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

// What a device driver made of the settings, as it reports them back. Some drivers
// take a setting they cannot do without complaint and keep their old one.
bool lineMatches(int fd, const PortSettings& s, QString* error)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return true; // nothing to compare with; the settings calls themselves succeeded
    // Indexed by data bits minus 4, so 7 bits gives sizes[3], CS7; applySettings refuses fewer
    // than 5 data bits before this runs.
    const tcflag_t sizes[] = {CS5, CS5, CS6, CS7, CS8};
    const tcflag_t wantSize = s.dataBits >= 4 && s.dataBits <= 8 ? sizes[s.dataBits - 4] : CS8;
    if ((t.c_cflag & CSIZE) != wantSize) {
        *error = QStringLiteral("the device cannot send %1 data bits").arg(s.dataBits);
        return false;
    }
    // CSTOPB set means two stop bits, so the driver must show it set exactly when 2 was asked for;
    // 1.5 never gets this far.
    if (((t.c_cflag & CSTOPB) != 0) != (s.stopBits == 2)) {
        *error = QStringLiteral("the device cannot send %1 stop bits").arg(s.stopBits);
        return false;
    }
    const bool wantParity = s.parity != 'N';
    // Only whether parity is on is compared; even, odd, mark and space are not told apart here.
    if (((t.c_cflag & PARENB) != 0) != wantParity) {
        *error = QStringLiteral("the device cannot use parity %1").arg(QLatin1Char(s.parity));
        return false;
    }
    return true;
}

// Settings that a settings text may hold but no serial driver of this system can set.
QString unsupportedHere(const PortSettings& s)
{
    // Four data bits and 1.5 stop bits pass parseSettings, so open() and setSettings() refuse them
    // here before touching the device.
    if (s.dataBits < 5)
        return QStringLiteral("%1 data bits cannot be set on this system").arg(s.dataBits);
    if (s.stopBits == 1.5)
        return QStringLiteral("1.5 stop bits cannot be set on this system");
    return {};
}

} // namespace

SerialPort::SerialPort(QObject* parent)
    : QObject(parent), port_(std::make_unique<QSerialPort>()), lock_(std::make_unique<PortLock>())
{
    // readyRead is forwarded as dataArrived, and each error code goes to onPortError as an int.
    connect(port_.get(), &QSerialPort::readyRead, this, &SerialPort::dataArrived);
    connect(port_.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onPortError(static_cast<int>(e)); });
}

SerialPort::~SerialPort()
{
    close();
}

void SerialPort::setCommPort(int n)
{
    commPort_ = n;
}

bool SerialPort::setSettings(const QString& text)
{
    QString error;
    const std::optional<PortSettings> parsed = parseSettings(text, &error);
    if (!parsed) {
        errorText_ = error;
        return false;
    }
    // A closed port only stores the settings for the next open; an open one that refuses them is
    // put back on the old settings_, ignoring any failure of that, and settings_ stays unchanged.
    if (isOpen() && !applySettings(*parsed, &error)) {
        QString ignored;
        applySettings(settings_, &ignored);
        errorText_ = QStringLiteral("COM%1: %2.").arg(commPort_).arg(error);
        return false;
    }
    settings_ = *parsed;
    return true;
}

bool SerialPort::applySettings(const PortSettings& s, QString* error)
{
    if (const QString why = unsupportedHere(s); !why.isEmpty()) {
        *error = why;
        return false;
    }
    const bool ok = port_->setBaudRate(s.baud)
        && port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))
        && port_->setParity(qtParity(s.parity))
        && port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop)
        && port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        *error = QStringLiteral("the device refuses the settings %1").arg(s.text());
        if (port_->error() != QSerialPort::NoError)
            *error += QStringLiteral(" (%1)").arg(port_->errorString());
        port_->clearError();
        return false;
    }
    return lineMatches(static_cast<int>(port_->handle()), s, error);
}

OpenResult SerialPort::fail(OpenResult result, const QString& text)
{
    // Closing first means a failed open never leaves the device open or its lock held.
    close();
    errorText_ = text;
    return result;
}

OpenResult SerialPort::open()
{
    close();
    errorText_.clear();
    devicePath_.clear();
    const QString name = QStringLiteral("COM%1").arg(commPort_);

    const QString where = devicePathForPort(commPort_);
    if (where.isEmpty())
        return fail(OpenResult::NoSuchPort,
                    QStringLiteral("%1 is not a serial port number (%2 to %3).").arg(name).arg(kFirstPort).arg(kLastPort));
    if (const QString why = unsupportedHere(settings_); !why.isEmpty())
        return fail(OpenResult::BadSettings, QStringLiteral("%1: %2.").arg(name, why));

    // A simulator killed without its clean-up leaves its link, and the kernel hands the
    // pseudo-terminal's number to the next program that asks: through that link this
    // port would reach another program's terminal.
    for (const QString& root : PortLinkRoots())
        if (const SimulatorPortFiles simulator = SimulatorPortFilesOf(root, commPort_);
            where == simulator.link && IsStaleSimulatorLink(simulator))
            return fail(OpenResult::SimulatorEnded,
                        QStringLiteral("%1: the regulator simulator that made %2 has ended; start it again, or remove "
                                       "the link.")
                            .arg(name, where));

    const QFileInfo info(where);
    const QString device = info.canonicalFilePath();
    // When the link's target does not exist the canonical path is empty, so devicePath_ keeps the
    // target the link names: a link to an unplugged /dev/ttyUSB0 reports /dev/ttyUSB0 as missing.
    devicePath_ = device.isEmpty() ? (info.isSymLink() ? info.symLinkTarget() : where) : device;
    if (device.isEmpty())
        return fail(OpenResult::NoSuchPort, QStringLiteral("%1: there is no device %2.").arg(name, devicePath_));
    struct stat st {};
    // Only a character device is accepted, so a link to a regular file or folder is refused before
    // any lock is taken.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return fail(OpenResult::NoSuchPort, QStringLiteral("%1: %2 is not a serial device.").arg(name, device));

    // The lock is keyed on the resolved device, so two port numbers linked to the same device
    // exclude each other.
    switch (lock_->acquire(device)) {
    case PortLock::Result::Locked:
        break;
    case PortLock::Result::Busy:
        return fail(OpenResult::Busy, QStringLiteral("%1 (%2) is in use by another program.").arg(name, device));
    case PortLock::Result::Failed:
        return fail(OpenResult::IoError, QStringLiteral("%1: %2.").arg(name, lock_->errorText()));
    }

    port_->setPortName(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError error = port_->error();
        const QString why = port_->errorString();
        port_->clearError();
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return fail(OpenResult::NoSuchPort, QStringLiteral("%1: there is no device %2.").arg(name, device));
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError:
            // A permission or open error is told as lack of permission only when access() denies
            // read and write; otherwise the device counts as busy.
            if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0)
                return fail(OpenResult::IoError,
                            QStringLiteral("%1: no permission to use %2 (%3).").arg(name, device, why));
            return fail(OpenResult::Busy, QStringLiteral("%1 (%2) is in use by another program.").arg(name, device));
        case QSerialPort::UnsupportedOperationError:
            return fail(OpenResult::BadSettings, QStringLiteral("%1: %2.").arg(name, why));
        default:
            return fail(OpenResult::IoError, QStringLiteral("%1: %2 cannot be opened (%3).").arg(name, device, why));
        }
    }

    QString error;
    // Settings are applied only once the device is open, since the setters and tcgetattr act on
    // its handle.
    if (!applySettings(settings_, &error))
        return fail(OpenResult::BadSettings, QStringLiteral("%1: %2.").arg(name, error));
    return OpenResult::Ok;
}

void SerialPort::close()
{
    if (port_->isOpen())
        port_->close();
    lock_->release();
}

bool SerialPort::isOpen() const
{
    return port_->isOpen();
}

qint64 SerialPort::output(const QByteArray& bytes)
{
    if (!isOpen())
        return -1;
    const qint64 accepted = port_->write(bytes);
    // flush() hands what it can to the system now instead of at the next turn of the event loop;
    // the return value counts only what write() accepted.
    port_->flush();
    return accepted;
}

QByteArray SerialPort::input()
{
    if (!isOpen())
        return {};
    return port_->readAll();
}

void SerialPort::takeWaitingInput()
{
    // A zero timeout reads what is already there without blocking, emitting readyRead, and so
    // dataArrived, when any byte came in.
    if (isOpen())
        port_->waitForReadyRead(0);
}

int SerialPort::inBufferCount() const
{
    if (!isOpen())
        return 0;
    return static_cast<int>(port_->bytesAvailable());
}

int SerialPort::outBufferCount() const
{
    if (!isOpen())
        return 0;
    int queued = 0;
    // TIOCOUTQ gives the bytes still in the kernel's transmit queue; a failing call or a negative
    // count is taken as zero.
    if (::ioctl(static_cast<int>(port_->handle()), TIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
    return static_cast<int>(port_->bytesToWrite()) + queued;
}

void SerialPort::discardInput()
{
    if (isOpen())
        port_->clear(QSerialPort::Input);
}

bool SerialPort::deviceHungUp() const
{
    // A zero-timeout poll only inspects revents; a hang-up, an error or an invalid descriptor
    // counts as the device being gone.
    pollfd pfd{static_cast<int>(port_->handle()), POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::onPortError(int error)
{
    if (!isOpen())
        return;
    // A device that went away shows as an I/O error, or as a read of nothing from a
    // line that has hung up (a pseudo-terminal whose other side closed). Other read
    // and write errors pass.
    const bool gone = error == QSerialPort::ResourceError
        || ((error == QSerialPort::ReadError || error == QSerialPort::WriteError) && deviceHungUp());
    if (!gone)
        return;
    // The message is built before close(), while errorString() still holds the device's error.
    errorText_ = QStringLiteral("COM%1 (%2) went away: %3.").arg(commPort_).arg(devicePath_, port_->errorString());
    port_->clearError();
    close();
    // The signal comes after close(), so isOpen() is already false in any receiver.
    emit closedUnexpectedly();
}

} // namespace tarn::serial
