#include "platform/files/whole_file.h"

#include <QFile>
#include <QSaveFile>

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
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor on every way out of the reader.
class OpenDescriptor {
public:
    explicit OpenDescriptor(int fd) : fd_(fd) {}
    ~OpenDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenDescriptor(const OpenDescriptor&) = delete;
    OpenDescriptor& operator=(const OpenDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// What the target's path holds now: nothing, or a regular file (itself or through
// links). Anything else is no place for a file's contents.
enum class Target { Missing, RegularFile, Other };

Target targetKind(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT ? Target::Missing : Target::Other;
    if (S_ISLNK(status.st_mode) && ::stat(path.constData(), &status) != 0)
        return Target::Other; // a link leading nowhere would make its target
    return S_ISREG(status.st_mode) ? Target::RegularFile : Target::Other;
}

// Leaves a regular file readable by its owner alone, made empty when missing: the
// temporary file the new content goes to takes the old file's rights, so no other
// account can open it while the secret is written.
bool restrictToOwner(const QByteArray& path, Target target, bool* created, QString* failure)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
        | (target == Target::Missing ? O_CREAT | O_EXCL | O_NOFOLLOW : 0);
    const OpenDescriptor fd(::open(path.constData(), flags, 0600));
    if (fd.get() < 0) {
        *failure = systemErrorText(errno);
        return false;
    }
    *created = target == Target::Missing;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        *failure = NotARegularFileText();
        return false;
    }
    if ((status.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) != 0) {
        *failure = systemErrorText(errno);
        return false;
    }
    return true;
}

// Every byte, or the system's reason why not.
std::optional<QString> writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return systemErrorText(written < 0 ? errno : EIO);
        done += written;
    }
    return std::nullopt;
}

} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, FileAccess access)
{
    const QByteArray encoded = QFile::encodeName(path);
    const Target target = targetKind(encoded);
    if (target == Target::Other) {
        if (error)
            *error = NotARegularFileText();
        return false;
    }
    bool created = false;
    if (access == FileAccess::OwnerOnly) {
        QString failure;
        if (!restrictToOwner(encoded, target, &created, &failure)) {
            if (created)
                ::unlink(encoded.constData());
            if (error)
                *error = failure;
            return false;
        }
    }
    // A file made empty above goes again when the content cannot follow.
    const auto removeMadeFile = [&] {
        if (created)
            ::unlink(encoded.constData());
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        removeMadeFile();
        return false;
    }
    // The bytes go straight to the temporary file's descriptor and are synced here,
    // where a failure still keeps the old file: commit() renames without looking at how
    // a buffered write went, and a write the disk took only in part leaves the file
    // device no reason but "Unknown error", where the system says why.
    std::optional<QString> failure = writeAll(file.handle(), bytes);
    if (!failure && ::fsync(file.handle()) != 0 && errno != EINVAL) // EINVAL: this file system cannot sync
        failure = systemErrorText(errno);
    if (failure) {
        if (error)
            *error = *failure;
        file.cancelWriting();
        removeMadeFile();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        removeMadeFile();
        return false;
    }
    return true;
}

bool CreateNewFile(QFile& file, const QString& path, int mode, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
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
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 2, 4096), sizeLimit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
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
    bytes.truncate(filled);
    return bytes;
}

} // namespace tarn::files
