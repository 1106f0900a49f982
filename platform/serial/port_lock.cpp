#include "platform/serial/port_lock.h"

#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarn::serial {

PortLock::~PortLock()
{
    release();
}

QString PortLock::lockFilePath(const QString& devicePath)
{
    // Percent-encoding keeps every device path its own file name ("/dev/a_b" and
    // "/dev/a/b" differ).
    // An account that may not change the machine root locks in its own root: the
    // kernel's own exclusive use of a real serial device still holds across accounts.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(devicePath));
    const QString own = paths::AccountRoot();
    return (own.isEmpty() ? paths::machineRoot() : own) + QStringLiteral("/lock/") + name + QStringLiteral(".lock");
}

PortLock::Result PortLock::acquire(const QString& devicePath)
{
    release();
    const QString path = lockFilePath(devicePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock is the open file's, not the file's: it goes away with the descriptor,
    // also when a program dies, and programs we start do not inherit it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        errorText_ = QStringLiteral("cannot create the lock file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            errorText_ = QStringLiteral("the device is in use by another program");
            return Result::Busy;
        }
        errorText_ = QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
        return Result::Failed;
    }
    fd_ = fd;
    errorText_.clear();
    return Result::Locked;
}

void PortLock::release()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace tarn::serial
