#include "setup/installer/pending_cache_package.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_copy.h"
#include "platform/paths/native_files.h"
#include "platform/process/processor_binding.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// A copy's name: this prefix and ten characters of [0-9a-z]. The running copy holds a
// lock on its file; a run that ended, however it ended, holds none.
const char kCopyPrefix[] = ".vaq-package-";
constexpr size_t kRandomLength = 10;

bool isCopyName(const char* name)
{
    const size_t prefix = sizeof kCopyPrefix - 1;
    if (std::strncmp(name, kCopyPrefix, prefix) != 0 || std::strlen(name) != prefix + kRandomLength)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z')))
            return false;
    return true;
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the folder still leads to the open file (never through a link).
bool nameHolds(int folder, const char* name, int file)
{
    struct stat atName {}, held {};
    return ::fstatat(folder, name, &atName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &held) == 0
        && sameFile(atName, held);
}

// Copies that ended runs of this account left in the open folder go; another
// account's copy, or something at such a name that is no plain file, stays and is
// noted. A copy whose run still lives holds its lock and stays quietly.
void removeEndedCopies(int folder, const QString& folderNative, const PendingCachePackage::Note& note)
{
    for (const QByteArray& name : tarn::files::NamesIn(folder)) {
        if (!isCopyName(name.constData()))
            continue;
        const QString shown = QDir(folderNative).filePath(QFile::decodeName(name));
        struct stat status {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(status.st_mode)) {
            note(QStringLiteral("Left %1 alone: no plain file, so no package copy of this setup").arg(shown));
            continue;
        }
        if (status.st_uid != ::geteuid()) {
            note(QStringLiteral("Left %1 alone: a package copy of another account").arg(shown));
            continue;
        }
        // Judged again on what was opened; the lock tells a live run's copy.
        const int file = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat opened {};
        if (::fstat(file, &opened) == 0 && sameFile(opened, status) && opened.st_uid == ::geteuid()
            && ::flock(file, LOCK_EX | LOCK_NB) == 0 && nameHolds(folder, name.constData(), file)
            && ::unlinkat(folder, name.constData(), 0) == 0)
            note(QStringLiteral("Removed %1, a package copy that an ended run left").arg(shown));
        ::close(file);
    }
}

} // namespace

std::unique_ptr<PendingCachePackage> PendingCachePackage::Start(const QString& sourceNative,
                                                                const QString& stagingFolderNative, bool ownerOnly,
                                                                const Note& note)
{
    std::unique_ptr<PendingCachePackage> copy(new PendingCachePackage);
    auto refuse = [&](const QString& why) {
        note(QStringLiteral("%1 is copied into the engine cache after the installer: %2")
                 .arg(sourceNative, why));
        return nullptr;
    };
    // Both reached from the machine root's handle when they lie below it.
    QString why;
    copy->staging_ = tarn::paths::OpenFolderAt(stagingFolderNative, tarn::files::MissingFolders::Make, &why).release();
    if (copy->staging_ < 0)
        return refuse(QStringLiteral("the folder cannot be opened: ") + why);
    removeEndedCopies(copy->staging_, stagingFolderNative, note);

    const int source = tarn::paths::OpenRegularFileAt(sourceNative, &why).release();
    struct stat status {};
    if (source < 0 || ::fstat(source, &status) != 0) {
        const QString reason = source < 0 ? why : errorText(errno);
        if (source >= 0)
            ::close(source);
        return refuse(reason);
    }
    copy->mode_ = ownerOnly ? 0600 : (status.st_mode & 0777);
    // Made under a fresh name nobody can claim first, readable by its owner alone until
    // it takes its place, and locked at once. A clean-up of another run that took the
    // name between the making and the lock has removed it, or holds the lock: a new
    // name then.
    for (int attempt = 0; attempt < 100 && copy->file_ < 0; ++attempt) {
        const QByteArray name = QByteArray(kCopyPrefix)
            + QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 36)
                  .rightJustified(kRandomLength, '0')
                  .right(kRandomLength);
        const int file =
            ::openat(copy->staging_, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0 && errno == EEXIST)
            continue;
        if (file < 0) {
            const int why = errno;
            ::close(source);
            return refuse(QStringLiteral("no file can be made in %1: %2").arg(stagingFolderNative, errorText(why)));
        }
        // A file system without locks lets nobody take one, so no clean-up removes the
        // copy there either.
        const bool taken = ::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !nameHolds(copy->staging_, name.constData(), file)) {
            ::close(file);
            continue;
        }
        copy->file_ = file;
        copy->name_ = name;
    }
    if (copy->file_ < 0) {
        ::close(source);
        return refuse(QStringLiteral("no free name in %1").arg(stagingFolderNative));
    }
    PendingCachePackage* self = copy.get();
    self->copier_ = std::thread([self, source] {
        // The copy keeps the installer's package for later and does none of the program's
        // own work, so the program's binding to one processor does not hold it: on the
        // program's core it would slow the package edits the installer waits for.
        tarn::process::ReleaseProcessorBinding();
        // A copy that is no longer wanted does not wait for the disk.
        const bool copied = tarn::files::CopyFileContents(source, self->file_, &self->stop_);
        const bool wanted = !self->stop_;
        self->copied_ = copied && wanted && ::fdatasync(self->file_) == 0;
        self->copyError_ = self->copied_ ? 0 : copied && !wanted ? ECANCELED : errno;
        ::close(source);
    });
    return copy;
}

PendingCachePackage::~PendingCachePackage()
{
    stop_ = true;
    waitForCopy();
    if (!placed_ && file_ >= 0 && nameHolds(staging_, name_.constData(), file_))
        ::unlinkat(staging_, name_.constData(), 0);
    if (file_ >= 0)
        ::close(file_);
    if (staging_ >= 0)
        ::close(staging_);
}

void PendingCachePackage::waitForCopy()
{
    if (copier_.joinable())
        copier_.join();
}

bool PendingCachePackage::Place(const QString& folderNative, const QString& name, QString* error)
{
    waitForCopy();
    if (!copied_) {
        *error = QStringLiteral("the copy failed: ") + errorText(copyError_);
        return false;
    }
    QString why;
    const int folder = tarn::paths::OpenFolderAt(folderNative, tarn::files::MissingFolders::Refuse, &why).release();
    if (folder < 0) {
        *error = QStringLiteral("the folder cannot be opened: ") + why;
        return false;
    }
    const QByteArray target = QFile::encodeName(name);
    bool placed = false;
    if (!nameHolds(staging_, name_.constData(), file_))
        *error = QStringLiteral("the copy was moved or replaced by someone else");
    else if (::fchmod(file_, mode_) != 0 || ::renameat(staging_, name_.constData(), folder, target.constData()) != 0)
        *error = errorText(errno);
    else
        placed = true;
    // The new name outlives a crash only once its folder is on disk too.
    if (placed)
        ::fsync(folder);
    ::close(folder);
    placed_ = placed;
    return placed;
}

} // namespace tarn::setup
