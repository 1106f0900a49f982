#include "platform/installer/search_places.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace tarn::installer {

namespace {

// However many folders a search goes through, it ends: a deep search of a large tree
// would otherwise hold the installation up for as long as the tree is large.
constexpr int kMostFoldersSearched = 20000;
// No folder lies deeper than the system's longest path allows.
constexpr int kDeepestFolder = 4096;

constexpr int kSearchFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open folder is the machine root or lies below it, seen by going up from it
// folder by folder: where the running account's own links led a walk, the folder's name
// says nothing.
bool liesInMachineRoot(int folderFd)
{
    const files::FileHandle root = paths::OpenMachineRoot();
    struct stat rootStatus {};
    if (!root || ::fstat(root.get(), &rootStatus) != 0)
        return false;
    files::FileHandle current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    for (int level = 0; current && level < kDeepestFolder; ++level) {
        struct stat here {}, above {};
        if (::fstat(current.get(), &here) != 0)
            return false;
        if (sameEntry(here, rootStatus))
            return true;
        files::FileHandle parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!parent || ::fstat(parent.get(), &above) != 0 || sameEntry(above, here))
            return false; // the system's root: the machine root was not on the way
        current = std::move(parent);
    }
    return false;
}

// The names of the open folder in the order a listing by name gives them.
QStringList sortedNames(int folderFd)
{
    QStringList names;
    for (const QByteArray& name : files::NamesIn(folderFd))
        names.append(QFile::decodeName(name));
    std::sort(names.begin(), names.end());
    return names;
}

// The folder `parts` below the open folder `start`, none of them a link.
files::FileHandle openBelow(int start, const QList<QByteArray>& parts)
{
    files::FileHandle current(::fcntl(start, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray& part : parts) {
        if (!current)
            break;
        current = files::FileHandle(::openat(current.get(), part.constData(), kSearchFolderFlags));
    }
    return current;
}

} // namespace

std::optional<SearchedPlace> ReachSearchable(const QString& nativePath)
{
    const QString clean = QDir::cleanPath(nativePath);
    if (paths::PathBelowMachineRoot(clean).isEmpty())
        return std::nullopt;
    std::optional<files::PlaceBelow> place = paths::ReachInMachineRoot(clean, files::MissingFolders::Refuse, nullptr);
    if (!place)
        return std::nullopt;
    SearchedPlace found;
    if (::fstatat(place->folder.get(), place->name.constData(), &found.status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISLNK(found.status.st_mode)) {
        // Another account's link is that account's word, not a place of the machine.
        if (found.status.st_uid != ::geteuid())
            return std::nullopt;
        place = files::FinalPlaceInFolder(place->folder.get(), place->name, nullptr);
        if (!place || ::fstatat(place->folder.get(), place->name.constData(), &found.status, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISLNK(found.status.st_mode))
            return std::nullopt;
    }
    if (!liesInMachineRoot(place->folder.get()))
        return std::nullopt;
    found.native = clean;
    found.folder = std::move(place->folder);
    found.name = place->name;
    return found;
}

std::optional<SearchedPlace> FindSearchable(const QString& windowsPath)
{
    if (windowsPath.isEmpty())
        return std::nullopt;
    const QString native = paths::toNative(windowsPath);
    return native.isEmpty() ? std::nullopt : ReachSearchable(native);
}

QString SearchablePlace(const QString& windowsPath)
{
    const std::optional<SearchedPlace> place = FindSearchable(windowsPath);
    return place ? place->native : QString();
}

files::FileHandle OpenSearchedFolder(const SearchedPlace& place)
{
    return files::FileHandle(::openat(place.folder.get(), place.name.constData(), kSearchFolderFlags));
}

void EachFolderToDepth(const SearchedPlace& folder, int depth,
                       const std::function<bool(int folderFd, const QString& native)>& visit)
{
    const files::FileHandle start = OpenSearchedFolder(folder);
    if (!start)
        return;
    // A level's folders are opened again from the start one name at a time when their
    // turn comes: a wide level held open at once would run out of handles.
    struct Folder {
        QList<QByteArray> parts;
        QString native;
    };
    QList<Folder> level{{{}, folder.native}};
    int counted = 1;
    for (int d = 0; !level.isEmpty(); ++d) {
        QList<Folder> next;
        for (const Folder& f : std::as_const(level)) {
            const files::FileHandle at = openBelow(start.get(), f.parts);
            if (!at)
                continue;
            if (visit(at.get(), f.native))
                return;
            if (d >= depth)
                continue;
            for (const QString& name : sortedNames(at.get())) {
                const QByteArray encoded = QFile::encodeName(name);
                struct stat status {};
                if (counted >= kMostFoldersSearched
                    || ::fstatat(at.get(), encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
                    || !S_ISDIR(status.st_mode))
                    continue;
                next.append({f.parts + QList<QByteArray>{encoded}, f.native + QLatin1Char('/') + name});
                ++counted;
            }
        }
        level = next;
    }
}

QStringList FoldersToDepth(const SearchedPlace& folder, int depth)
{
    QStringList found;
    EachFolderToDepth(folder, depth, [&](int, const QString& native) {
        found.append(native);
        return false;
    });
    return found;
}

QStringList MachineDrives()
{
    const files::FileHandle root = paths::OpenMachineRoot();
    if (!root)
        return {};
    QStringList drives;
    for (const QString& name : sortedNames(root.get())) {
        struct stat status {};
        if (name.size() == 7 && name.startsWith(QLatin1String("drive_"), Qt::CaseInsensitive) && name.back().isLetter()
            && name.back().toLower() != QLatin1Char('z')
            && ::fstatat(root.get(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(status.st_mode))
            drives.append(name.back().toUpper() + QStringLiteral(":\\"));
    }
    return drives;
}

QString AsFolderPath(QString windowsPath)
{
    while ((windowsPath.endsWith(QLatin1Char('\\')) || windowsPath.endsWith(QLatin1Char('/'))) && windowsPath.size() > 3)
        windowsPath.chop(1);
    if (!windowsPath.endsWith(QLatin1Char('\\')))
        windowsPath += QLatin1Char('\\');
    return windowsPath;
}

bool IsFullWindowsPath(const QString& path)
{
    return (path.size() >= 3 && path[0].isLetter() && path[1] == QLatin1Char(':')
            && (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/')))
           || path.startsWith(QLatin1String("\\\\"));
}

} // namespace tarn::installer
