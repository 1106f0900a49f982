#include "setup/fileutil/file_system.h"

#include "platform/files/below_folder.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"

#include "platform/paths/paths.h"
#include "setup/fileutil/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tarn::setup {

namespace {

std::optional<struct statvfs> volumeOf(const QString& path)
{
    const QString native = NativePath(path);
    if (native.isEmpty())
        return std::nullopt;
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(native).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

QString cleanNative(const QString& native)
{
    return QDir::cleanPath(native);
}

// Neither the Linux root, a drive's root, the machine root nor a folder that holds it.
bool isOrdinaryFolder(const QString& target)
{
    if (target == QLatin1String("/"))
        return false;
    for (QChar drive = u'A'; drive <= u'Z'; drive = QChar(drive.unicode() + 1))
        if (target == cleanNative(tarn::paths::driveRoot(drive)))
            return false;
    const QString root = cleanNative(tarn::paths::machineRoot());
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    for (const QString& r : {root, realRoot})
        if (!r.isEmpty() && (r == target || r.startsWith(target + u'/')))
            return false;
    return true;
}

} // namespace

QString NativePath(const QString& windowsPath)
{
    return tarn::paths::toNative(windowsPath);
}

QString WindowsPath(const QString& nativePath)
{
    return tarn::paths::toWindows(nativePath);
}

bool DirectoryExistsAnsi(const QString& path)
{
    const QString native = NativePath(path);
    return !native.isEmpty() && tarn::paths::IsFolderAt(native);
}

bool IsRealFolder(const QString& path)
{
    const QString native = NativePath(RemoveTrailingBackslash(path));
    const std::optional<struct stat> entry = native.isEmpty() ? std::nullopt : tarn::paths::EntryAt(native);
    return entry && S_ISDIR(entry->st_mode);
}

bool FileExistsAnsi(const QString& path)
{
    const QString native = NativePath(path);
    if (native.isEmpty())
        return false;
    const std::optional<struct stat> entry = tarn::paths::EntryAt(native);
    if (!entry || S_ISDIR(entry->st_mode))
        return false;
    // A link stands for what it leads to, followed by the rule of reading.
    return !S_ISLNK(entry->st_mode) || tarn::paths::IsFileAt(native);
}

bool ForceDirectoriesAnsi(const QString& path)
{
    const QString native = NativePath(path);
    // Made from the machine root's handle below it: another account's link on the way
    // is not followed.
    return !native.isEmpty() && tarn::paths::OpenFolderAt(native, tarn::files::MissingFolders::Make, nullptr);
}

qint64 GetDiskFreeBytes(const QString& path)
{
    const auto st = volumeOf(path);
    return st ? static_cast<qint64>(st->f_bavail) * static_cast<qint64>(st->f_frsize) : 0;
}

qint64 GetDiskTotalBytes(const QString& path)
{
    const auto st = volumeOf(path);
    return st ? static_cast<qint64>(st->f_blocks) * static_cast<qint64>(st->f_frsize) : 0;
}

QString GetShortPath(const QString& path)
{
    const QString native = NativePath(path);
    if (native.isEmpty() || !tarn::paths::EntryAt(native))
        return {};
    return path;
}

QString GetLongPathName(const QString& path)
{
    const QString cleaned = StripQuotesAndTrailingBackslash(path);
    const QString folder = RemoveTrailingBackslash(ExtractFilePath(cleaned));
    if (folder == cleaned || ExtractFilePath(cleaned) == cleaned)
        return cleaned;
    const QString name = ExtractFileName(cleaned);
    const QString native = NativePath(cleaned);
    if (name.isEmpty() || native.isEmpty())
        return cleaned;
    if (!tarn::paths::EntryAt(native))
        return cleaned;
    // The conversion found the element without regard to case; its name on disk is
    // the long name.
    return AddTrailingBackslash(GetLongPathName(folder)) + QFileInfo(native).fileName();
}

QString GetWindowsFolder()
{
    return AddTrailingBackslash(tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::Windows));
}

QString GetSystemFolder()
{
    return AddTrailingBackslash(tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::System));
}

QString GetTempFolder()
{
    return AddTrailingBackslash(tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::Temp));
}

bool IsRemovableTree(const QString& folder)
{
    const QString trimmed = RemoveTrailingBackslash(folder.trimmed());
    // Only "X:\something": a path without a drive would be taken from the current
    // folder, and an expansion that came out empty leaves just "\" or nothing.
    if (trimmed.size() < 4 || trimmed.at(1) != u':' || trimmed.at(2) != u'\\' || !trimmed.at(0).isLetter())
        return false;
    const QString native = NativePath(trimmed);
    if (native.isEmpty())
        return false;
    // The folder as written and, when links lead elsewhere, the folder it really is: the
    // one reached from the machine root's handle, as its removal reaches it.
    const tarn::files::FileHandle reached =
        tarn::paths::OpenFolderAt(native, tarn::files::MissingFolders::Refuse, nullptr);
    const QString canonical =
        reached ? QFile::symLinkTarget(tarn::files::HeldName(reached.get())) : QString();
    return isOrdinaryFolder(cleanNative(native)) && (canonical.isEmpty() || isOrdinaryFolder(canonical));
}

} // namespace tarn::setup
