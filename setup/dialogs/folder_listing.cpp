/*
 * Lists one native folder for the dialogs' folder views. FolderEntries opens the folder as
 * paths::OpenFolderAt opens it, and entriesOf reads each name through that handle. shownKind
 * decides what each name shows as, and isListed keeps only the kinds the caller asked for. The
 * list is then sorted, so views and later relistings get the same order every time.
 */
#include "setup/dialogs/folder_listing.h"

#include "platform/files/below_folder.h"
#include "platform/files/existing_below.h"
#include "platform/paths/native_files.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::setup::dialogs {

namespace {

enum class EntryKind { Folder, File };

// What the entry `name` of the open folder shows as; nullopt when it is not shown.
std::optional<EntryKind> shownKind(int folderFd, const QByteArray& name)
{
    // The entry itself is examined, not what it points to. A name that vanished after NamesIn read
    // it fails here and is left out.
    struct stat entry {};
    if (::fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISDIR(entry.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(entry.st_mode))
        return EntryKind::File;
    // When a link fails to open as a folder, FinalPlaceInFolder gives the folder and name it
    // finally leads to. It counts as a file only when a regular file stands there.
    if (!S_ISLNK(entry.st_mode))
        return std::nullopt;
    // A link: followed only as the handle routines follow it, which refuse another
    // account's link; what it leads to is looked at, never opened as a file.
    if (tarn::files::OpenFolderBelow(folderFd, QFile::decodeName(name), tarn::files::MissingFolders::Refuse, nullptr))
        return EntryKind::Folder;
    const std::optional<tarn::files::PlaceBelow> final = tarn::files::FinalPlaceInFolder(folderFd, name, nullptr);
    struct stat target {};
    if (final && ::fstatat(final->folder.get(), final->name.constData(), &target, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(target.st_mode))
        return EntryKind::File;
    return std::nullopt;
}

bool isListed(EntryKind kind, ListedEntries listed)
{
    switch (listed) {
    case ListedEntries::Folders:
        return kind == EntryKind::Folder;
    case ListedEntries::Files:
        return kind == EntryKind::File;
    case ListedEntries::FoldersAndFiles:
        return true;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

QList<FolderEntry> entriesOf(int folderFd, ListedEntries listed)
{
    QList<FolderEntry> entries;
    for (const QByteArray& name : tarn::files::NamesIn(folderFd)) {
        const std::optional<EntryKind> kind = shownKind(folderFd, name);
        if (kind && isListed(*kind, listed))
            entries.append({QFile::decodeName(name), *kind == EntryKind::Folder});
    }
    // Folders come before files, then names are compared ignoring case, and a case-sensitive
    // compare breaks ties. Example: Docs, data, Data (folders) and readme (file) sort as Data,
    // data, Docs, readme.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

} // namespace

QList<FolderEntry> FolderEntries(const QString& nativeFolder, ListedEntries listed)
{
    // A folder that cannot be opened yields the same empty list as an empty folder.
    const tarn::files::FileHandle folder =
        tarn::paths::OpenFolderAt(nativeFolder, tarn::files::MissingFolders::Refuse, nullptr);
    return folder ? entriesOf(folder.get(), listed) : QList<FolderEntry>();
}

} // namespace tarn::setup::dialogs
