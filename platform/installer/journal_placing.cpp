// The files the roll-back journal places (the package's, unpacked on disk or in memory,
// copies of other files, edited files) and keeps aside for the roll-back.
#include "platform/installer/install_journal.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/files/file_copy.h"
#include "platform/files/new_file_mode.h"
#include "platform/files/positional_io.h"
#include "platform/files/whole_file_in_folder.h"
#include "platform/installer/journal_identity.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

using files::SystemErrorText;

// The owner and mode a placed file takes before it takes its name.
struct InstallJournal::Access {
    mode_t mode = 0;
    std::optional<struct stat> edited; // the file an edit replaces: its owner, group and mode stay
};

namespace {

// Never blocks on a FIFO or a device, never takes a terminal.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// Windows runs any file it is asked to; here an installed program or shared library
// only runs when it carries the execute bits.
bool isProgramImage(const QByteArray& head)
{
    return head.startsWith("\x7f" "ELF") || head.startsWith("#!");
}

bool isProgramFile(int fd)
{
    char head[4] = {};
    return files::ReadFullyAt(fd, 0, head, sizeof head) && isProgramImage(QByteArray(head, sizeof head));
}

// A name for a new file beside `target` that no one can guess: it is journalled before
// the file is made, so that a kill at any point leaves nothing the next run cannot find.
QByteArray tempNameBeside(const QString& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return QFile::encodeName(QStringLiteral(".") + QFileInfo(target).fileName() + QStringLiteral(".new-") + suffix);
}

QString besideTarget(const QString& target, const QByteArray& name)
{
    return QFileInfo(target).path() + QLatin1Char('/') + QFile::decodeName(name);
}

} // namespace

