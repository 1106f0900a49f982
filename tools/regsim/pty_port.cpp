/*
 * Opens a pseudo-terminal pair: the master is read and written here, the slave is what the client
 * opens, and this object keeps the slave open as well. Bytes arriving on the master are read
 * whenever its read notifier fires and handed out through received. Outgoing bytes are buffered
 * and written as the master takes them, with the write notifier enabled only while bytes wait.
 * clientBaud reads back the speed set on the terminal.
 */
#include "tools/regsim/pty_port.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace tarn::regsim {
namespace {

// Termios speed codes and their baud numbers; both lookups below return nothing for a value not
// listed.
constexpr std::array<std::pair<speed_t, int>, 19> speeds{{
    {B50, 50},        {B75, 75},        {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},      {B300, 300},      {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},    {B4800, 4800},    {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},  {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
}};

// Beyond what the kernel takes, a client that never reads would let this grow without
// end; a real line would lose the bytes too.
constexpr qsizetype kMaxPending = 64 * 1024;

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

std::optional<int> baudFromSpeed(unsigned speedCode)
{
    for (const auto& [code, baud] : speeds) {
        if (code == speedCode)
            return baud;
    }
    return std::nullopt;
}

std::optional<unsigned> speedFromBaud(int baud)
{
    for (const auto& [code, b] : speeds) {
        if (b == baud)
            return code;
    }
    return std::nullopt;
}

PtyPort::PtyPort(QObject* parent) : QObject(parent) {}

PtyPort::~PtyPort()
{
    delete readNotifier_;
    delete writeNotifier_;
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

// Each failure returns with the descriptors opened so far still set, for the destructor to close.
// A baud not in the table leaves the terminal's speed as it was without failing.
bool PtyPort::open(int initialBaud, QString* error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        *error = systemError("posix_openpt");
        return false;
    }
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = systemError("unlockpt");
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        *error = systemError("ptsname");
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        *error = systemError("open pty slave");
        return false;
    }
    // Raw, so that the line discipline neither echoes what we send back to us nor
    // rewrites CR and LF, which the protocol relies on.
    termios t{};
    if (::tcgetattr(slave_, &t) != 0) {
        *error = systemError("tcgetattr");
        return false;
    }
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // A read on the slave returns as soon as one byte is there, with no inter-byte timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const auto speed = speedFromBaud(initialBaud);
    if (speed) {
        ::cfsetispeed(&t, *speed);
        ::cfsetospeed(&t, *speed);
    }
    if (::tcsetattr(slave_, TCSANOW, &t) != 0) {
        *error = systemError("tcsetattr");
        return false;
    }
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyPort::readAvailable);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyPort::writePending);
    return true;
}

std::optional<int> PtyPort::clientBaud() const
{
    termios t{};
    // Nothing before open or for a speed code the table lacks.
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0)
        return std::nullopt;
    return baudFromSpeed(::cfgetospeed(&t));
}

void PtyPort::readAvailable()
{
    char buffer[4096];
    for (;;) {
        // Reads until the master is empty, one received signal per chunk of up to 4096 bytes.
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            emit received(QByteArray(buffer, static_cast<qsizetype>(n)));
            continue;
        }
        // EAGAIN: all read. EIO cannot come while our own slave descriptor is open.
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

void PtyPort::write(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    pending_ += bytes;
    // Keeps only the newest kMaxPending bytes: with 70000 waiting, the oldest 4464 are dropped.
    if (pending_.size() > kMaxPending)
        pending_.remove(0, pending_.size() - kMaxPending);
    writePending();
}

void PtyPort::writePending()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), static_cast<size_t>(pending_.size()));
        if (n > 0) {
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written or EAGAIN: the master is full, and the write notifier enabled below
        // resumes once it has room.
        break;
    }
    writeNotifier_->setEnabled(!pending_.isEmpty());
}

void PtyPort::discardPending()
{
    pending_.clear();
    // Null before open has created the notifier.
    if (writeNotifier_ != nullptr)
        writeNotifier_->setEnabled(false);
}

} // namespace tarn::regsim
