#include "setup/media/download_lock.h"

#include "platform/files/below_folder.h"
#include "platform/paths/native_files.h"

#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// A lock file removed by its holder between another run's open and its lock leaves
// that run holding a lock nobody else sees: it opens the file again. A few rounds
// settle any such race.
constexpr int kLockAttempts = 8;

QString lockFailureReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

DownloadLock::DownloadLock(const QString& targetPath)
    : m_targetPath(targetPath), m_lockPath(lockPathFor(targetPath))
{
}

DownloadLock::~DownloadLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: a run that opened it meanwhile finds its lock on a file
    // that no longer has the name, and opens the name again.
    ::unlinkat(m_folder.get(), m_lockName.constData(), 0);
    ::close(m_fd);
}

QString DownloadLock::lockPathFor(const QString& targetPath)
{
    return targetPath + QStringLiteral(".part.lock");
}

DownloadLock::Outcome DownloadLock::acquire()
{
    QString why;
    std::optional<files::PlaceBelow> place = paths::PlaceOf(m_targetPath, files::MissingFolders::Refuse, &why);
    if (!place) {
        m_error = QStringLiteral("Cannot reach the folder of \"") + m_targetPath + QStringLiteral("\": ") + why;
        return Outcome::Failed;
    }
    m_folder = std::move(place->folder);
    m_lockName = place->name + ".part.lock";
    const int folder = m_folder.get();
    const QByteArray& name = m_lockName;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status {};
        QString unusable;
        if (fd < 0 && errno == ELOOP)
            unusable = QStringLiteral("it is a link");
        else if (fd < 0 && (errno == EISDIR || errno == ENXIO))
            unusable = QStringLiteral("it is not a regular file");
        else if (fd < 0) {
            m_error = QStringLiteral("Cannot make the download's lock \"") + m_lockPath + QStringLiteral("\": ")
                + lockFailureReason(errno);
            return Outcome::Failed;
        } else if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            unusable = QStringLiteral("it is not a regular file");
        else if (status.st_uid != ::geteuid())
            unusable = QStringLiteral("it belongs to another account");
        if (!unusable.isEmpty()) {
            if (fd >= 0)
                ::close(fd);
            // The name itself goes, never what a link leads to.
            if (::unlinkat(folder, name.constData(), 0) != 0
                && ::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0) {
                m_error = QStringLiteral("Cannot remove \"") + m_lockPath + QStringLiteral("\" (") + unusable
                    + QStringLiteral("): ") + lockFailureReason(errno);
                return Outcome::Failed;
            }
            m_notes << QStringLiteral("\"") + m_lockPath + QStringLiteral("\" was removed, ") + unusable;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                m_error = QStringLiteral("Another run is downloading \"") + m_targetPath
                    + QStringLiteral("\" now (it holds \"") + m_lockPath + QStringLiteral("\")");
                return Outcome::HeldByAnotherRun;
            }
            m_error = QStringLiteral("Cannot lock \"") + m_lockPath + QStringLiteral("\": ") + lockFailureReason(error);
            return Outcome::Failed;
        }
        // The lock counts only on the file that still has the name.
        struct stat named {};
        if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev
            && named.st_ino == status.st_ino) {
            m_fd = fd;
            return Outcome::Held;
        }
        ::close(fd);
    }
    m_error = QStringLiteral("Cannot lock \"") + m_lockPath + QStringLiteral("\": its name keeps changing");
    return Outcome::Failed;
}

} // namespace tarn::setup
