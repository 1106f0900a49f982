#include "tests/support/small_filesystem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Once per process: a mount namespace of its own whose mounts do not reach the system,
// so that nothing stays mounted after the test program ends, however it ends. A
// process that already runs threads cannot leave its namespace; then the destructor
// alone unmounts.
void enterPrivateMountNamespace()
{
    static const bool entered = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    (void)entered;
}

} // namespace

SmallFileSystem::SmallFileSystem(qint64 bytes)
    : mountPoint_(folder_.path())
{
    if (!folder_.isValid()) {
        skipReason_ = QStringLiteral("no temporary folder");
        return;
    }
    mount(bytes);
}

void SmallFileSystem::EnterMountNamespace()
{
    if (::geteuid() == 0)
        enterPrivateMountNamespace();
}

SmallFileSystem::SmallFileSystem(qint64 bytes, const QString& mountPoint)
    : mountPoint_(mountPoint)
{
    mount(bytes);
}

void SmallFileSystem::mount(qint64 bytes)
{
    if (::geteuid() != 0) {
        skipReason_ = QStringLiteral("mounting a small file system needs root");
        return;
    }
    enterPrivateMountNamespace();
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tarn-test", QFile::encodeName(mountPoint_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        skipReason_ = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (mounted_)
        ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(mountPoint_).constData(), &fs) != 0)
        return -1;
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

bool SmallFileSystem::fill(const QString& name)
{
    const int fd = ::open(QFile::encodeName(filePath(name)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    while (!full) {
        const ssize_t written = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
        if (written < 0 && errno == ENOSPC)
            full = true;
        else if (written < 0 && errno != EINTR)
            break;
    }
    // The last partial block too: one byte at a time until nothing fits.
    while (full && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return full && freeBytes() == 0;
}
