#include "setup/shell/support_folder.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_copy.h"
#include "platform/files/file_handle.h"
#include "platform/files/new_folder.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A run's folder: "vaq" and ten characters of [0-9a-z]. A folder is made under another
// name and takes this one only once its run holds the lock, so no run ever sees a
// folder of this name that is unlocked while its run lives.
constexpr int kRandomNameLength = 10;
const char kNamePrefix[] = "vaq";
const char kUnlockedPrefix[] = ".vaq-new-";

bool isRunFolderName(const char* name)
{
    if (std::strncmp(name, kNamePrefix, 3) != 0 || std::strlen(name) != 3 + kRandomNameLength)
        return false;
    for (const char* c = name + 3; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z')))
            return false;
    return true;
}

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
    const tarn::files::FileHandle parent(
        ::open(QFile::encodeName(QFileInfo(folder).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray name = QFile::encodeName(QFileInfo(folder).fileName());
    if (!parent || (tarn::files::MakeFolderAt(parent.get(), name.constData(), 0700) != 0 && errno != EEXIST))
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

// Empties the folder `name` of the open base folder and removes it, provided it is
// still the folder `handle` holds open.
void removeFolderAt(int base, const char* name, int handle)
{
    struct stat held {};
    if (::fstat(handle, &held) != 0)
        return;
    const int copy = ::dup(handle);
    if (copy < 0)
        return;
    ::lseek(copy, 0, SEEK_SET);
    emptyFolder(copy);
    struct stat now {};
    if (::fstatat(base, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) && now.st_dev == held.st_dev
        && now.st_ino == held.st_ino)
        ::unlinkat(base, name, AT_REMOVEDIR);
}

// What the signal watcher removes. The handles are its own copies, open until the
// process ends, so they never name another file.
struct SignalCleanUp {
    std::mutex lock;
    int base = -1;
    int folder = -1;
    QByteArray name;
};

SignalCleanUp& signalCleanUp()
{
    static SignalCleanUp* cleanUp = new SignalCleanUp; // lives as long as the process
    return *cleanUp;
}

// The handler only writes the signal's number into a pipe, the one thing it may safely
// do; a thread of its own reads it, removes the folder and ends the process by the
// same signal, so whoever started the run still learns how it ended.
std::atomic<int> signalPipeWrite{-1};

void onTerminatingSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = signalPipeWrite.load();
    if (fd >= 0 && ::write(fd, &number, 1) < 0) {
        // Nothing to be done inside a handler; the watcher then never hears of it.
    }
    errno = saved;
}

void watchSignals(int readEnd)
{
    unsigned char number = 0;
    for (;;) {
        const ssize_t got = ::read(readEnd, &number, 1);
        if (got == 1)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        return;
    }
    // Held until the process is gone: a folder being made waits for the lock, so it is
    // either registered here already or never made.
    SignalCleanUp& cleanUp = signalCleanUp();
    cleanUp.lock.lock();
    if (cleanUp.folder >= 0)
        removeFolderAt(cleanUp.base, cleanUp.name.constData(), cleanUp.folder);
    ::signal(number, SIG_DFL);
    ::kill(::getpid(), number);
    ::_exit(128 + number); // when the signal was blocked in the other threads
}

} // namespace

int RemoveEndedRunFolders(const QString& baseFolder)
{
    const int base = tarn::paths::OpenFolderAt(baseFolder, tarn::files::MissingFolders::Refuse, nullptr).release();
    if (base < 0)
        return 0;
    int removed = 0;
    for (const QByteArray& name : tarn::files::NamesIn(base)) {
        if (!isRunFolderName(name.constData()))
            continue;
        // Opened without following a link, and judged on what was opened.
        const int folder = ::openat(base, name.constData(), kFolderOpenFlags);
        if (folder < 0)
            continue;
        struct stat status {};
        // A live run holds the lock; a run that ended, however it ended, holds nothing.
        if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            removeFolderAt(base, name.constData(), folder);
            ++removed;
        }
        ::close(folder);
    }
    ::close(base);
    return removed;
}

void RemoveOnTerminatingSignals(SupportFolder& folder)
{
    folder.removeOnSignal_ = true;
    static std::once_flag installed;
    std::call_once(installed, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        std::thread(watchSignals, ends[0]).detach();
        signalPipeWrite.store(ends[1]);
        struct sigaction action {};
        action.sa_handler = onTerminatingSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    });
}

