/*
 * Implements LineClient's raw serial access. open sets the device raw, non-blocking and at the
 * chosen speed. write loops until every byte is accepted. The read methods gather bytes into
 * buffer_, from which readUntil cuts everything up to and including the awaited end and keeps the
 * bytes after it for the next call. readFor and exchange are thin wrappers around readUntil.
 */
#include "tests/tools/regsim/line_client.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarn::test {
namespace {

// Speeds not listed fall back to B38400.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B38400;
    }
}

} // namespace

LineClient::~LineClient()
{
    close();
}

bool LineClient::open(const QString& path, int baud)
{
    close();
    // Because of O_NONBLOCK, reads and writes never block and all waiting goes through poll.
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    if (!setBaud(baud)) {
        close();
        return false;
    }
    return true;
}

bool LineClient::setBaud(int baud)
{
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

void LineClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

void LineClient::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return; // the device is gone; the reads that follow will show it
        // A short count, EAGAIN or EINTR waits up to 100 ms for room and then retries the
        // remaining bytes.
        if (n <= 0) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        done += n;
    }
}

QByteArray LineClient::readAvailable()
{
    QByteArray out;
    char chunk[4096];
    for (;;) {
        // The loop reads until the non-blocking descriptor has nothing left or fails, so the
        // result is whatever has arrived so far.
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        out.append(chunk, n);
    }
    return out;
}

void LineClient::discard()
{
    buffer_.clear();
    readAvailable();
}

QByteArray LineClient::readUntil(const QByteArray& end, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        buffer_ += readAvailable();
        // An empty end never matches, so the call reads until the deadline, and readFor relies on
        // this.
        const qsizetype at = end.isEmpty() ? -1 : buffer_.indexOf(end);
        if (at >= 0) {
            const QByteArray out = buffer_.left(at + end.size());
            buffer_.remove(0, at + end.size());
            return out;
        }
        if (deadline.hasExpired())
            break;
        // Sleeps until data arrives or the remaining time runs out, at least 1 ms, so an almost
        // expired deadline does not spin.
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    // On timeout the whole buffer is returned and emptied.
    const QByteArray out = buffer_;
    buffer_.clear();
    return out;
}

QByteArray LineClient::readFor(int ms)
{
    return readUntil({}, ms);
}

QByteArray LineClient::exchange(const QByteArray& line, const QByteArray& end, int timeoutMs)
{
    // Discarding first keeps leftovers from earlier answers out of this one.
    discard();
    write(line + '\r');
    return readUntil(end, timeoutMs);
}

} // namespace tarn::test
