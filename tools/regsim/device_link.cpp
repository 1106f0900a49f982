/*
 * Maps a simulated serial port to a device path with a symbolic link. A lock file guards the link,
 * and a record file lets IsSimulatorLink confirm the link belongs to the simulator. create takes
 * the lock, refuses a path held by anything else, builds the link under a temporary name, writes
 * the record with the link's inode and renames the link into place. remove, also run by the
 * destructor, deletes the link and record only while IsSimulatorLink still accepts them.
 * removeLeftoverLink clears what a finished simulator left behind, and a signal handler armed by
 * create deletes the link if the process crashes.
 */
#include "tools/regsim/device_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::regsim {
namespace {

using tarn::serial::IsSimulatorLink;

// What the crash handler needs, prepared while nothing is wrong: it may call nothing
// but async-signal-safe functions.
char crashLinkPath[4096];
ino_t crashLinkInode = 0;

extern "C" void removeLinkAndDie(int signalNumber)
{
    struct stat status {};
    // lstat examines the link itself rather than its target. The inode check leaves alone a link
    // that something else has since put at the path.
    if (crashLinkPath[0] != '\0' && ::lstat(crashLinkPath, &status) == 0 && S_ISLNK(status.st_mode)
        && status.st_ino == crashLinkInode)
        ::unlink(crashLinkPath);
    // The handler was reset to the default by SA_RESETHAND: raising again ends the
    // process as the signal would have.
    ::raise(signalNumber);
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void removeLinkOnCrash(const QString& link, quint64 inode)
{
    const QByteArray path = QFile::encodeName(link);
    // A path too long for the buffer installs no handler at all, so a crash then leaves the link
    // in place.
    if (path.size() >= qsizetype(sizeof crashLinkPath))
        return;
    std::memcpy(crashLinkPath, path.constData(), size_t(path.size()) + 1);
    crashLinkInode = static_cast<ino_t>(inode);
    struct sigaction action {};
    action.sa_handler = removeLinkAndDie;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action after one delivery, and SA_NODEFER lets the
    // handler's own raise arrive at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signalNumber : kCrashSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void forgetLinkOnCrash()
{
    // Clearing the first byte is enough, because the handler tests it before touching the path.
    crashLinkPath[0] = '\0';
}

} // namespace

PortFiles portFilesOf(const QString& root, int port)
{
    return tarn::serial::SimulatorPortFilesOf(root, port);
}

bool removeLeftoverLink(const PortFiles& files)
{
    // Without a record there is nothing the simulator can prove is its own.
    if (!QFileInfo::exists(files.record))
        return false;
    QLockFile lock(files.lock);
    lock.setStaleLockTime(0);
    // tryLock(0) does not wait, so a held lock returns at once.
    if (!lock.tryLock(0))
        return false; // a live simulator serves the port
    if (!IsSimulatorLink(files))
        return false;
    const bool removed = QFile::remove(files.link);
    // The record is removed whether or not removing the link succeeded; the result reports only
    // the link.
    QFile::remove(files.record);
    return removed;
}

DeviceLink::~DeviceLink()
{
    remove();
}

bool DeviceLink::create(const PortFiles& files, const QString& target, QString* error)
{
    // Both parent folders are made first, and a failure here shows up as an error in a later step.
    QDir().mkpath(QFileInfo(files.link).absolutePath());
    QDir().mkpath(QFileInfo(files.lock).absolutePath());
    auto lock = std::make_unique<QLockFile>(files.lock);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString app;
        lock->getLockInfo(&pid, &host, &app);
        *error = QStringLiteral("%1 is already served by process %2").arg(files.link).arg(pid);
        return false;
    }
    const QFileInfo existing(files.link);
    if (existing.isSymLink()) {
        if (!IsSimulatorLink(files)) {
            *error = QStringLiteral("%1 is mapped to %2; choose another port").arg(files.link, existing.symLinkTarget());
            return false;
        }
    } else if (existing.exists()) {
        *error = QStringLiteral("%1 exists and is not a link; choose another port").arg(files.link);
        return false;
    }
    // Link under a temporary name, then rename over the old one: the port never
    // vanishes or points at a half-made link. The rename keeps the inode the record
    // names.
    const QString temporary = files.link + QStringLiteral(".new");
    QFile::remove(temporary);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    std::optional<quint64> inode;
    if (::symlink(QFile::encodeName(target).constData(), temporaryName.constData()) == 0)
        inode = tarn::serial::SymbolicLinkInode(temporary);
    if (!inode || !tarn::serial::WriteSimulatorLinkRecord(files.record, {target, *inode})
        || ::rename(temporaryName.constData(), QFile::encodeName(files.link).constData()) != 0) {
        *error = QStringLiteral("cannot link %1 to %2: %3")
                     .arg(files.link, target, QString::fromLocal8Bit(std::strerror(errno)));
        // On any failure the temporary link is removed, and the lock is released when the local
        // pointer goes out of scope.
        QFile::remove(temporary);
        return false;
    }
    files_ = files;
    linked_ = true;
    lock_ = std::move(lock);
    // The crash handler is armed only after the link is in place and recorded.
    removeLinkOnCrash(files.link, *inode);
    return true;
}

void DeviceLink::remove()
{
    if (!linked_)
        return;
    forgetLinkOnCrash();
    // A link replaced by something else since create is left alone.
    if (IsSimulatorLink(files_)) {
        QFile::remove(files_.link);
        QFile::remove(files_.record);
    }
    linked_ = false;
    // The lock is released last, so another simulator can claim the port only after the files are
    // gone.
    lock_.reset();
}

} // namespace tarn::regsim
