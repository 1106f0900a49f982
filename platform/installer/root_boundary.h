// The machine root is the one place an installation may change: every folder, file and
// journal path is held to it here.
#pragma once

#include "platform/paths/machine_root_access.h"

#include <QString>

namespace tarn::installer {

using paths::PathBelowMachineRoot;

// Why a Windows path cannot receive anything of an installation: it names nothing of
// this machine, lies outside the machine root, or is reached through a link of another
// account (WhyUnreachableInMachineRoot()). Empty when it lies inside.
QString WhyOutsideMachineRoot(const QString& windowsPath);

// Why the native path below the machine root cannot be reached by the rule every change
// there follows (files::ReachBelow): a folder on the way, or the path's last name, is a
// link of another account, or a part is no folder. The path and the part are named.
// Empty when it can, also when a part of it does not exist yet.
QString WhyUnreachableInMachineRoot(const QString& native);

// Whether a name from a package's row names one entry of a folder: not empty, not "."
// or "..", without a folder separator, a drive or stream colon or a NUL. Wildcards
// ("*", "?") are allowed, for the rows that match names.
bool IsPlainFileName(const QString& name);

// Why a row cannot act on `name` in the folder a property gives (a Windows path): the
// folder, or the named file itself, lies outside the machine root or is reached through
// another account's link, or the name is no plain file name (an empty name stands for
// the folder itself). Empty when both are fine.
QString WhyRowPathRefused(const QString& folderWindows, const QString& name);

// The refusal of a package's row that reaches out of the machine root, naming the
// table and the row.
QString RowRefusal(const QString& table, const QString& row, const QString& why);

} // namespace tarn::installer
