// Where the installer's searches (AppSearch) may look: only inside the machine root. A
// Windows path is mapped as every other path of the installer is, and a place whose
// links lead out of the root is not looked at, so a planted link cannot make a search
// read, or report, anything of the rest of this machine.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::installer {

// The native path of an existing file or folder a Windows path names inside the machine
// root; empty when it names nothing there or leads out of it.
QString SearchablePlace(const QString& windowsPath);

// The same check for a native path found while searching (an entry of a searched folder).
bool IsSearchable(const QString& nativePath);

// A folder and its subfolders down to `depth` levels (0: the folder alone), nearest
// first, names in order. Folders reached through links are not entered: a link cannot
// lead a search out of the root or round in a circle.
QStringList FoldersToDepth(const QString& nativeFolder, int depth);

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
