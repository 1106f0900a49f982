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

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':'))
           && !name.contains(QChar(0));
}

QString WhyRowPathRefused(const QString& folderWindows, const QString& name)
{
    if (!name.isEmpty() && !IsPlainFileName(name))
        return QStringLiteral("its name %1 is not a plain file name").arg(name);
    return WhyOutsideMachineRoot(folderWindows);
}

QString RowRefusal(const QString& table, const QString& row, const QString& why)
{
    return QStringLiteral("The installer package's %1 row %2 is refused: %3.").arg(table, row, why);
}

} // namespace tarn::installer
