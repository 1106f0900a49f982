#include "platform/serial/simulator_link.h"

#include "platform/files/whole_file.h"

#include <QFile>
#include <QLockFile>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace tarn::serial {

namespace {

// A record holds a path and a number: anything larger is no record.
constexpr qint64 kRecordSizeLimit = 8192;

// Pseudo-terminals are the only targets a simulator ever links to.
bool isPseudoTerminalPath(const QString& path)
{
    return path.startsWith(QLatin1String("/dev/pts/"));
}

std::optional<SimulatorLinkRecord> readRecord(const QString& path)
{
    const std::optional<QByteArray> bytes = tarn::files::ReadWholeFile(path, kRecordSizeLimit);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.size() < 2)
        return std::nullopt;
    bool ok = false;
    SimulatorLinkRecord record {QFile::decodeName(lines.at(0)), lines.at(1).toULongLong(&ok)};
    if (!ok)
        return std::nullopt;
    return record;
}

} // namespace

SimulatorPortFiles SimulatorPortFilesOf(const QString& root, int port)
{
    const QString n = QString::number(port);
    return {root + QStringLiteral("/dosdevices/com") + n, root + QStringLiteral("/regsim/com") + n + QStringLiteral(".lock"),
            root + QStringLiteral("/regsim/com") + n + QStringLiteral(".link")};
}

std::optional<quint64> SymbolicLinkInode(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    return static_cast<quint64>(status.st_ino);
}

bool WriteSimulatorLinkRecord(const QString& path, const SimulatorLinkRecord& record)
{
    return tarn::files::WriteWholeFile(path, QFile::encodeName(record.target) + '\n'
                                                + QByteArray::number(record.inode) + '\n');
}

bool IsSimulatorLink(const SimulatorPortFiles& files)
{
    const std::optional<SimulatorLinkRecord> record = readRecord(files.record);
    const std::optional<quint64> inode = SymbolicLinkInode(files.link);
    return record && inode && *inode == record->inode && isPseudoTerminalPath(record->target)
        && QFile::symLinkTarget(files.link) == record->target;
}

bool IsStaleSimulatorLink(const SimulatorPortFiles& files)
{
    if (!IsSimulatorLink(files))
        return false;
    QLockFile lock(files.lock);
    lock.setStaleLockTime(0); // only a lock whose process has ended is stale
    if (lock.tryLock(0))
        return true; // nobody held it: the simulator that made the link is gone
    if (lock.error() == QLockFile::LockFailedError)
        return false; // a live simulator serves the port
    // The lock cannot be taken from here (no right to its folder): ask its process.
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace tarn::serial
