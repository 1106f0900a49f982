// The machine root is the one place an installation may change: every folder, file and
// journal path is held to it here.
#pragma once

#include "platform/paths/machine_root_access.h"

#include <QString>

namespace tarn::installer {

using paths::PathBelowMachineRoot;

// Why a Windows path cannot receive anything of an installation: it names nothing of
// this machine, or lies outside the machine root. Empty when it lies inside.
QString WhyOutsideMachineRoot(const QString& windowsPath);

} // namespace tarn::installer
