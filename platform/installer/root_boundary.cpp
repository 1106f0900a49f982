#include "platform/installer/root_boundary.h"

#include "platform/paths/paths.h"

#include <QStringList>

namespace tarn::installer {

QString PathBelowMachineRoot(const QString& native)
{
    const QString root = paths::machineRoot() + QLatin1Char('/');
    if (!native.startsWith(root))
        return {};
    QString below = native.mid(root.size());
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    if (below.isEmpty())
        return {};
    for (const QString& part : below.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    return below;
}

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
