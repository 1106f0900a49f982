/*
 * Writes a file whole by opening its folder and handing the final name to WriteWholeFileInFolder,
 * makes new files only where no entry exists, and reads files whole under a size limit.
 * ReadWholeFile opens the path without waiting and passes the descriptor to ReadWholeOpenFile,
 * which checks with fstat that it is a regular file within the limit before it reads a byte.
 * OpenDescriptor closes what these functions open on every return.
 */
#include "platform/files/whole_file.h"

#include "platform/files/whole_file_in_folder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {

namespace {

QString systemErrorText(int code)
{
    // The system's message for an errno value, decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor on every way out of the reader.
class OpenDescriptor {
public:
    // A negative descriptor is kept as it is, so a failed open is tested through get() and nothing
    // is closed.
    explicit OpenDescriptor(int fd) : fd_(fd) {}
    ~OpenDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Copying is refused so each descriptor is closed exactly once.
    OpenDescriptor(const OpenDescriptor&) = delete;
    OpenDescriptor& operator=(const OpenDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, FileAccess access)
{
    // Through the folder's handle: the name's link is followed only when the running
    // account made it, and the new content takes the name by a rename in that folder.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // After cleanPath the path always starts with "/", so cut is at least 0: "/etc/x" gives cut 4,
    // name "x" and folder "/etc", while "/x" gives cut 0 and the folder "/".
    const qsizetype cut = absolute.lastIndexOf(QLatin1Char('/'));
    const QByteArray name = QFile::encodeName(absolute.mid(cut + 1));
    // A path that cleans to "/" itself (such as "/a/..") leaves an empty name, which names no file
    // in any folder.
    if (name.isEmpty() || name == "." || name == "..") {
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    const OpenDescriptor folder(::open(QFile::encodeName(cut == 0 ? QStringLiteral("/") : absolute.left(cut)).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    // A link that leads nowhere would make its target: no file is made behind it.
    struct stat named {}, reached {};
    // Only a link whose target is missing is stopped here; fstatat without AT_SYMLINK_NOFOLLOW
    // fails just for that case, and a link to something that exists is left to
    // WriteWholeFileInFolder to judge.
    if (::fstatat(folder.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode)
        && ::fstatat(folder.get(), name.constData(), &reached, 0) != 0) {
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    return WriteWholeFileInFolder(folder.get(), name, bytes, error, access);
}

bool CreateNewFile(QFile& file, const QString& path, int mode, QString* error)
{
    // O_CREAT with O_EXCL fails when anything, a link included, already stands at the name; the
    // mode is still reduced by the umask, as open(2) does.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    // Once this succeeds the QFile owns the descriptor; on failure the file this call just made is
    // removed, so nothing is left behind.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
}

QString NotARegularFileText()
{
    return QStringLiteral("it is not a regular file");
}

QString FileTooLargeText(qint64 sizeLimit)
{
    return QStringLiteral("it is larger than %1 bytes, more than such a file can hold").arg(sizeLimit);
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 sizeLimit, QString* error)
{
    // Opening without waiting: a pipe must not hold the reader until a writer comes.
    const OpenDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (error)
            *error = systemErrorText(errno);
        return std::nullopt;
    }
    return ReadWholeOpenFile(fd.get(), sizeLimit, error);
}

std::optional<QByteArray> ReadWholeOpenFile(int fd, qint64 sizeLimit, QString* error)
{
    const auto fail = [error](const QString& text) -> std::optional<QByteArray> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    struct stat status {};
    // Type and size are judged on the open descriptor, so they describe the very file that is then
    // read.
    if (::fstat(fd, &status) != 0)
        return fail(systemErrorText(errno));
    if (!S_ISREG(status.st_mode))
        return fail(NotARegularFileText());
    if (status.st_size > sizeLimit)
        return fail(FileTooLargeText(sizeLimit));

    // The file may grow while it is read: never more than one byte past the limit.
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > sizeLimit)
                return fail(FileTooLargeText(sizeLimit));
            // Doubling, at least to 4096 bytes and at most to limit + 1. With limit 100 and an
            // empty file that grows to 150 bytes, the buffer becomes 101 bytes; once it is full,
            // 101 > 100 refuses the file.
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 2, 4096), sizeLimit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            // A read cut short by a signal is retried and is not reported as an error.
            if (errno == EINTR)
                continue;
            return fail(systemErrorText(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > sizeLimit)
        return fail(FileTooLargeText(sizeLimit));
    // A file that shrank after fstat leaves the buffer only partly filled; the rest is cut off.
    bytes.truncate(filled);
    return bytes;
}

} // namespace tarn::files
