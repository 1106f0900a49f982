// The folders the roll-back journal reaches, makes and removes.
#include "platform/installer/install_journal.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/files/new_folder.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/journal_folder_flags.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::installer {

using files::SystemErrorText;
using journal::kFolderFlags;

namespace {

bool isEmptyFolder(int fd)
{
    const int own = ::openat(fd, ".", kFolderFlags); // a reading position of its own
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return false;
    }
    bool empty = true;
    while (const dirent* d = ::readdir(dir))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            empty = false;
    ::closedir(dir);
    return empty;
}

// The folder that holds `below` ("a/b/c" -> "a/b"; "" for a name in the root).
QString parentOf(const QString& below)
{
    const qsizetype cut = below.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : below.left(cut);
}

// Whether the path names the open folder now (the same device and inode), as a look at
// the path, not an open of it.
bool sameFolder(int fd, const QString& path)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && S_ISDIR(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

// The folder, reached from the machine root's handle (through the folders the run
// holds, when there is a run); with `make` its missing folders are made, each
// journalled first. Without it a folder that is not there sets
// `missing` (no error). A folder that cannot be reached sets error().
FileHandle InstallJournal::openFolder(const QString& folder, bool make, bool* missing)
{
    if (missing)
        *missing = false;
    // The files of a package come folder by folder: the folder reached last is held, so
    // that each file after the first does not walk down from the root again (nor look
    // at its path again: the path held is a clean one below the root).
    if (recentFolder_ && folder == recentPath_)
        return FileHandle(::fcntl(recentFolder_.get(), F_DUPFD_CLOEXEC, 0));
    const QString clean = QDir::cleanPath(folder);
    const QString below = paths::PathBelowMachineRoot(clean);
    if (below.isEmpty() && clean != QDir::cleanPath(paths::machineRoot()))
        return openExportFolder(clean, make, missing);
    if (recentFolder_ && clean == recentPath_)
        return FileHandle(::fcntl(recentFolder_.get(), F_DUPFD_CLOEXEC, 0));
    if (paths::RunFolders* run = paths::RunFolders::Current(); run && !below.isEmpty())
        return openRunFolder(*run, clean, below, make, missing);
    QString why;
    std::optional<files::ExistingPart> reached = files::ReachExistingPart(rootFd_.get(), below, &why);
    if (!reached) {
        // The reason names the path below the root, and the part that stands in the way.
        error_ = QStringLiteral("Cannot reach the folder %1").arg(paths::machineRoot() + QLatin1Char('/') + why);
        return {};
    }
    if (!reached->missing.isEmpty() && !make) {
        if (missing)
            *missing = true;
        return {};
    }
    FileHandle at = std::move(reached->folder);
    QString path = clean; // the deepest folder that exists, then each one made
    for (qsizetype i = 0; i < reached->missing.size(); ++i)
        path = QFileInfo(path).path();
    for (const QByteArray& name : reached->missing) {
        path += QLatin1Char('/') + QFile::decodeName(name);
        if (!note({QStringLiteral("dir"), paths::toWindows(path)}))
            return {};
        if (files::MakeFolderAt(at.get(), name.constData(), files::SharedFolderMode()) != 0 && errno != EEXIST) {
            error_ = QStringLiteral("Cannot create the folder %1: %2").arg(path, SystemErrorText(errno));
            return {};
        }
        paths::TellRunMade(path);
        // Reached again by the routine's rule: the root's owner may have put a link there.
        at = files::OpenFolderBelow(at.get(), QFile::decodeName(name), files::MissingFolders::Refuse, &why);
        if (!at) {
            error_ = QStringLiteral("Cannot reach the folder %1: %2").arg(path, why);
            return {};
        }
    }
    recentFolder_ = FileHandle(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0));
    recentPath_ = recentFolder_ ? clean : QString();
    return at;
}

// The folder `below` the root (native path `clean`) through the folders the run holds:
// each folder on the way is opened once per run from its parent's held handle, by the
// rule of the walk from the root (files::OpenFolderBelow: a link of another account is
// never followed), and each one made is held from then on. A folder the run holds
// already is the one checked when it was opened, wherever another account moved it.
FileHandle InstallJournal::openRunFolder(paths::RunFolders& run, const QString& clean, const QString& below,
                                         bool make, bool* missing)
{
    QString why;
    int held = run.folder(below, files::MissingFolders::Refuse, &why);
    if (held < 0) {
        // The run holds every folder above the one its walk stopped at.
        QString reached = parentOf(below);
        while (!reached.isEmpty() && !run.holds(reached))
            reached = parentOf(reached);
        const QStringList names = below.mid(reached.isEmpty() ? 0 : reached.size() + 1).split(QLatin1Char('/'));
        const QString stopped = reached.isEmpty() ? names.first() : reached + QLatin1Char('/') + names.first();
        struct stat seen {};
        const bool absent = run.holds(reached)
                            && ::fstatat(run.heldFolder(reached), QFile::encodeName(names.first()).constData(), &seen,
                                         AT_SYMLINK_NOFOLLOW)
                                   != 0
                            && errno == ENOENT;
        if (!absent) {
            // The reason names the path below the root, and the part that stands in the way.
            const QString reason = why.startsWith(stopped + QStringLiteral(": ")) ? why.mid(stopped.size() + 2) : why;
            error_ = QStringLiteral("Cannot reach the folder %1/%2: %3").arg(paths::machineRoot(), below, reason);
            return {};
        }
        if (!make) {
            if (missing)
                *missing = true;
            return {};
        }
        const mode_t mode = files::SharedFolderMode();
        QString path = clean; // the deepest folder that exists, then each one made
        for (qsizetype i = 0; i < names.size(); ++i)
            path = QFileInfo(path).path();
        for (const QString& name : names) {
            path += QLatin1Char('/') + name;
            const QString step = reached.isEmpty() ? name : reached + QLatin1Char('/') + name;
            if (!note({QStringLiteral("dir"), paths::toWindows(path)}))
                return {};
            const QByteArray encoded = QFile::encodeName(name);
            // The folder made is held as it was made; one that stood there already is
            // opened by the walk's rule: the root's owner may have put a link there.
            if (files::FileHandle made = files::MakeHeldFolderAt(run.heldFolder(reached), encoded.constData(), mode)) {
                run.holdMade(step, std::move(made));
                reached = step;
                continue;
            }
            if (errno != EEXIST) {
                error_ = QStringLiteral("Cannot create the folder %1: %2").arg(path, SystemErrorText(errno));
                return {};
            }
            paths::TellRunMade(path);
            if (run.folder(step, files::MissingFolders::Refuse, &why) < 0) {
                const QString reason = why.startsWith(step + QStringLiteral(": ")) ? why.mid(step.size() + 2) : why;
                error_ = QStringLiteral("Cannot reach the folder %1: %2: %3").arg(path, name, reason);
                return {};
            }
            reached = step;
        }
        held = run.heldFolder(below);
    }
    recentFolder_ = FileHandle(::fcntl(held, F_DUPFD_CLOEXEC, 0));
    recentPath_ = recentFolder_ ? clean : QString();
    return FileHandle(::fcntl(held, F_DUPFD_CLOEXEC, 0));
}

