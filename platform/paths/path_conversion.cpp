#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"
#include "platform/paths/windows_path_parser.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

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

QString joinResolved(QString native, const QStringList& components)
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

// "Users\<account>" of the running account's profile, as drive C: holds it; looked up
// once per thread and account, as every path of drive C: asks for it.
QStringList profileComponents()
{
    thread_local uid_t account = uid_t(-1);
    thread_local QStringList components;
    if (account != ::geteuid() || components.isEmpty()) {
        account = ::geteuid();
        components = parseWindowsPath(specialFolderWindows(SpecialFolder::Profile)).components;
    }
    return components;
}

bool startsWithFolded(const QStringList& components, const QStringList& start)
{
    if (components.size() < start.size())
        return false;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (components[i].compare(start[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Drive C: of the machine root that holds the path: the account's own root for its
// profile when it may not change the machine's (an install for all users that another
// account uses), else the machine root's.
QString driveCFor(const QStringList& components)
{
    if (startsWithFolded(components, profileComponents()) && !MayChangeMachine())
        if (const QString own = AccountRoot(); !own.isEmpty())
            return own + QStringLiteral("/drive_c");
    return driveRoot(u'c');
}

// The components of a native path below the account's own drive C: profile folder,
// from "Users" on; empty when it lies elsewhere or the account keeps its part in the
// machine root.
QStringList inAccountProfile(const QStringList& components)
{
    const QStringList own = DefaultMachineRoot().split(u'/', Qt::SkipEmptyParts) << QStringLiteral("drive_c");
    if (components.size() <= own.size() || components.mid(0, own.size()) != own)
        return {};
    const QStringList below = components.mid(own.size());
    if (!startsWithFolded(below, profileComponents()) || MayChangeMachine() || AccountRoot().isEmpty())
        return {};
    return below;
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

    const QString drive = parsed.drive.toLower() == u'c' ? driveCFor(parsed.components) : driveRoot(parsed.drive);
    QString native = joinResolved(drive, parsed.components);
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
    if (const QStringList profile = inAccountProfile(components); !profile.isEmpty()) {
        drive = u'C';
        components = profile;
    }
    const QStringList rootComponents = machineRoot().split(u'/', Qt::SkipEmptyParts);
    const qsizetype n = rootComponents.size();
    if (drive == u'Z' && components.size() > n && components.mid(0, n) == rootComponents) {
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
