#include "platform/paths/machine_root_access.h"

#include "platform/paths/paths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>

namespace tarn::paths {

namespace {

// The root's handle and the path below it, or why there is none.
std::optional<std::pair<files::FileHandle, QString>> rootAndBelow(const QString& native, QString* why)
{
    const QString below = PathBelowMachineRoot(native);
    if (below.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1 is not below the machine root %2").arg(native, machineRoot());
        return std::nullopt;
    }
    files::FileHandle root = OpenMachineRoot();
    if (!root) {
        if (why)
            *why = QStringLiteral("the machine root %1 cannot be opened: %2").arg(machineRoot(), files::SystemErrorText(errno));
        return std::nullopt;
    }
    return std::make_pair(std::move(root), below);
}

// The reason of a refused walk, with the native path in place of the relative one.
QString nativeReason(const QString& native, const QString& below, const QString& why)
{
    return why.startsWith(below + QLatin1Char(':')) ? native + why.mid(below.size()) : why;
}

void nativePaths(QStringList* made)
{
    if (!made)
        return;
    const QString root = machineRoot() + QLatin1Char('/');
    for (QString& path : *made)
        path.prepend(root);
}

} // namespace

QString PathBelowMachineRoot(const QString& native)
{
    const QString root = machineRoot() + QLatin1Char('/');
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

files::FileHandle OpenMachineRoot()
{
    return files::FileHandle(::open(QFile::encodeName(machineRoot()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<files::PlaceBelow> ReachInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                                    QStringList* made)
{
    auto start = rootAndBelow(native, why);
    if (!start)
        return std::nullopt;
    QStringList madeBelow;
    std::optional<files::PlaceBelow> place = files::ReachBelow(start->first.get(), start->second, missing, why, &madeBelow);
    if (!place && why)
        *why = nativeReason(native, start->second, *why);
    nativePaths(&madeBelow);
    if (made)
        made->append(madeBelow);
    return place;
}

files::FileHandle OpenFolderInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                          QStringList* made)
{
    auto start = rootAndBelow(native, why);
    if (!start)
        return {};
    QStringList madeBelow;
    files::FileHandle folder = files::OpenFolderBelow(start->first.get(), start->second, missing, why, &madeBelow);
    if (!folder && why)
        *why = nativeReason(native, start->second, *why);
    nativePaths(&madeBelow);
    if (made)
        made->append(madeBelow);
    return folder;
}

} // namespace tarn::paths
