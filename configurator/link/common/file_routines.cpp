#include "configurator/link/common/file_routines.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::link {

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty())
        return false;
    // The folder is read through its handle (below the machine root reached from the
    // root's): a name matches as a file name pattern does, without regard to case.
    const files::FileHandle folder =
        paths::OpenFolderAt(info.absolutePath(), files::MissingFolders::Refuse, nullptr);
    if (!folder)
        return false;
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(name),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& entry : files::NamesIn(folder.get())) {
        const QString match = QFile::decodeName(entry);
        struct stat status {};
        if (match.startsWith(u'.') || !pattern.match(match).hasMatch()
            || ::fstatat(folder.get(), entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A regular file, or the running account's own link to one.
        if (S_ISREG(status.st_mode)
            || (S_ISLNK(status.st_mode) && status.st_uid == ::geteuid()
                && ::fstatat(folder.get(), entry.constData(), &status, 0) == 0 && S_ISREG(status.st_mode)))
            return true;
    }
    return false;
}

bool CreateFolderPath(const QString& path)
{
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (cleaned.isEmpty())
        return false;
    // Made one folder at a time from the handle of the one above (below the machine
    // root from the root's): a part that is no folder, or another account's link, ends it.
    return static_cast<bool>(paths::OpenFolderAt(cleaned, files::MissingFolders::Make, nullptr));
}

} // namespace tarn::link