// A file to read whole: below the machine root reached by the routine's rule, else (the
// package the run was given) by its path. Only a regular file.
FileHandle InstallJournal::openSource(const QString& source)
{
    FileHandle in;
    QString why;
    if (!paths::PathBelowMachineRoot(source).isEmpty()) {
        if (std::optional<files::PlaceBelow> at = paths::ReachInMachineRoot(source, files::MissingFolders::Refuse, &why))
            in = files::OpenInFolder(at->folder.get(), at->name, kReadFlags, 0, &why);
    } else {
        in = FileHandle(::open(QFile::encodeName(source).constData(), kReadFlags | O_CLOEXEC));
        if (!in)
            why = SystemErrorText(errno);
    }
    struct stat st {};
    if (in && (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        in.reset();
        why = QStringLiteral("it is not a regular file");
    }
    if (!in)
        error_ = QStringLiteral("Cannot read %1: %2").arg(source, why);
    return in;
}

// Keeps the file for the roll-back: as a second link when it must stay in place until
// its `replacement` is renamed over it, else moved. The replacement is journalled by its
// device and inode, so that the roll-back tells it from a file another program puts at
// the name later. Empty, or why it cannot be kept.
QString InstallJournal::keepAside(int folderFd, const QByteArray& name, const struct stat& seen, const QString& target,
                                  const std::optional<FileIdentity>& replacement)
{
    if (const QString why = files::WhyEntryIsForeignLink(seen); !why.isEmpty())
        return why;
    const QByteArray kept = QByteArray::number(++asideCount_);
    QStringList fields{QStringLiteral("kept"), windowsPathOf(target), QString::fromLatin1(kept)};
    if (replacement)
        fields.append(IdentityField(*replacement));
    if (!note(fields))
        return error_;
    if (!replacement) {
        if (::renameat(folderFd, name.constData(), folderFd_.get(), kept.constData()) != 0)
            return SystemErrorText(errno);
        paths::TellRunRemoved(target);
        return {};
    }
    if (::linkat(folderFd, name.constData(), folderFd_.get(), kept.constData(), 0) == 0)
        return {};
    // Another file system (an own link's folder elsewhere): a copy.
    QString why;
    const FileHandle in = files::OpenInFolder(folderFd, name, kReadFlags, 0, &why);
    const FileHandle out(::openat(folderFd_.get(), kept.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0600));
    if (in && out && files::CopyFileContents(in.get(), out.get()))
        return {};
    return !in ? why : SystemErrorText(errno);
}

// A new file beside the target, journalled before it is made; only this account may
// touch it until it is complete.
FileHandle InstallJournal::createBeside(int folderFd, const QString& target, QByteArray* tempName)
{
    *tempName = tempNameBeside(target);
    if (!note({QStringLiteral("temp"), paths::toWindows(besideTarget(target, *tempName))}))
        return {};
    FileHandle out(
        ::openat(folderFd, tempName->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
    return out;
}

// The new file takes its owner and mode on its handle, then the target's name in one
// rename: the target is never missing, and never has the wrong mode.
bool InstallJournal::putInPlace(int folderFd, const QByteArray& tempName, int tempFd, const QString& target,
                                const Access& access)
{
    const QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    const auto fail = [&](const QString& why) {
        error_ = QStringLiteral("Cannot replace %1: %2").arg(target, why);
        ::unlinkat(folderFd, tempName.constData(), 0);
        return false;
    };
    if (access.edited) {
        if (const std::optional<QString> why = files::TakeOwnerAndMode(tempFd, *access.edited))
            return fail(*why);
    } else if (::fchmod(tempFd, access.mode) != 0) {
        return fail(SystemErrorText(errno));
    }
    struct stat st {};
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::optional<FileIdentity> replacement = IdentityOf(tempFd);
        if (!replacement)
            return fail(SystemErrorText(errno));
        if (const QString why = keepAside(folderFd, name, st, target, replacement); !why.isEmpty())
            return fail(why);
        if (::renameat(folderFd, tempName.constData(), folderFd, name.constData()) != 0)
            return fail(SystemErrorText(errno));
        return true;
    }
    // Nothing stands at the target: the new file takes the name only while it is free,
    // journalled as this very file, so that a file another process puts there
    // meanwhile is neither replaced nor taken for the run's own by the roll-back.
    const std::optional<FileIdentity> made = IdentityOf(tempFd);
    if (!made)
        return fail(SystemErrorText(errno));
    if (!note({QStringLiteral("new"), paths::toWindows(target), IdentityField(*made)})) {
        ::unlinkat(folderFd, tempName.constData(), 0);
        return false;
    }
    if (const int code = RenameWithoutReplacing(folderFd, tempName, folderFd, name); code != 0)
        return fail(SystemErrorText(code));
    paths::TellRunMade(target);
    return true;
}

bool InstallJournal::placeBytes(const QByteArray& bytes, const QString& target, Placing placing,
                                std::optional<mode_t> umask)
{
    const FileHandle folder = openFolder(QFileInfo(target).path(), true);
    if (!folder)
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    Access access{umask ? files::NewFileMode(isProgramImage(bytes), *umask) : files::NewFileMode(isProgramImage(bytes)),
                  std::nullopt};
    if (placing == Placing::Edit) {
        // The edited file keeps who owns it and who may read it.
        QString why;
        const FileHandle old = files::OpenInFolder(folder.get(), name, kReadFlags, 0, &why);
        struct stat st {};
        if (old && ::fstat(old.get(), &st) == 0 && S_ISREG(st.st_mode))
            access = Access{mode_t(st.st_mode & 07777), st};
        else if (old || ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            error_ = QStringLiteral("Cannot replace %1: %2")
                         .arg(target, old ? QStringLiteral("it is not a regular file") : why);
            return false;
        }
    }
    QByteArray temp;
    const FileHandle out = createBeside(folder.get(), target, &temp);
    if (!out)
        return false;
    if (!files::WriteFullyAt(out.get(), 0, bytes.constData(), std::uint64_t(bytes.size()))) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
        ::unlinkat(folder.get(), temp.constData(), 0);
        return false;
    }
    return putInPlace(folder.get(), temp, out.get(), target, access);
}

bool InstallJournal::placeUnpacked(const QString& name, const QString& target, mode_t umask)
{
    const QByteArray source = QFile::encodeName(name);
    // The cabinets' names of files are plain names; anything else was never unpacked.
    FileHandle unpacked;
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String(".."))
        unpacked = FileHandle(::openat(unpackFd_.get(), source.constData(), kReadFlags | O_NOFOLLOW | O_CLOEXEC));
    if (!unpacked) {
        error_ = QStringLiteral("The file %1 is missing from the package's cabinets.").arg(name);
        return false;
    }
    FileHandle opened;
    const int folder = folderToPlaceIn(QFileInfo(target).path(), opened);
    if (folder < 0)
        return false;
    const Access access{files::NewFileMode(isProgramFile(unpacked.get()), umask), std::nullopt};
    const QByteArray targetName = QFile::encodeName(QFileInfo(target).fileName());
    struct stat st {};
    if (::fstatat(folder, targetName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        // Nothing to keep aside and nothing to write: the file takes its mode, then the
        // name, from the run's own folder, which no other account may enter.
        if (::fchmod(unpacked.get(), access.mode) != 0) {
            error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
            return false;
        }
        return nameMadeFile(unpacked.get(), source, folder, targetName, target) == 0;
    }
    QByteArray temp;
    const FileHandle out = createBeside(folder, target, &temp);
    if (!out)
        return false;
    // Swapped with the empty file that holds the name beside the target rather than
    // renamed over it: ext4 takes a rename over an existing file for a rewrite, writes
    // the file's data out before its next journal commit, and the registry's next
    // commit then waits for all of a large file.
    if (::renameat2(unpackFd_.get(), source.constData(), folder, temp.constData(), RENAME_EXCHANGE) != 0) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
        ::unlinkat(folder, temp.constData(), 0);
        return false;
    }
    ::unlinkat(unpackFd_.get(), source.constData(), 0); // the empty file, now under the unpacked name
    return putInPlace(folder, temp, unpacked.get(), target, access);
}

