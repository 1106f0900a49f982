#include "platform/paths/paths.h"

#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/windows_path_parser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::paths {

namespace {

// Windows finds "PIDList.dat" as "pidlist.dat": an existing entry is taken with the case
// it has on disk. An exact match wins; among entries that differ only in case the first
// by name is taken, so the answer does not depend on the order the disk lists them in.
QString entryMatching(const QString& folder, const QString& name)
{
    const QString exact = folder + u'/' + name;
    if (QFileInfo(exact).exists() || QFileInfo(exact).isSymLink())
        return name;
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Unsorted);
    std::sort(entries.begin(), entries.end()); // by code unit, not by locale
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QString joinByPath(QString native, const QStringList& components)
{
    bool onDisk = QFileInfo(native).isDir();
    for (const QString& component : components) {
        QString name = component;
        if (onDisk) {
            const QString found = entryMatching(native, component);
            if (found.isEmpty())
                onDisk = false; // nothing below a new component exists either
            else
                name = found;
        }
        if (!native.endsWith(u'/'))
            native += u'/';
        native += name;
        if (onDisk)
            onDisk = QFileInfo(native).isDir();
    }
    return native;
}

// The same inside the open folder, by the rule of entryMatching().
QString entryMatchingIn(int folder, const QString& name)
{
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    QStringList entries;
    if (DIR* dir = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(dir)) {
            const QString entryName = QFile::decodeName(entry->d_name);
            if (entryName != QLatin1String(".") && entryName != QLatin1String(".."))
                entries << entryName;
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end());
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Below the machine root the folders are looked into from the root's handle: a link that
// another account put on the way is not followed, and the names below it keep the case
// given.
QString joinResolved(QString native, const QStringList& components)
{
    if (native != machineRoot() && PathBelowMachineRoot(native).isEmpty())
        return joinByPath(native, components);
    files::FileHandle folder = OpenFolderAt(native, files::MissingFolders::Refuse, nullptr);
    for (const QString& component : components) {
        QString name = component;
        if (folder) {
            const QString found = entryMatchingIn(folder.get(), component);
            if (found.isEmpty()) {
                folder.reset(); // nothing below a new component exists either
            } else {
                name = found;
                folder = files::OpenFolderBelow(folder.get(), name, files::MissingFolders::Refuse, nullptr);
            }
        }
        if (!native.endsWith(u'/'))
            native += u'/';
        native += name;
    }
    return native;
}

// The current folder as a Windows path, split: relative input starts from it.
ParsedWindowsPath currentFolder()
{
    return parseWindowsPath(toWindows(QDir::currentPath()));
}

} // namespace

QString toNative(const QString& windowsPath)
{
    ParsedWindowsPath parsed = parseWindowsPath(windowsPath);
    using Kind = ParsedWindowsPath::Kind;
    if (parsed.kind == Kind::Unsupported)
        return {};

    if (parsed.kind != Kind::DriveAbsolute) {
        const ParsedWindowsPath base = currentFolder();
        if (base.kind != Kind::DriveAbsolute)
            return {};
        if (parsed.kind == Kind::Relative
            || (parsed.kind == Kind::DriveRelative && parsed.drive == base.drive)) {
            parsed.components = base.components + parsed.components;
        }
        if (parsed.kind != Kind::DriveRelative)
            parsed.drive = base.drive;
    }
    if (!normalizeComponents(parsed.components))
        return {};

    QString native = joinResolved(driveRoot(parsed.drive), parsed.components);
    if (parsed.trailingSeparator && !native.endsWith(u'/'))
        native += u'/';
    return native;
}

QString toWindows(const QString& nativePath)
{
    if (nativePath.isEmpty() || nativePath.contains(QChar(u'\0')))
        return {};

    const QString absolute = QDir::isAbsolutePath(nativePath) ? nativePath
                                                               : QDir::currentPath() + u'/' + nativePath;
    QStringList components;
    for (const QString& c : absolute.split(u'/', Qt::SkipEmptyParts)) {
        if (c == u".")
            continue;
        if (c == u"..") {
            if (!components.isEmpty()) // "/.." is "/" on this system
                components.removeLast();
            continue;
        }
        components.append(c);
    }
    const bool trailing = nativePath.endsWith(u'/') && !components.isEmpty();

    QChar drive = u'Z';
    const QStringList rootComponents = machineRoot().split(u'/', Qt::SkipEmptyParts);
    const qsizetype n = rootComponents.size();
    if (components.size() > n && components.mid(0, n) == rootComponents) {
        const QString& folder = components[n];
        if (folder.size() == 7 && folder.startsWith(u"drive_") && folder[6] >= u'a' && folder[6] < u'z') {
            drive = folder[6].toUpper();
            components = components.mid(n + 1);
        }
    }

    // A backslash separates Windows names, so a name holding one has no Windows form. The
    // machine root's own folders are not part of the Windows form: they may hold one.
    if (std::any_of(components.begin(), components.end(), [](const QString& c) { return c.contains(u'\\'); }))
        return {};
    QString windows = QString(drive) + QStringLiteral(":\\") + components.join(u'\\');
    if (trailing && !components.isEmpty())
        windows += u'\\';
    return windows;
}

} // namespace tarn::paths
