#include "setup/shell/support_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool isPrivate(const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return false;
    // The sticky bit keeps others from renaming what the user made there, but not the
    // folder's owner: only root's sticky folders, or the user's own, are safe.
    const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::geteuid();
    if (status.st_mode & S_ISVTX)
        return trustedOwner;
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder of the user's own: made 0700 when missing; refused when it is a link, when
// someone else owns it, or when others may write to it.
QString ownPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

// Removes every entry of the open folder; sub-folders are opened relative to it,
// never through a link. Closes the handle.
void emptyFolder(int handle)
{
    DIR* dir = ::fdopendir(handle);
    if (!dir) {
        ::close(handle);
        return;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(::dirfd(dir), name, 0) == 0)
            continue;
        // Not a file or link: a folder, emptied through its own handle first.
        const int sub = ::openat(::dirfd(dir), name, kFolderOpenFlags);
        if (sub >= 0) {
            emptyFolder(sub);
            ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR);
        }
    }
    ::closedir(dir);
}

} // namespace

bool IsPrivateTemporaryFolder(const QString& nativeFolder)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(nativeFolder).constData(), &status) == 0 && isPrivate(status);
}

QString PrivateFallbackFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !ownPrivateFolder(runtime).isEmpty()) {
        const QString folder = ownPrivateFolder(QDir(runtime).filePath(QStringLiteral("vaqstub")));
        if (!folder.isEmpty())
            return folder;
    }
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    if (!QDir().mkpath(data))
        return {};
    return ownPrivateFolder(QDir(data).filePath(QStringLiteral("vaqstub-temp")));
}

SupportFolder::~SupportFolder()
{
    if (handle_ >= 0)
        ::close(handle_);
    if (baseHandle_ >= 0)
        ::close(baseHandle_);
}

bool SupportFolder::create(const QString& baseFolder, QString* error)
{
    baseHandle_ = ::open(QFile::encodeName(baseFolder).constData(), kFolderOpenFlags);
    struct stat base {};
    if (baseHandle_ < 0 || ::fstat(baseHandle_, &base) != 0) {
        *error = QStringLiteral("Unable to open the folder %1: %2").arg(baseFolder, errorText(errno));
        return false;
    }
    // Checked on the folder that was opened, not on whatever the path leads to now.
    if (!isPrivate(base)) {
        *error = QStringLiteral("The folder %1 is not private to this user").arg(baseFolder);
        return false;
    }
    // A fresh random name nobody else can claim first; made and then opened by name in
    // the open base folder, where nobody else may rename or replace it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("vaq%1").arg(QRandomGenerator::system()->generate64() & 0xffffffffffULL, 10, 36,
                                                         QLatin1Char('0'));
        const QByteArray encoded = QFile::encodeName(name);
        if (::mkdirat(baseHandle_, encoded.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        handle_ = ::openat(baseHandle_, encoded.constData(), kFolderOpenFlags);
        if (handle_ < 0)
            break;
        struct stat made {};
        if (::fstat(handle_, &made) != 0)
            break;
        device_ = made.st_dev;
        inode_ = made.st_ino;
        name_ = name;
        path_ = QDir(baseFolder).filePath(name) + u'/';
        return true;
    }
    *error = QStringLiteral("Unable to create a support folder in %1: %2").arg(baseFolder, errorText(errno));
    return false;
}

QString SupportFolder::handlePath() const
{
    const QString viaHandle = QStringLiteral("/proc/self/fd/%1/").arg(handle_);
    return QFileInfo::exists(viaHandle) ? viaHandle : path_;
}

bool SupportFolder::copyIn(const QString& sourceFile, const QString& name, QString* error)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    const QByteArray encoded = QFile::encodeName(name);
    ::unlinkat(handle_, encoded.constData(), 0);
    const int target = ::openat(handle_, encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0) {
        *error = errorText(errno);
        return false;
    }
    bool whole = true;
    while (whole) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty()) {
            whole = source.error() == QFileDevice::NoError;
            if (!whole)
                *error = source.errorString();
            break;
        }
        for (qsizetype done = 0; whole && done < chunk.size();) {
            const ssize_t written = ::write(target, chunk.constData() + done, size_t(chunk.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                *error = errorText(errno);
                whole = false;
            } else {
                done += written;
            }
        }
    }
    if (::close(target) != 0 && whole) {
        *error = errorText(errno);
        whole = false;
    }
    if (!whole)
        ::unlinkat(handle_, encoded.constData(), 0);
    return whole;
}

void SupportFolder::removeAll()
{
    if (handle_ < 0)
        return;
    emptyFolder(handle_);
    handle_ = -1;
    // The folder itself goes only when its name in the base folder still leads to it;
    // whatever was put in its place stays.
    const QByteArray encoded = QFile::encodeName(name_);
    struct stat now {};
    if (::fstatat(baseHandle_, encoded.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode)
        && now.st_dev == device_ && now.st_ino == inode_)
        ::unlinkat(baseHandle_, encoded.constData(), AT_REMOVEDIR);
}

} // namespace tarn::setup