bool InstallJournal::placeUnpackedBytes(const QByteArray& bytes, const QString& target)
{
    FileHandle opened;
    const int folder = folderToPlaceIn(QFileInfo(target).path(), opened);
    if (folder < 0)
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    struct stat st {};
    if (!unpackFd_ || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return placeBytes(bytes, target);
    // Written whole under a name of the run's own folder first (no file key of a
    // package begins with a dot), made with what the umask leaves of a file's or a
    // program's mode: the installed mode (files::NewFileMode()), with nothing to change
    // after.
    const QByteArray own = "." + QByteArray::number(++writtenCount_);
    const FileHandle out(::openat(unpackFd_.get(), own.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  isProgramImage(bytes) ? 0777 : 0666));
    if (!out || !files::WriteFullyAt(out.get(), 0, bytes.constData(), std::uint64_t(bytes.size()))) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
        return false;
    }
    // A folder on another file system than the run's own (a mount below the machine
    // root) takes the file written beside it instead.
    const int code = nameMadeFile(out.get(), own, folder, name, target);
    if (code == EXDEV) {
        error_.clear();
        return placeBytes(bytes, target);
    }
    return code == 0;
}

// Moves the file, complete under `own` in the unpack folder, to the target's name,
// journalled first as this very file (its device and inode). The move never replaces:
// a name another program took meanwhile fails the run and is neither lost nor removed
// by the roll-back, which removes the name only while it stands for the journalled
// file. Until the file has the target's name it has its own, so a kill in between
// cannot free it and let the system give its inode to another file. 0, or the
// system's error code (-1 when the journal cannot be written), with error().
int InstallJournal::nameMadeFile(int fd, const QByteArray& own, int folderFd, const QByteArray& name,
                                 const QString& target)
{
    const std::optional<FileIdentity> identity = IdentityOf(fd);
    int code = identity ? 0 : errno;
    if (identity && !note({QStringLiteral("new"), windowsPathOf(target), IdentityField(*identity)}))
        return -1;
    if (code == 0)
        code = RenameWithoutReplacing(unpackFd_.get(), own, folderFd, name);
    if (code == 0)
        paths::TellRunMade(target);
    if (code != 0)
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(code));
    return code;
}

bool InstallJournal::placeFile(const QString& source, const QString& target)
{
    const FileHandle folder = openFolder(QFileInfo(target).path(), true);
    if (!folder)
        return false;
    QByteArray temp;
    FileHandle out = createBeside(folder.get(), target, &temp);
    if (!out)
        return false;
    const FileHandle in = openSource(source);
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0) {
        ::unlinkat(folder.get(), temp.constData(), 0);
        return false;
    }
    if (!files::CopyFileContents(in.get(), out.get())) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(target, SystemErrorText(errno));
        ::unlinkat(folder.get(), temp.constData(), 0);
        return false;
    }
    // A copy is what its source was: a program stays one, a private file private.
    return putInPlace(folder.get(), temp, out.get(), target, Access{mode_t(st.st_mode & 0777), std::nullopt});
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
    FileHandle in = openSource(source);
    if (!in)
        return nullptr;
    std::unique_ptr<PendingCopy> copy(new PendingCopy);
    copy->folder_ = openFolder(QFileInfo(target).path(), true);
    if (!copy->folder_)
        return nullptr;
    copy->out_ = createBeside(copy->folder_.get(), target, &copy->tempName_);
    if (!copy->out_)
        return nullptr;
    copy->target_ = target;
    copy->in_ = std::move(in);
    // The thread touches nothing but the two descriptors and its own fields.
    PendingCopy* c = copy.get();
    c->thread_ = std::thread([c, in = c->in_.get(), out = c->out_.get()] {
        c->copied_ = tarn::files::CopyFileContents(in, out, &c->stop_);
        c->errno_ = c->copied_ ? 0 : errno;
    });
    return copy;
}

bool InstallJournal::placeCopy(PendingCopy& copy)
{
    const bool copied = copy.wait();
    copy.in_.reset();
    if (!copied) {
        error_ = QStringLiteral("Cannot write %1: %2").arg(copy.target_, SystemErrorText(copy.errno_));
        ::unlinkat(copy.folder_.get(), copy.tempName_.constData(), 0);
        return false;
    }
    const bool placed = putInPlace(copy.folder_.get(), copy.tempName_, copy.out_.get(), copy.target_,
                                   Access{files::NewFileMode(false), std::nullopt});
    copy.out_.reset();
    return placed;
}

bool InstallJournal::removeFile(const QString& target)
{
    const QFileInfo info(target);
    // A removal takes many files from each folder: the one reached last is lent, not
    // copied.
    const QString folderPath = info.path();
    FileHandle opened;
    int folder = recentFolder_ && folderPath == recentPath_ ? recentFolder_.get() : -1;
    if (folder < 0) {
        bool missing = false;
        opened = openFolder(folderPath, false, &missing);
        if (missing)
            return true;
        if (!opened)
            return false;
        folder = opened.get();
    }
    const QByteArray name = QFile::encodeName(info.fileName());
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    if (const QString why = keepAside(folder, name, st, target, std::nullopt); !why.isEmpty()) {
        error_ = QStringLiteral("Cannot remove %1: %2").arg(target, why);
        return false;
    }
    return true;
}

} // namespace tarn::installer
