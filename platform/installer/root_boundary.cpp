#include "platform/installer/root_boundary.h"

#include "platform/files/existing_below.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QFile>

#include <cerrno>

namespace tarn::installer {

QString WhyOutsideMachineRoot(const QString& windowsPath)
{
    const QString native = paths::toNative(windowsPath);
    if (native.isEmpty())
        return QStringLiteral("%1 names no place of this machine").arg(windowsPath);
    if (PathBelowMachineRoot(native).isEmpty())
        return QStringLiteral("%1 lies outside the machine root %2").arg(windowsPath, paths::machineRoot());
    if (const QString why = WhyUnreachableInMachineRoot(native); !why.isEmpty())
        return QStringLiteral("%1 cannot be reached: %2").arg(windowsPath, why);
    return {};
}

QString WhyUnreachableInMachineRoot(const QString& native)
{
    const QString below = PathBelowMachineRoot(native);
    QString unopened;
    const files::FileHandle root = paths::OpenMachineRoot(&unopened);
    if (below.isEmpty() || !root)
        return below.isEmpty() ? QStringLiteral("%1 is not below the machine root").arg(native) : unopened;
    const qsizetype cut = below.lastIndexOf(QLatin1Char('/'));
    const QString base = paths::machineRoot() + QLatin1Char('/');
    // A folder the run holds stands whole, reached by the same rule: only the last name
    // is left to judge. Any other is walked to for the part that exists, or the reason.
    if (paths::RunFolders* run = paths::RunFolders::Current())
        if (const int held = run->folder(cut < 0 ? QString() : below.left(cut), files::MissingFolders::Refuse, nullptr);
            held >= 0) {
            const QString foreign = files::WhyNameIsForeignLink(held, QFile::encodeName(below.mid(cut + 1)));
            return foreign.isEmpty() ? QString() : QStringLiteral("%1%2: %3").arg(base, below, foreign);
        }
    QString why;
    const std::optional<files::ExistingPart> reached =
        files::ReachExistingPart(root.get(), cut < 0 ? QString() : below.left(cut), &why);
    if (!reached)
        return base + why;
    if (!reached->missing.isEmpty())
        return {};
    const QString foreign = files::WhyNameIsForeignLink(reached->folder.get(), QFile::encodeName(below.mid(cut + 1)));
    return foreign.isEmpty() ? QString() : QStringLiteral("%1%2: %3").arg(base, below, foreign);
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
    if (const QString why = WhyOutsideMachineRoot(folderWindows); !why.isEmpty() || name.isEmpty())
        return why;
    // A name the row writes or removes as it stands (not a pattern) is held to the same
    // rule as its folder: another account's link there is refused before anything is done.
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')))
        return {};
    QString file = folderWindows;
    if (!file.endsWith(QLatin1Char('\\')))
        file += QLatin1Char('\\');
    return WhyOutsideMachineRoot(file + name);
}

QString RowRefusal(const QString& table, const QString& row, const QString& why)
{
    return QStringLiteral("The installer package's %1 row %2 is refused: %3.").arg(table, row, why);
}

} // namespace tarn::installer
