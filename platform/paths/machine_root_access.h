// The one way to anything below the machine root. The root and the folders above it
// belong to root or the running account (OpenTrustedFolder), but a script may open a
// folder inside it to other accounts, who may turn any name there into a link at any
// moment: every file and folder made, replaced, edited or deleted below the root is
// reached from the root's handle, one name at a time, never following another account's
// link (files::ReachBelow).
#pragma once

#include "platform/files/below_folder.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::paths {

// The path of a native path below the machine root, relative to it ("drive_c/x/y");
// empty when it is not below the root (the root itself, another folder, a path with
// "." or ".." parts, an empty path).
QString PathBelowMachineRoot(const QString& native);

// The machine root, opened once per process and held: each call answers a copy of the
// same handle, so a root exchanged for another folder or a link after the first call
// changes nothing for this run. The root is reached by the trusted walk from "/"
// (trusted_folder.h): a root, or a folder or link above it, that another account than
// root and the running one could change is refused, saying what to do instead.
// An invalid handle, with `why` naming the root and the reason, when it cannot be
// opened; every later call answers the same. (A held root that was removed, as tests
// do between runs, is opened anew at its name.)
files::FileHandle OpenMachineRoot(QString* why = nullptr);

// The folder holding the native path's last name and that name, reached from the
// machine root's handle; refused, with `why` naming the path and the reason, when the
// path is not below the root or cannot be reached (see files::ReachBelow). `made`
// receives the native paths of the folders made on the way, outermost first.
std::optional<files::PlaceBelow> ReachInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                                    QStringList* made = nullptr);

// The native folder itself, reached the same way.
files::FileHandle OpenFolderInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                          QStringList* made = nullptr);

// Whether a held folder still stands somewhere: one removed meanwhile (a root removed
// and made anew at its name, a folder a roll-back removed) is opened anew at its name.
bool FolderStillStands(int folder);

} // namespace tarn::paths
