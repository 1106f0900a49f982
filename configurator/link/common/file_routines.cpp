#include "configurator/link/common/file_routines.h"

#include <QDir>
#include <QFileInfo>

namespace tarn::link {

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return false;
    const QDir folder = info.dir();
    // QDir::Files without QDir::Hidden leaves out folders and dot files.
    const QStringList matches = folder.entryList({name}, QDir::Files, QDir::NoSort);
    for (const QString& match : matches) {
        if (!match.startsWith(u'.') && QFileInfo(folder.filePath(match)).isFile())
            return true;
    }
    return false;
}

bool CreateFolderPath(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (cleaned.isEmpty())
        return false;
    const QStringList parts = cleaned.split(u'/');
    QString current = cleaned.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        current = current.isEmpty() || current.endsWith(u'/') ? current + part : current + u'/' + part;
        const QFileInfo info(current);
        if (info.isDir())
            continue;
        if (info.exists() || !QDir().mkdir(current))
            return false;
    }
    return true;
}

} // namespace tarn::link
