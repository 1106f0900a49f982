#include "platform/installer/root_boundary.h"

#include "platform/paths/paths.h"

namespace tarn::installer {

QString WhyOutsideMachineRoot(const QString& windowsPath)
{
    const QString native = paths::toNative(windowsPath);
    if (native.isEmpty())
        return QStringLiteral("%1 names no place of this machine").arg(windowsPath);
    if (PathBelowMachineRoot(native).isEmpty())
        return QStringLiteral("%1 lies outside the machine root %2").arg(windowsPath, paths::machineRoot());
    return {};
}

} // namespace tarn::installer
