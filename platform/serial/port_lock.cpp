#include "platform/serial/port_lock.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/paths/account_part.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QFileInfo>
#include <QUrl>

#include <optional>
#include <sys/stat.h>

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
    // The lock is the open file's, not the file's: it goes away with the descriptor,
    // also when a program dies, and programs we start do not inherit it. Its folder is
    // reached (and made) from the root's handle, and another account's link at its name
    // is not followed.
    QString why;
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(path, files::MissingFolders::Make, &why);
    if (!place) {
        // The folder is at fault, not the file: say which folder, and the reason
        // without the folder's own name in front of it.
        const QString folder = QFileInfo(path).absolutePath();
        const QString reason = paths::ReasonAfterPath(path, why);
        const QString named = QFileInfo(folder).fileName() + QStringLiteral(": ");
        errorText_ = QStringLiteral("cannot use the lock folder %1: %2")
                         .arg(folder, reason.startsWith(named) ? reason.mid(named.size()) : reason);
        return Result::Failed;
    }
    files::FileHandle opened =
        files::OpenInFolder(place->folder.get(), place->name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666, &why);
    struct stat status {};
    if (opened && (::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        why = QStringLiteral("it is not a regular file");
        opened.reset();
    }
    if (!opened) {
        errorText_ = QStringLiteral("cannot create the lock file %1: %2").arg(path, paths::ReasonAfterPath(path, why));
        return Result::Failed;
    }
    const int fd = opened.release();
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
