// The machine root is the one place an installation may change: every folder, file and
// journal path is held to it here.
#pragma once

#include <QString>

namespace tarn::installer {

// The path of a native path below the machine root, relative to it ("drive_c/x/y");
// empty when it is not below the root (the root itself, another folder, a path with
// "." or ".." parts, an empty path).
QString PathBelowMachineRoot(const QString& native);

// Why a Windows path cannot receive anything of an installation: it names nothing of
// this machine, or lies outside the machine root. Empty when it lies inside.
QString WhyOutsideMachineRoot(const QString& windowsPath);

} // namespace tarn::installer
