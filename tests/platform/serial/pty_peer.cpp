/*
 * Opens a pseudo-terminal master, makes it non-blocking and watches it with a socket notifier, so
 * bytes the port writes on the slave side gather in received_ while the event loop runs. write
 * pushes bytes into the master until all are written or a write fails. linkPort puts a comN link
 * to the slave in the machine root's dosdevices folder. When no one holds the slave, reads fail
 * with EIO and reading is switched off until listen or write turns it on again.
 */
#include "tests/platform/serial/pty_peer.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    slavePath_ = QString::fromLocal8Bit(::ptsname(fd));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    master_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

PtyPeer::~PtyPeer()
{
    closeMaster();
}

bool PtyPeer::linkAs(int n) const
{
    return linkPort(n, slavePath_);
}

bool linkPort(int n, const QString& target)
{
    const QString dir = tarn::paths::machineRoot() + QStringLiteral("/dosdevices");
    QDir().mkpath(dir);
    const QString link = dir + QStringLiteral("/com") + QString::number(n);
    // Any existing link is removed first, because QFile::link does not replace an existing file.
    QFile::remove(link);
    return QFile::link(target, link);
}

void PtyPeer::listen()
{
    if (notifier_)
        notifier_->setEnabled(true);
}

void PtyPeer::write(const QByteArray& bytes)
{
    listen();
    qsizetype done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
}

void PtyPeer::readAvailable()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            // EIO while no one holds the slave side: wait for the next open.
            if (n < 0 && errno == EIO)
                notifier_->setEnabled(false);
            return;
        }
        received_.append(buffer, n);
    }
}

bool PtyPeer::lineSettings(unsigned* cflag, unsigned* speed) const
{
    // The settings are read through the master; speed is the output speed as cfgetospeed reports
    // it.
    termios t{};
    if (master_ < 0 || ::tcgetattr(master_, &t) != 0)
        return false;
    *cflag = t.c_cflag;
    *speed = ::cfgetospeed(&t);
    return true;
}

void PtyPeer::closeMaster()
{
    notifier_.reset();
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}
