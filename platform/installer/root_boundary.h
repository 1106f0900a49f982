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

} // namespace tarn::installer
