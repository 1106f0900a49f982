#include "platform/installer/install_journal.h"

#include "platform/files/file_copy.h"
#include "platform/installer/journal_format.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

namespace {

using namespace journal;

// Windows runs any file it is asked to; here an installed program or shared library
// only runs when it carries the execute bits.
bool isProgramImage(const QByteArray& head)
{
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A name for a new file beside `target` that no one can guess: it is journalled before
// the file is made, so that a kill at any point leaves nothing the next run cannot find.
QString tempNameBeside(const QString& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return QFileInfo(target).path() + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".new-")
           + suffix;
}

} // namespace

InstallJournal::InstallJournal(registry::Registry& reg) : reg_(reg)
{
    recoveryNotes_ = RecoverDeadRuns(reg_);
    rootFd_ = OpenMachineRoot();
    QTemporaryDir made(paths::machineRoot() + QLatin1Char('/') + kFolderPrefix + QStringLiteral("XXXXXX"));
    if (!rootFd_ || !made.isValid()) {
        error_ = QStringLiteral("Cannot create the roll-back folder: %1").arg(made.errorString());
        return;
    }
    made.setAutoRemove(false);
    folder_ = made.path();
    folderName_ = QFile::encodeName(QFileInfo(folder_).fileName());
    // Everything in the folder is made through its handle: whoever owns the machine
    // root may put another folder or a link at its name.
    folderFd_ = FileHandle(::openat(rootFd_.get(), folderName_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    constexpr int create = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    struct stat st{};
    if (folderFd_ && ::fstat(folderFd_.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700)
        lock_ = FileHandle(::openat(folderFd_.get(), kLockName.toLatin1().constData(), create, 0600));
    // The lock tells the next run that this one is alive; the system drops it when the
    // process dies, however it dies.
    FileHandle log;
    if (lock_ && ::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0)
        log = FileHandle(::openat(folderFd_.get(), kJournalName.toLatin1().constData(), create | O_APPEND, 0600));
    log_ = std::make_unique<QFile>();
    if (!log || !log_->open(log.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        error_ = QStringLiteral("Cannot create the roll-back journal in %1").arg(folder_);
        log_.reset();
        removeFolder();
        folder_.clear();
        return;
    }
    log.release();
}

InstallJournal::~InstallJournal()
{
    if (!done_)
        rollback();
}

bool InstallJournal::isReady() const
{
    return !folder_.isEmpty();
}

bool InstallJournal::note(const QStringList& fields)
{
    QByteArray line;
    for (const QString& f : fields) {
        if (!line.isEmpty())
            line += '\t';
        line += encodeField(f);
    }
    line += '\n';
    // Written through to the system before the change is made, so a kill at any point
    // leaves a journal that covers every change.
    if (!log_ || log_->write(line) != line.size() || !log_->flush()) {
        error_ = QStringLiteral("Cannot write the roll-back journal: %1").arg(log_ ? log_->errorString() : QString());
        return false;
    }
    entries_.append({fields});
    return true;
}

bool InstallJournal::makeFolder(const QString& folder)
{
    QStringList missing;
    QString probe = QDir::cleanPath(folder);
    while (!probe.isEmpty() && !QFileInfo(probe).exists()) {
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            break;
        probe = parent;
    }
    for (const QString& f : missing) {
        if (!note({QStringLiteral("dir"), paths::toWindows(f)}))
            return false;
        if (!QDir().mkdir(f)) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(f);
            return false;
        }
    }
    if (!QFileInfo(folder).isDir()) {
        error_ = folder.isEmpty() ? QStringLiteral("A file's folder names no place of this machine")
                                  : QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    return true;
}

// Keeps the file for the roll-back: as a second link when it must stay in place until
// its replacement is renamed over it, else moved.
QString InstallJournal::keepAside(const QString& target, bool link)
{
    const QString name = QString::number(++asideCount_);
    const QString kept = QDir(folder_).filePath(name);
    if (!note({QStringLiteral("kept"), paths::toWindows(target), name}))
        return {};
    const QByteArray from = QFile::encodeName(target), to = QFile::encodeName(name);
    if (link) {
        if (::linkat(AT_FDCWD, from.constData(), folderFd_.get(), to.constData(), 0) == 0 || QFile::copy(target, kept))
            return kept;
        return {};
    }
    return ::renameat(AT_FDCWD, from.constData(), folderFd_.get(), to.constData()) == 0 ? kept : QString();
}

std::unique_ptr<QFile> InstallJournal::openBeside(const QString& target, QString* temp)
{
    if (!makeFolder(QFileInfo(target).path()))
        return nullptr;
    *temp = tempNameBeside(target);
    if (!note({QStringLiteral("temp"), paths::toWindows(*temp)}))
        return nullptr;
    const int fd = ::open(QFile::encodeName(*temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    auto out = std::make_unique<QFile>();
    if (fd < 0 || !out->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, systemErrorText(errno));
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return out;
}

bool InstallJournal::writeBeside(const QString& target, const std::function<bool(QFile&)>& fill, QString* temp)
{
    const std::unique_ptr<QFile> out = openBeside(target, temp);
    if (!out)
        return false;
    if (!fill(*out) || !out->flush()) {
        if (error_.isEmpty())
            error_ = QStringLiteral("Cannot write %1: %2").arg(target, out->errorString());
        out->close();
        QFile::remove(*temp);
        return false;
    }
    return true;
}

// The new file takes the target's name in one rename: the target is never missing.
bool InstallJournal::putInPlace(const QString& temp, const QString& target)
{
    QFile head(temp);
    if (head.open(QIODevice::ReadOnly) && isProgramImage(head.read(4)))
        QFile::setPermissions(temp, QFile::permissions(temp) | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup
                                        | QFile::ExeOther);
    head.close();
    const QFileInfo info(target);
    if (info.exists() || info.isSymLink()) {
        if (keepAside(target, true).isEmpty()) {
            error_ = QStringLiteral("Cannot replace %1").arg(target);
            QFile::remove(temp);
            return false;
        }
    } else if (!note({QStringLiteral("new"), paths::toWindows(target)})) {
        QFile::remove(temp);
        return false;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        error_ = QStringLiteral("Cannot replace %1").arg(target);
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool InstallJournal::placeBytes(const QByteArray& bytes, const QString& target)
{
    QString temp;
    const bool written = writeBeside(
        target, [&](QFile& out) { return out.write(bytes) == bytes.size(); }, &temp);
    return written && putInPlace(temp, target);
}

bool InstallJournal::placeFile(const QString& source, const QString& target)
{
    QString temp;
    // A file unpacked into the run's own folder is moved beside the target (the same
    // file system), else copied.
    const bool own = source.startsWith(folder_ + QLatin1Char('/'));
    const bool written = writeBeside(
        target,
        [&](QFile& out) {
            if (own) {
                const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(temp);
                // Swapped with the empty file that holds the name rather than renamed
                // over it: ext4 takes a rename over an existing file for a rewrite,
                // writes the file's data out before its next journal commit, and the
                // registry's next commit then waits for all of a large file.
                if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
                    ::unlink(from.constData()); // the empty file, now under the source's name
                    return true;
                }
                if (::rename(from.constData(), to.constData()) == 0)
                    return true;
            }
            QFile in(source);
            if (!in.open(QIODevice::ReadOnly)) {
                error_ = QStringLiteral("Cannot read %1").arg(source);
                return false;
            }
            if (tarn::files::CopyFileContents(in.handle(), out.handle()))
                return true;
            error_ = QStringLiteral("Cannot write %1: %2").arg(target, systemErrorText(errno));
            return false;
        },
        &temp);
    return written && putInPlace(temp, target);
}

PendingCopy::~PendingCopy()
{
    stop_ = true;
    wait();
}

bool PendingCopy::wait()
{
    if (thread_.joinable())
        thread_.join();
    return copied_;
}

std::unique_ptr<PendingCopy> InstallJournal::startCopy(const QString& source, const QString& target)
{
    auto in = std::make_unique<QFile>(source);
    if (!in->open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot read %1").arg(source);
        return nullptr;
    }
    std::unique_ptr<PendingCopy> copy(new PendingCopy);
    copy->out_ = openBeside(target, &copy->temp_);
    if (!copy->out_)
        return nullptr;
    copy->target_ = target;
    copy->in_ = std::move(in);
    // The thread touches nothing but the two descriptors and its own fields.
    PendingCopy* c = copy.get();
    c->thread_ = std::thread([c, in = c->in_->handle(), out = c->out_->handle()] {
        c->copied_ = tarn::files::CopyFileContents(in, out, &c->stop_);
        c->errno_ = c->copied_ ? 0 : errno;
    });
    return copy;
}

bool InstallJournal::placeCopy(PendingCopy& copy)
{
    const bool copied = copy.wait();
    copy.in_.reset();
    copy.out_->close();
    if (!copied) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(copy.target_, systemErrorText(copy.errno_));
        QFile::remove(copy.temp_);
        return false;
    }
    return putInPlace(copy.temp_, copy.target_);
}

bool InstallJournal::removeFile(const QString& target)
{
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (keepAside(target, false).isEmpty()) {
        error_ = QStringLiteral("Cannot remove %1").arg(target);
        return false;
    }
    return true;
}

void InstallJournal::removeEmptyFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir() || !QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return;
    if (note({QStringLiteral("rmdir"), paths::toWindows(folder)}))
        QDir().rmdir(folder);
}

// Each key the write will make, from the top down, so that a roll-back removes them
// deepest first.
bool InstallJournal::noteMissingKeys(registry::Root root, const QString& key)
{
    QStringList missing;
    for (QString k = key; !k.isEmpty() && !reg_.keyExists(root, k); k = k.section(QLatin1Char('\\'), 0, -2))
        missing.prepend(k);
    for (const QString& k : missing)
        if (!note({QStringLiteral("key"), registry::rootName(root), k}))
            return false;
    return true;
}

bool InstallJournal::createKey(registry::Root root, const QString& key)
{
    if (!noteMissingKeys(root, key))
        return false;
    if (!reg_.createKey(root, key)) {
        error_ = QStringLiteral("Cannot create the registry key %1: %2").arg(key, reg_.lastError());
        return false;
    }
    return true;
}

bool InstallJournal::setValue(registry::Root root, const QString& key, const QString& name,
                              const registry::Value& value)
{
    if (!noteMissingKeys(root, key))
        return false;
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    const QString state = before ? encodeValue(*before) : QStringLiteral("none");
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, state}))
        return false;
    if (!reg_.setValue(root, key, name, value)) {
        error_ = QStringLiteral("Cannot write the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

bool InstallJournal::deleteValue(registry::Root root, const QString& key, const QString& name)
{
    const std::optional<registry::Value> before = reg_.value(root, key, name);
    if (!before)
        return true;
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, encodeValue(*before)}))
        return false;
    if (!reg_.deleteValue(root, key, name)) {
        error_ = QStringLiteral("Cannot delete the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

void InstallJournal::commit()
{
    done_ = true;
    note({QStringLiteral("commit")});
    entries_.clear();
    log_.reset();
    removeFolder();
}

QStringList InstallJournal::exportFolders() const
{
    QVector<QStringList> entries;
    for (const Entry& e : entries_)
        entries.append(e.fields);
    return ExportFoldersOf(entries);
}

void InstallJournal::rollback()
{
    done_ = true;
    QVector<QStringList> entries;
    for (const Entry& e : entries_)
        entries.append(e.fields);
    if (folderFd_)
        recoveryNotes_.append(ReplayJournal(reg_, rootFd_.get(), folderFd_.get(), entries));
    entries_.clear();
    log_.reset();
    removeFolder();
}

void InstallJournal::removeFolder()
{
    if (folderFd_ && !RemoveJournalFolder(rootFd_.get(), folderName_, folderFd_.get()))
        recoveryNotes_.append(QStringLiteral("The roll-back folder %1 cannot be removed.").arg(folder_));
    folderFd_.reset();
    lock_.reset();
}

QStringList InstallJournal::RecoverDeadRuns(registry::Registry& reg)
{
    return RecoverJournals(reg);
}

} // namespace tarn::installer
