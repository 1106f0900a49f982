#include "setup/media/media_files.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, ssize_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

bool CopyFileWhole(const QString& source, const QString& target, bool overwrite)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    FileDescriptor in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0 && (!overwrite || S_ISDIR(existing.st_mode)))
        return false;

    QByteArray temporary = to + ".XXXXXX";
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.get() < 0)
        return false;
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!writeAll(out.get(), buffer, n)) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fchmod(out.get(), info.st_mode & 0777 & ~0022) == 0 && ::fsync(out.get()) == 0;
    ok = ::close(out.release()) == 0 && ok;
    if (ok && !overwrite) {
        // link() refuses an existing target, so a file that appeared meanwhile stays.
        ok = ::link(temporary.constData(), to.constData()) == 0;
        ::unlink(temporary.constData());
        return ok;
    }
    ok = ok && ::rename(temporary.constData(), to.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

bool MoveFileWhole(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    return CopyFileWhole(source, target, true) && ::unlink(from.constData()) == 0;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    const QString root = QDir::cleanPath(folder);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink())
            continue;
        files << path.mid(root.size() + 1);
    }
    // Deeper files first, as the listing of sub-folders before their parents gives them.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    return files;
}

bool CopyFolderTree(const QString& source, const QString& target, bool move, QString* failure)
{
    const QString from = QDir::cleanPath(source);
    const QString to = QDir::cleanPath(target);
    // The system's reason for the file that failed ("No space left on device"), which
    // the failing call leaves in errno.
    const auto failed = [failure](const QString& relative) {
        const int error = errno;
        if (failure)
            *failure = relative + QStringLiteral(": ")
                + (error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("it could not be written"));
        return false;
    };
    for (const QString& relative : FilesBelow(from)) {
        const QString destination = to + u'/' + relative;
        errno = 0;
        if (!QDir().mkpath(QFileInfo(destination).path()))
            return failed(relative);
        const QString file = from + u'/' + relative;
        errno = 0;
        if (!(move ? MoveFileWhole(file, destination) : CopyFileWhole(file, destination, true)))
            return failed(relative);
    }
    if (move)
        RemoveTree(from);
    return true;
}

void CopyFileIfSizeDiffers(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (!from.isFile())
        return;
    if (to.exists() && to.size() == from.size())
        return;
    if (!QDir().mkpath(to.path()))
        return;
    CopyFileWhole(source, target, true);
}

QString MakePrivateFolder(const QString& parent, const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::cleanPath(parent) + u'/' + prefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

void RemoveTree(const QString& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ignored);
}

QString ResolveInside(const QString& folder, const QString& windowsRelative)
{
    QString path = QDir::cleanPath(folder);
    const QStringList parts = windowsRelative.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty() || windowsRelative.startsWith(u'\\') || windowsRelative.contains(u':')
        || windowsRelative.contains(u'/'))
        return {};
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        QString next = path + u'/' + part;
        if (!QFileInfo::exists(next)) {
            const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& name : names)
                if (name.compare(part, Qt::CaseInsensitive) == 0) {
                    next = path + u'/' + name;
                    break;
                }
        }
        path = next;
    }
    return path;
}

} // namespace tarn::setup