// A folder of the desktop's, outside the machine root, that entries, icons and file
// types are exported to (or one above it): reached by its path, as the desktop itself
// reaches it. Any other folder outside the root is refused.
FileHandle InstallJournal::openExportFolder(const QString& folder, bool make, bool* missing)
{
    const DesktopExportPlace place = DesktopExportPlaceOf(folder);
    if (folder.isEmpty() || (place != DesktopExportPlace::Folder && place != DesktopExportPlace::AboveFolder)) {
        error_ = folder.isEmpty() ? QStringLiteral("A file's folder names no place of this machine")
                                  : QStringLiteral("The folder %1 lies outside the machine root %2")
                                        .arg(folder, paths::machineRoot());
        return {};
    }
    // The one reached last, while its path still names it.
    if (recentExportFolder_ && folder == recentExportPath_ && sameFolder(recentExportFolder_.get(), folder))
        return FileHandle(::fcntl(recentExportFolder_.get(), F_DUPFD_CLOEXEC, 0));
    QStringList absent;
    for (QString probe = folder; !QFileInfo::exists(probe) && QFileInfo(probe).path() != probe;
         probe = QFileInfo(probe).path())
        absent.prepend(probe);
    if (!absent.isEmpty() && !make) {
        if (missing)
            *missing = true;
        return {};
    }
    for (const QString& f : absent) {
        if (!note({QStringLiteral("dir"), paths::toWindows(f)}))
            return {};
        if (!files::MakeFoldersOnPath(f, files::SharedFolderMode())) {
            error_ = QStringLiteral("Cannot create the folder %1").arg(f);
            return {};
        }
    }
    FileHandle opened(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened)
        error_ = QStringLiteral("Cannot open the folder %1: %2").arg(folder, SystemErrorText(errno));
    recentExportFolder_ = opened ? FileHandle(::fcntl(opened.get(), F_DUPFD_CLOEXEC, 0)) : FileHandle();
    recentExportPath_ = recentExportFolder_ ? folder : QString();
    return opened;
}

// The folder to place a file in (made when missing): the one reached last is lent, not
// copied, as a package's files come many to a folder; any other is opened into `opened`.
// -1 when it cannot be reached.
int InstallJournal::folderToPlaceIn(const QString& folder, FileHandle& opened)
{
    if (recentFolder_ && folder == recentPath_)
        return recentFolder_.get();
    opened = openFolder(folder, true);
    return opened ? opened.get() : -1;
}

bool InstallJournal::makeFolder(const QString& folder)
{
    return bool(openFolder(folder, true));
}

void InstallJournal::removeEmptyFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    // A folder whose names the run listed, and that holds some, stays: a repair asks
    // after each folder of the product, and nothing need be opened to answer.
    const QString below = paths::PathBelowMachineRoot(clean);
    if (const paths::RunFolders* run = paths::RunFolders::Current(); run && !below.isEmpty())
        if (const paths::FolderNames* names = run->listedNames(below); names && !names->isEmpty())
            return;
    // Best effort: a folder that cannot be reached stays, and the run goes on.
    const QString error = error_;
    const FileHandle parent = openFolder(QFileInfo(clean).path(), false);
    error_ = error;
    if (!parent)
        return;
    const QByteArray name = QFile::encodeName(QFileInfo(clean).fileName());
    // Only a folder itself, never what a link stands for.
    const FileHandle held(::openat(parent.get(), name.constData(), kFolderFlags));
    if (!held || !isEmptyFolder(held.get()))
        return;
    forgetRecentFolder();
    if (note({QStringLiteral("rmdir"), paths::toWindows(clean)})
        && ::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) == 0)
        paths::TellRunRemoved(clean);
}

void InstallJournal::forgetRecentFolder()
{
    recentFolder_.reset();
    recentPath_.clear();
    recentExportFolder_.reset();
    recentExportPath_.clear();
}

} // namespace tarn::installer
