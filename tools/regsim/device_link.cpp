#include "tools/regsim/device_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarn::regsim {
namespace {

// Pseudo-terminals are the only targets a simulator ever links to.
bool isPseudoTerminalPath(const QString& path)
{
    return path.startsWith(QLatin1String("/dev/pts/"));
}

} // namespace

DeviceLink::~DeviceLink()
{
    remove();
}

bool DeviceLink::create(const QString& linkPath, const QString& target, const QString& lockPath, QString* error)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        lock->getLockInfo(&pid, &host, &app);
        *error = QStringLiteral("%1 is already served by process %2").arg(linkPath).arg(pid);
        return false;
    }
    const QFileInfo existing(linkPath);
    if (existing.isSymLink()) {
        const QString old = existing.symLinkTarget();
        if (!isPseudoTerminalPath(old)) {
            *error = QStringLiteral("%1 is mapped to %2; choose another port").arg(linkPath, old);
            return false;
        }
    } else if (existing.exists()) {
        *error = QStringLiteral("%1 exists and is not a link; choose another port").arg(linkPath);
        return false;
    }
    // Link under a temporary name, then rename over the old one: the port never
    // vanishes or points at a half-made link.
    const QString temporary = linkPath + QStringLiteral(".new");
    QFile::remove(temporary);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(temporary).constData()) != 0 ||
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(linkPath).constData()) != 0) {
        *error = QStringLiteral("cannot link %1 to %2: %3")
                     .arg(linkPath, target, QString::fromLocal8Bit(std::strerror(errno)));
        QFile::remove(temporary);
        return false;
    }
    linkPath_ = linkPath;
    target_ = target;
    lock_ = std::move(lock);
    return true;
}

void DeviceLink::remove()
{
    if (linkPath_.isEmpty())
        return;
    const QFileInfo info(linkPath_);
    if (info.isSymLink() && info.symLinkTarget() == target_)
        QFile::remove(linkPath_);
    linkPath_.clear();
    lock_.reset();
}

} // namespace tarn::regsim
