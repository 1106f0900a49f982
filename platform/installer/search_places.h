// Where the installer's searches (AppSearch) may look: only inside the machine root. A
// Windows path is mapped as every other path of the installer is, and each place is
// reached from the root's handle, one name at a time: a link of another account on the
// way or at the place counts as nothing there, and a place that the running account's
// own links lead out of the root is not looked at, so a planted link cannot make a
// search read, or report, anything of the rest of this machine.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace tarn::installer {

// A place a search reached: the folder holding it, held open, its name there and what
// stands there (not followed: the running account's own links are already followed to
// their end).
struct SearchedPlace {
    QString native; // as the search names it
    files::FileHandle folder;
    QByteArray name;
    struct stat status {};

    bool isFolder() const { return S_ISDIR(status.st_mode); }
    bool isFile() const { return S_ISREG(status.st_mode); }
};

// What stands at a native path found while searching, reached as said above; nullopt
// when nothing does there or the search may not look.
std::optional<SearchedPlace> ReachSearchable(const QString& nativePath);

// The same for a Windows path (its native path cleaned).
std::optional<SearchedPlace> FindSearchable(const QString& windowsPath);

// The native path of an existing file or folder a Windows path names inside the machine
// root; empty when it names nothing there or may not be looked at.
QString SearchablePlace(const QString& windowsPath);

// The folder a search reached, opened; invalid when it is no folder any more.
files::FileHandle OpenSearchedFolder(const SearchedPlace& place);

// A folder and its subfolders down to `depth` levels (0: the folder alone), nearest
// first, names in order, each with its native path. Links are not entered: a link
// cannot lead a search out of the root or round in a circle. `visit` sees each folder
// opened; it answers true to end the walk.
void EachFolderToDepth(const SearchedPlace& folder, int depth,
                       const std::function<bool(int folderFd, const QString& native)>& visit);

// The native paths of those folders.
QStringList FoldersToDepth(const SearchedPlace& folder, int depth);

// The drives of the machine root ("C:\", ...): a path without drive or parent folder is
// looked for on each, as Windows looks on every fixed drive. Drive Z: is this machine's
// own root, outside the machine root, and not among them.
QStringList MachineDrives();

// A Windows folder path ending in one backslash, as the installer hands folders to
// properties.
QString AsFolderPath(QString windowsPath);

// Whether a Windows path names its drive ("C:\x", "\\server\x") rather than a place
// below another folder.
bool IsFullWindowsPath(const QString& path);

} // namespace tarn::installer
