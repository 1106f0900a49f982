// Files and folders named by native paths, for code that may be handed a path below the
// machine root or anywhere else (a log the user named, a setup program outside the
// root). A path below the root is reached from the root's held handle, one name at a
// time (ReachInMachineRoot): another account's link on the way or at the last name is
// refused, never followed. Any other path is reached from its folder, opened by path,
// by the same handle routines. What stands at a name is looked at without following it.
#pragma once

#include "platform/files/below_folder.h"
#include "platform/files/whole_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

namespace tarn::paths {

// The folder holding the path's last name and that name; with MissingFolders::Make the
// folders on the way are made (`made` receives each, outermost first). Refused with
// `why` naming the path and the reason.
std::optional<files::PlaceBelow> PlaceOf(const QString& native, files::MissingFolders missing, QString* why,
                                         QStringList* made = nullptr);

// The folder itself, opened (made when missing, with those above it, by MissingFolders::Make).
// A link at its last name is followed only when the running account owns it.
files::FileHandle OpenFolderAt(const QString& native, files::MissingFolders missing, QString* why,
                               QStringList* made = nullptr);

// What stands at the path, the last name not followed; nullopt when nothing does or the
// path cannot be reached.
std::optional<struct stat> EntryAt(const QString& native);

// Written whole or not at all through its folder's handle (whole_file_in_folder.h); the
// folders on the way are made when missing with MissingFolders::Make. `why`: a refusal
// on the way names the path; a failure of the file itself gives the reason alone, as
// files::WriteWholeFile() does.
bool WriteWholeFileAt(const QString& native, const QByteArray& bytes, QString* why,
                      files::FileAccess access = files::FileAccess::Usual,
                      files::MissingFolders missing = files::MissingFolders::Refuse);

// Read whole through its folder's handle, never blocking on a pipe: only a regular file
// of at most `sizeLimit` bytes. `missing` tells that nothing stands at the name. `why`
// as for WriteWholeFileAt().
std::optional<QByteArray> ReadWholeFileAt(const QString& native, qint64 sizeLimit, QString* why,
                                          bool* missing = nullptr);

// A `why` from the routines here without the path it names first, for a message that
// names the file already: what is left names the part that was refused and the reason.
QString ReasonAfterPath(const QString& native, const QString& why);

// Opens a regular file for reading without blocking (a pipe at the name neither hangs
// the reader nor counts as a file); invalid with `why` set otherwise. `missing` tells
// that nothing stands at the name (or a folder on the way is missing), as opposed to
// something there that was refused.
files::FileHandle OpenRegularFileAt(const QString& native, QString* why, bool* missing = nullptr);

// Opens a program or library that is about to be started or loaded, as
// OpenRegularFileAt() does. When the running account is root, only one that no other
// account could have changed, nor anything its start will load (WhyRootMayNotStart(),
// root_start_check.h, which `why` then gives; `environment` as there): its folder outside
// the machine root is reached by the walk from "/" that the root gets (trusted_folder.h),
// below it from the root's handle; a link on the way or at its name is followed only when
// root owns it, and the file and the folders above where it lies are checked on the
// handle, so that what is started or loaded through the handle (files::HeldName()) is
// what was checked. Defined with that check.
files::FileHandle OpenFileToRun(const QString& native, QString* why, const QStringList& environment = {});

// Where a file root is about to start or load lies, and a folder its loader searches:
// below the machine root reached from the root's handle, outside it by the walk from "/"
// that the root itself gets (trusted_folder.h), so that another account's link or folder
// on the way is refused rather than followed. Opened by path, the folder would be
// wherever that account's link leads at that moment, and the check on the handle would
// judge a place the account chose.
std::optional<files::PlaceBelow> PlaceToRun(const QString& native, QString* why);
files::FileHandle OpenFolderToRunFrom(const QString& native, QString* why);

// Whether a regular file stands at the path, as OpenRegularFileAt() would open it; a
// folder, as OpenFolderAt() would open it. For the checks before a step: what the step
// then opens is reached again the same way.
bool IsFileAt(const QString& native);
bool IsFolderAt(const QString& native);

// Removes the file or link at the path (a link is removed, never followed), or the empty
// folder with RemoveEmptyFolderAt; nothing there is no fault. Another account's link
// below the root is that account's: refused.
bool RemoveFileAt(const QString& native, QString* why);
bool RemoveEmptyFolderAt(const QString& native, QString* why);

// Removes the folder and everything in it, walking from its handle: a link inside is
// removed, never followed. False with `why` naming what stays.
bool RemoveTreeAt(const QString& native, QString* why);

// Removes what the folder holds, leaving the folder: its files and links (never
// followed), and with `recurse` its folders and all in them too.
bool EmptyFolderAt(const QString& native, bool recurse, QString* why);

// Gives the entry `from` the name `to` in the same folder; refused when `to` is taken.
bool RenameInFolderAt(const QString& from, const QByteArray& to, QString* why);

// Copies the regular file `source` to `target` (replaced whole, the folders on the way
// made): the copy is made under a fresh name beside the target and takes its name when
// complete. It keeps the source's mode, or is readable by its owner alone with
// FileAccess::OwnerOnly.
bool CopyFileAt(const QString& source, const QString& target, QString* why,
                files::FileAccess access = files::FileAccess::Usual);

} // namespace tarn::paths
