// The roll-back journal's own folder and lines, and its end: kept (commit) or undone
// (roll-back). What the journal changes is in the files beside this one: placing and
// keeping aside files (journal_placing.cpp), folders (journal_folders.cpp) and registry
// values (journal_registry.cpp).
#include "platform/installer/install_journal.h"

#include "platform/files/below_folder.h"
#include "platform/files/held_name.h"
#include "platform/files/new_folder.h"
#include "platform/installer/desktop_caches.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/journal_folder_flags.h"
#include "platform/installer/journal_format.h"
#include "platform/installer/journal_replay.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringBuilder>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

using files::SystemErrorText;
using journal::encodeField;
using journal::kFolderFlags;
using journal::kFolderPrefix;
using journal::kJournalName;
using journal::kLockName;

InstallJournal::InstallJournal(registry::Registry& reg) : reg_(reg)
{
    recoveryNotes_ = RecoverDeadRuns(reg_);
    QString why;
    rootFd_ = OpenMachineRoot(&why);
    // Made in the root's handle under a fresh name nobody can claim first, 0700.
    int made = -1;
    for (int attempt = 0; rootFd_ && made != 0 && attempt < 100; ++attempt) {
        folderName_ = QFile::encodeName(kFolderPrefix)
            + QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffULL, 36);
        made = files::MakeFolderAt(rootFd_.get(), folderName_.constData(), 0700);
        if (made != 0 && errno != EEXIST)
            why = SystemErrorText(errno);
    }
    if (!rootFd_ || made != 0) {
        error_ = QStringLiteral("Cannot create the roll-back folder: %1").arg(why);
        return;
    }
    folder_ = paths::machineRoot() + QLatin1Char('/') + QFile::decodeName(folderName_);
    // Everything in the folder is made through its handle: whoever owns the machine
    // root may put another folder or a link at its name.
    folderFd_ = FileHandle(::openat(rootFd_.get(), folderName_.constData(), kFolderFlags));
    handlePath_ = files::HeldName(folderFd_.get());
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
        if (const QString left = removeFolder(); !left.isEmpty())
            recoveryNotes_.append(left);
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
    constexpr qsizetype PieceBytes = 1 << 20;
    if (written_.isEmpty() || written_.constLast().size() + line.size() > PieceBytes)
        written_.append(line);
    else
        written_.last() += line;
    return true;
}

// The Windows path of a file to journal. A package's files come many to a folder: the
// folder's Windows path is found once for them, and each file's name joined to it.
QString InstallJournal::windowsPathOf(const QString& native)
{
    const qsizetype slash = native.lastIndexOf(QLatin1Char('/'));
    const QString name = native.mid(slash + 1);
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('\\')))
        return paths::toWindows(native); // no plain name in a folder (or none with a Windows form)
    const QString folder = native.left(slash);
    if (folder != windowsOfNative_) {
        windowsOf_ = paths::toWindows(folder);
        windowsOfNative_ = folder;
    }
    if (windowsOf_.isEmpty())
        return {};
    if (windowsOf_.endsWith(QLatin1Char('\\')))
        return windowsOf_ % name;
    return windowsOf_ % QLatin1Char('\\') % name;
}

QString InstallJournal::makeUnpackFolder()
{
    const QByteArray name("files");
    if (files::MakeFolderAt(folderFd_.get(), name.constData(), 0700) == 0)
        unpackFd_ = FileHandle(::openat(folderFd_.get(), name.constData(), kFolderFlags));
    if (!unpackFd_) {
        error_ = QStringLiteral("Cannot create a folder for the package's files: %1").arg(SystemErrorText(errno));
        return {};
    }
    return handlePath_ + QLatin1Char('/') + QFile::decodeName(name);
}

QString InstallJournal::commit(const std::function<void(qint64 done, qint64 all)>& deleting)
{
    forgetRecentFolder();
    done_ = true;
    note({QStringLiteral("commit")});
    written_ = {};
    log_.reset();
    return removeFolder(deleting);
}

QStringList InstallJournal::exportFolders(const QSet<QString>& inNoDatabase) const
{
    // The desktop's folders lie on drive Z: only the lines of files there are read back,
    // not those of a package's many files on its own drive. The drive is looked for as
    // the journal writes it, in either case.
    static const QByteArray upper = journal::encodeField(QStringLiteral("Z:"));
    static const QByteArray lower = journal::encodeField(QStringLiteral("z:"));
    QByteArray onDesktopDrive;
    for (const QByteArray& piece : written_) {
        for (qsizetype start = 0, end = 0; start < piece.size(); start = end + 1) {
            end = piece.indexOf('\n', start);
            if (end < 0)
                end = piece.size();
            const QByteArrayView line(piece.constData() + start, end - start);
            const qsizetype tab = line.indexOf('\t');
            const QByteArrayView path = tab < 0 ? QByteArrayView() : line.sliced(tab + 1);
            if (path.startsWith(upper) || path.startsWith(lower))
                onDesktopDrive.append(line).append('\n');
        }
    }
    bool committed = false;
    QVector<QStringList> entries = journal::parseJournal(onDesktopDrive, &committed);
    // The applications folder's cache lists only entries that declare file types: a file
    // the run replaced or took away changes it only when it is listed there, which its
    // cache, read once per folder, tells without reading every entry as the tool would.
    QHash<QString, std::optional<QSet<QString>>> listedIn; // by Windows folder
    const auto mayBeListed = [&](const QString& path) {
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            return true;
        const QString folder = path.left(cut);
        auto listed = listedIn.find(folder);
        if (listed == listedIn.end()) {
            const QString native = QDir::cleanPath(paths::toNative(folder));
            const bool applications =
                IsApplicationsFolder(native) && DesktopExportPlaceOf(native) == DesktopExportPlace::Folder;
            listed = listedIn.insert(folder, applications ? ApplicationsCacheEntries(native) : std::nullopt);
        }
        return !*listed || (*listed)->contains(path.mid(cut + 1));
    };
    entries.removeIf([&](const QStringList& fields) {
        const QString op = fields.value(0);
        const bool writtenInNoDatabase = inNoDatabase.contains(fields.value(1));
        if (op == QLatin1String("new"))
            return writtenInNoDatabase;
        // A "kept" line names by its fourth field the file of the run that replaced the
        // one kept; without it, the file was taken away.
        const bool replaced = fields.size() > 3;
        return op == QLatin1String("kept") && (!replaced || writtenInNoDatabase) && !mayBeListed(fields.value(1));
    });
    return ExportFoldersOf(entries);
}

QStringList InstallJournal::rollback()
{
    forgetRecentFolder();
    done_ = true;
    bool committed = false;
    QStringList notes;
    if (folderFd_)
        notes = ReplayJournal(reg_, rootFd_.get(), folderFd_.get(), journal::parseJournal(written_.join(), &committed));
    written_ = {};
    log_.reset();
    if (const QString left = removeFolder(); !left.isEmpty())
        notes.append(left);
    return notes;
}

QString InstallJournal::removeFolder(const std::function<void(qint64, qint64)>& deleting)
{
    QString left;
    if (folderFd_ && !RemoveJournalFolder(rootFd_.get(), folderName_, folderFd_.get(), deleting))
        left = QStringLiteral("The roll-back folder %1 cannot be removed.").arg(folder_);
    folderFd_.reset();
    lock_.reset();
    return left;
}

QStringList InstallJournal::RecoverDeadRuns(registry::Registry& reg)
{
    return RecoverJournals(reg);
}

} // namespace tarn::installer
