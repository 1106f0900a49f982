// File moves and copies of the media workers, on native paths: below the machine root
// each is reached from the root's handle, never by path (paths/native_files.h). Every
// file lands whole or not at all: a copy is written beside its target under a temporary
// name and renamed into place, so a cancel or a failure never leaves a half-written file
// behind. Links are never followed, and a pipe is never read.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::setup {

// Copies a regular file; with overwrite false an existing target is kept (false).
bool CopyFileWhole(const QString& source, const QString& target, bool overwrite);
// Renames, or copies and removes the source when the two lie on different file systems.
// An existing target is replaced.
bool MoveFileWhole(const QString& source, const QString& target);

// Every regular file below the folder (no links), sub-folders first, each as a path
// relative to the folder with "/" separators.
QStringList FilesBelow(const QString& folder);

// Copies or moves every file of the source tree into the target folder, keeping the
// relative folders. The first failure ends it with false, and failure (when given) names
// the file and the system's reason. After a move the source tree is removed.
bool CopyFolderTree(const QString& source, const QString& target, bool move, QString* failure = nullptr);

// Copies the source over the target when the two files differ in size (a missing
// target differs) and the target's folder can be made.
void CopyFileIfSizeDiffers(const QString& source, const QString& target);
// The same for the open regular file `sourceFd`, copied from its start.
void CopyOpenFileIfSizeDiffers(int sourceFd, const QString& target);

// A new folder (mode 0700) inside parent, named prefix + six random characters; empty
// when it cannot be made, with `why` (when given) naming the folder and the reason.
QString MakePrivateFolder(const QString& parent, const QString& prefix, QString* why = nullptr);
// Removes a folder tree, never following links inside it.
void RemoveTree(const QString& folder);

// The path of a file below a folder whose relative path is given in Windows form
// ("a\b.txt"), each existing component matched without regard to case; empty when the
// relative path leaves the folder ("..", a drive, an absolute path).
QString ResolveInside(const QString& folder, const QString& windowsRelative);

} // namespace tarn::setup
