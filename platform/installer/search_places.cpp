#include "platform/installer/search_places.h"

#include "platform/installer/root_boundary.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QFileInfo>

namespace tarn::installer {

namespace {

// However many folders a search goes through, it ends: a deep search of a large tree
// would otherwise hold the installation up for as long as the tree is large.
constexpr int kMostFoldersSearched = 20000;

} // namespace

bool IsSearchable(const QString& nativePath)
{
    if (PathBelowMachineRoot(nativePath).isEmpty())
        return false;
    const QString resolved = QFileInfo(nativePath).canonicalFilePath();
    const QString root = QFileInfo(paths::machineRoot()).canonicalFilePath();
    return !resolved.isEmpty() && !root.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

QString SearchablePlace(const QString& windowsPath)
{
    if (windowsPath.isEmpty())
        return {};
    const QString native = paths::toNative(windowsPath);
    return !native.isEmpty() && IsSearchable(native) ? QDir::cleanPath(native) : QString();
}

QStringList FoldersToDepth(const QString& nativeFolder, int depth)
{
    QStringList found{nativeFolder};
    QStringList level{nativeFolder};
    for (int d = 0; d < depth && !level.isEmpty() && found.size() < kMostFoldersSearched; ++d) {
        QStringList next;
        for (const QString& folder : level) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                                                     QDir::Name))
                next.append(dir.filePath(name));
        }
        if (found.size() + next.size() > kMostFoldersSearched)
            next.resize(kMostFoldersSearched - found.size());
        found += next;
        level = next;
    }
    return found;
}

QStringList MachineDrives()
{
    QStringList drives;
    for (const QString& name :
         QDir(paths::machineRoot()).entryList({QStringLiteral("drive_?")}, QDir::Dirs | QDir::NoSymLinks, QDir::Name))
        if (name.back().isLetter() && name.back().toLower() != QLatin1Char('z'))
            drives.append(name.back().toUpper() + QStringLiteral(":\\"));
    return drives;
}

QString AsFolderPath(QString windowsPath)
{
    while ((windowsPath.endsWith(QLatin1Char('\\')) || windowsPath.endsWith(QLatin1Char('/'))) && windowsPath.size() > 3)
        windowsPath.chop(1);
    if (!windowsPath.endsWith(QLatin1Char('\\')))
        windowsPath += QLatin1Char('\\');
    return windowsPath;
}

bool IsFullWindowsPath(const QString& path)
{
    return (path.size() >= 3 && path[0].isLetter() && path[1] == QLatin1Char(':')
            && (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/')))
           || path.startsWith(QLatin1String("\\\\"));
}

} // namespace tarn::installer
