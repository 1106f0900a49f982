#include "platform/installer/root_boundary.h"

#include "platform/files/existing_below.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QFile>

#include <cerrno>
#include <optional>

namespace tarn::installer {

namespace {

// Whether a folder on the way to `folder` is missing from the list of the one above it,
// as the run keeps them: then nothing below it can be a link. A folder whose list cannot
// be had is left to the walk, which says why.
bool missingOnTheWay(paths::RunFolders& run, const QString& folder)
{
    QString at;
    for (const QString& name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const paths::FolderNames* names = run.heldNames(at);
        if (!names)
            return false;
        if (names->matching(name) != name)
            return true;
        at += (at.isEmpty() ? QString() : QStringLiteral("/")) + name;
    }
    return false;
}

// WhyUnreachableInMachineRoot() for the path below the root (relative, not empty).
QString whyUnreachableBelow(const QString& below)
{
    const qsizetype cut = below.lastIndexOf(QLatin1Char('/'));
    const QString folder = cut < 0 ? QString() : below.left(cut);
    const auto whyLastName = [&](int folderFd) {
        const QString foreign = files::WhyNameIsForeignLink(folderFd, QFile::encodeName(below.mid(cut + 1)));
        return foreign.isEmpty() ? QString()
                                 : QStringLiteral("%1/%2: %3").arg(paths::machineRoot(), below, foreign);
    };
    // A folder the run holds stands whole, reached by the same rule: only the last name
    // is left to judge. One its lists show missing on the way is not opened to learn so.
    if (paths::RunFolders* run = paths::RunFolders::Current()) {
        if (!run->holds(folder) && missingOnTheWay(*run, folder))
            return {};
        if (const int held = run->folder(folder, files::MissingFolders::Refuse, nullptr); held >= 0)
            return whyLastName(held);
    }
    // Any other is walked to for the part that exists, or the reason.
    QString unopened;
    const files::FileHandle root = paths::OpenMachineRoot(&unopened);
    if (!root)
        return unopened;
    QString why;
    const std::optional<files::ExistingPart> reached = files::ReachExistingPart(root.get(), folder, &why);
    if (!reached)
        return paths::machineRoot() + QLatin1Char('/') + why;
    if (!reached->missing.isEmpty())
        return {};
    return whyLastName(reached->folder.get());
}

} // namespace

QString WhyOutsideMachineRoot(const QString& windowsPath)
{
    const QString native = paths::toNative(windowsPath);
    if (native.isEmpty())
        return QStringLiteral("%1 names no place of this machine").arg(windowsPath);
    const QString below = PathBelowMachineRoot(native);
    if (below.isEmpty())
        return QStringLiteral("%1 lies outside the machine root %2").arg(windowsPath, paths::machineRoot());
    if (const QString why = whyUnreachableBelow(below); !why.isEmpty())
        return QStringLiteral("%1 cannot be reached: %2").arg(windowsPath, why);
    return {};
}

QString WhyUnreachableInMachineRoot(const QString& native)
{
    const QString below = PathBelowMachineRoot(native);
    return below.isEmpty() ? QStringLiteral("%1 is not below the machine root").arg(native) : whyUnreachableBelow(below);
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