bool IsPrivateTemporaryFolder(const QString& nativeFolder)
{
    const std::optional<struct stat> status = tarn::paths::EntryAt(nativeFolder);
    return status && isPrivate(*status);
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
    if (!tarn::files::MakeFoldersOnPath(data, 0700))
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
    // Below the machine root, reached from the root's handle: its owner may have put a
    // link at any folder on the way.
    QString why;
    baseHandle_ = tarn::paths::OpenFolderAt(baseFolder, tarn::files::MissingFolders::Refuse, &why).release();
    struct stat base {};
    if (baseHandle_ < 0 || ::fstat(baseHandle_, &base) != 0) {
        *error = QStringLiteral("Unable to open the folder %1: %2")
                     .arg(baseFolder, baseHandle_ < 0 ? why : errorText(errno));
        return false;
    }
    // Checked on the folder that was opened, not on whatever the path leads to now.
    if (!isPrivate(base)) {
        *error = QStringLiteral("The folder %1 is not private to this user").arg(baseFolder);
        return false;
    }
    // A folder the signal watcher removes is made while holding the watcher's lock, and
    // registered before the lock goes: a signal at any moment meets either no folder
    // yet or one the watcher knows, never one in between.
    std::unique_lock<std::mutex> making;
    if (removeOnSignal_)
        making = std::unique_lock(signalCleanUp().lock);
    // A fresh random name nobody else can claim first; made and then opened by name in
    // the open base folder, where nobody else may rename or replace it. It is made
    // under a name no clean-up of ended runs looks at, locked, and only then renamed.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString random = QStringLiteral("%1").arg(QRandomGenerator::system()->generate64() & 0xffffffffffffULL,
                                                        kRandomNameLength, 36, QLatin1Char('0')).right(kRandomNameLength);
        const QString name = QLatin1String(kNamePrefix) + random;
        const QByteArray encoded = QFile::encodeName(name);
        const QByteArray unlocked = QByteArray(kUnlockedPrefix) + encoded;
        if (tarn::files::MakeFolderAt(baseHandle_, unlocked.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        handle_ = ::openat(baseHandle_, unlocked.constData(), kFolderOpenFlags);
        if (handle_ < 0) {
            ::unlinkat(baseHandle_, unlocked.constData(), AT_REMOVEDIR);
            break;
        }
        // A file system without locks lets nobody take one, so no other run ever
        // removes the folder there either.
        if (::flock(handle_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(handle_);
            handle_ = -1;
            ::unlinkat(baseHandle_, unlocked.constData(), AT_REMOVEDIR);
            continue;
        }
        if (::renameat2(baseHandle_, unlocked.constData(), baseHandle_, encoded.constData(), RENAME_NOREPLACE) != 0) {
            const int why = errno;
            ::unlinkat(baseHandle_, unlocked.constData(), AT_REMOVEDIR);
            ::close(handle_);
            handle_ = -1;
            if (why == EEXIST)
                continue;
            errno = why;
            break;
        }
        struct stat made {};
        if (::fstat(handle_, &made) != 0)
            break;
        device_ = made.st_dev;
        inode_ = made.st_ino;
        name_ = name;
        path_ = QDir(baseFolder).filePath(name) + u'/';
        SignalCleanUp& cleanUp = signalCleanUp();
        if (removeOnSignal_ && cleanUp.folder < 0) {
            // Copies of the handles of its own, open until the process ends.
            cleanUp.base = ::fcntl(baseHandle_, F_DUPFD_CLOEXEC, 0);
            cleanUp.folder = ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
            cleanUp.name = encoded;
        }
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
    // Beside a program in the machine root, another account may have put a link or a
    // pipe at the name: only a regular file is copied, reached from the root's handle.
    QString why;
    const int source = tarn::paths::OpenRegularFileAt(sourceFile, &why).release();
    if (source < 0) {
        *error = why;
        return false;
    }
    const QByteArray encoded = QFile::encodeName(name);
    ::unlinkat(handle_, encoded.constData(), 0);
    const int target = ::openat(handle_, encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target < 0) {
        *error = errorText(errno);
        ::close(source);
        return false;
    }
    // The installer package can be hundreds of megabytes: its bytes stay in the kernel
    // where the system allows.
    bool whole = tarn::files::CopyFileContents(source, target);
    if (!whole)
        *error = errorText(errno);
    ::close(source);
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
