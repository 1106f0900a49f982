// Folder and file queries of the setup program over Windows-style paths. Each path is
// converted to this machine's form (platform/paths) only here, at the file system's
// edge. Failures are never raised: a query answers false, 0 or an empty text.
#pragma once

#include <QString>

namespace tarn::setup {

// The native form of a Windows-style path; empty when it cannot be mapped.
QString NativePath(const QString& windowsPath);
// The Windows form of a native path.
QString WindowsPath(const QString& nativePath);

bool DirectoryExistsAnsi(const QString& path);
// A folder that is itself no link (trees are emptied only from such a folder).
bool IsRealFolder(const QString& path);
// An existing entry that is no folder.
bool FileExistsAnsi(const QString& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectoriesAnsi(const QString& path);

// Bytes free to the caller and the total bytes of the volume that holds the path (as
// "Check Disk Space" asks); 0 when the path does not exist or the query fails. The
// disk-space texts ask the shell's GetDriveFreeSpace, which looks for the nearest
// existing folder instead.
qint64 GetDiskFreeBytes(const QString& path);
qint64 GetDiskTotalBytes(const QString& path);

// The 8.3 form of an existing path; this machine has no separate short names, so the
// path is its own short form. Empty when the path does not exist.
QString GetShortPath(const QString& path);
// Quotes and a final "\" removed, then every element in the case it has on disk;
// the cleaned path as it stands when an element cannot be found.
QString GetLongPathName(const QString& path);

// The Windows, System and Temp folders, each with a trailing backslash.
QString GetWindowsFolder();
QString GetSystemFolder();
QString GetTempFolder();

// Whether a folder may be emptied or deleted as a tree: false for an empty text, a
// path that does not name a drive, a drive's root, the folder that stands for the
// machine and every folder that holds it, also when links in the path lead there.
bool IsRemovableTree(const QString& folder);

} // namespace tarn::setup
