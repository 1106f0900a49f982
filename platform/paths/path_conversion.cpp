#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

#include "platform/paths/folder_names.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/run_folders.h"
#include "platform/paths/windows_path_parser.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>

#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::paths {

namespace {

// What a name stands for on disk: nothing, a folder (or a link to one), or anything else.
enum class OnDisk { Missing, Folder, Other };

OnDisk onDisk(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? OnDisk::Folder : OnDisk::Other;
    // A link that leads nowhere is still a name that exists.
    return ::lstat(path.constData(), &st) == 0 ? OnDisk::Other : OnDisk::Missing;
}

// Windows finds "PIDList.dat" as "pidlist.dat": an existing entry is taken with the case
// it has on disk. An exact match wins; among entries that differ only in case the first
// by name is taken, so the answer does not depend on the order the disk lists them in.
// Only a name that does not exist as given is looked for in the folder's listing, which
// is read as the system gives it, without asking after each entry: a folder of n
// entries costs one pass over n names.
std::optional<QString> entryMatching(const QByteArray& folder, const QString& name, OnDisk* what)
{
    *what = onDisk(folder + '/' + QFile::encodeName(name));
    if (*what != OnDisk::Missing)
        return name;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    // Two names of plain ASCII are compared as they stand; only others are decoded.
    const auto ascii = [](const char* text) {
        for (; *text; ++text)
            if (static_cast<unsigned char>(*text) >= 0x80)
                return false;
        return true;
    };
    const auto sameAsciiLetters = [](const char* a, const char* b) { // whatever the locale says
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        for (; *a && *b; ++a, ++b)
            if (lower(*a) != lower(*b))
                return false;
        return *a == *b;
    };
    const QByteArray wanted = QFile::encodeName(name);
    const bool wantedAscii = ascii(wanted.constData());
    std::optional<QString> first;
    while (const dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        if (wantedAscii && ascii(d->d_name) && !sameAsciiLetters(d->d_name, wanted.constData()))
            continue;
        const QString entry = QFile::decodeName(d->d_name);
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (!first || entry < *first)) // by code unit
            first = entry;
    }
    ::closedir(dir);
    if (first)
        *what = onDisk(folder + '/' + QFile::encodeName(*first));
    return first;
}

// Where a run of components leads from a folder. `exact` tells whether every component
// stands on disk as given, `inFolder` whether the end is an existing folder.
struct Resolved {
    QString native;
    QByteArray encoded;
    bool inFolder = false;
    bool exact = true;
};

void resolveFrom(Resolved& at, const QStringList& components, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const QString& component = components[i];
        QString name = component;
        if (at.inFolder) {
            OnDisk what = OnDisk::Missing;
            const std::optional<QString> found = entryMatching(at.encoded, component, &what);
            if (found)
                name = *found;
            at.exact = at.exact && found && *found == component;
            at.inFolder = what == OnDisk::Folder; // nothing below a new component or a file exists
        }
        if (!at.native.endsWith(u'/')) {
            at.native += u'/';
            at.encoded += '/';
        }
        at.native += name;
        at.encoded += QFile::encodeName(name);
    }
}

// The folder resolved last, by the text it was resolved from. Kept only when each of
// its components stands on disk as given, and used only while it is still a folder:
// then a walk would find each component again as given (an exact match wins), so the
// many files of one folder cost one look at the folder instead of one per component.
struct RecentFolder {
    QString given;
    QString native;
};
thread_local RecentFolder recentFolder;

QString joinByPath(const QString& start, const QStringList& components)
{
    const qsizetype last = components.size() - 1;
    Resolved at;
    if (last >= 1) {
        const QString given = start + QChar(u'\0') + QStringList(components.mid(0, last)).join(QChar(u'\0'));
        if (recentFolder.given == given && onDisk(QFile::encodeName(recentFolder.native)) == OnDisk::Folder) {
            at = {recentFolder.native, QFile::encodeName(recentFolder.native), true, true};
        } else {
            at = {start, QFile::encodeName(start), onDisk(QFile::encodeName(start)) == OnDisk::Folder, true};
            resolveFrom(at, components, 0, last);
            recentFolder = at.inFolder && at.exact ? RecentFolder{given, at.native} : RecentFolder{};
        }
        resolveFrom(at, components, last, last + 1);
        return at.native;
    }
    at = {start, QFile::encodeName(start), onDisk(QFile::encodeName(start)) == OnDisk::Folder, true};
    resolveFrom(at, components, 0, components.size());
    return at.native;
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

// The same inside the open folder, by the rule of entryMatching().
QString entryMatchingIn(int folder, const QString& name)
{
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    return FolderNames::Read(folder).matching(name);
}

// Whether the folder `below` (a drive's folder) stands in its parent's list, the run's
// own: a drive that is not there yet (a new machine root) is not opened to learn so.
bool listedInParent(RunFolders& run, const QString& below, bool checked)
{
    const qsizetype cut = below.lastIndexOf(u'/');
    const QString parent = cut < 0 ? QString() : below.left(cut);
    const QString name = below.mid(cut + 1);
    const FolderNames* names = checked ? run.names(parent) : run.heldNames(parent);
    return names && names->matching(name) == name;
}

// The same through the folders a run holds and the names it listed once: a run that
// converts the paths of thousands of files in a few hundred folders reads each folder
// once.
QString joinHeld(RunFolders& run, QString native, const QString& startBelow, const QStringList& components,
                 bool checked = false)
{
    const QString start = native;
    QString below = startBelow; // the start's path below the root, empty for the root itself
    QString deepest = below;
    bool inFolder = below.isEmpty() || listedInParent(run, below, checked);
    // The files of a folder share its conversion: their folder is found once, and only
    // each file's own name looked up in it.
    qsizetype first = 0;
    QString key;
    if (components.size() > 1) {
        // The start by its length, then the parts, which hold no separator.
        qsizetype length = start.size() + 24;
        for (qsizetype i = 0; i + 1 < components.size(); ++i)
            length += components[i].size() + 1;
        key.reserve(length);
        key += QString::number(start.size());
        key += QLatin1Char(':');
        key += start;
        for (qsizetype i = 0; i + 1 < components.size(); ++i) {
            key += QLatin1Char('/');
            key += components[i];
        }
        if (const RunFolders::ConvertedFolder* folder = checked ? nullptr : run.converted(key)) {
            native = folder->native;
            below = deepest = folder->below;
            first = components.size() - 1;
            inFolder = true;
        }
    }
    for (qsizetype i = first; i < components.size(); ++i) {
        QString name = components[i];
        if (inFolder) {
            const FolderNames* names = checked ? run.names(below) : run.heldNames(below);
            const QString found = names ? names->matching(name) : QString();
            inFolder = !found.isEmpty();
            if (inFolder) {
                name = found;
                below += (below.isEmpty() ? QString() : QStringLiteral("/")) + name;
                // Only a folder with more to come is opened: nothing is below the last.
                inFolder = i + 1 < components.size()
                           && (checked ? run.folder(below, files::MissingFolders::Refuse, nullptr)
                                       : run.heldFolder(below))
                                  >= 0;
                if (inFolder)
                    deepest = below;
            }
        }
        if (!native.endsWith(u'/'))
            native += u'/';
        native += name;
        if (inFolder && !key.isEmpty() && i + 2 == components.size())
            run.rememberConverted(key, {native, below});
    }
    // A folder removed on the way takes the deepest along: then each is looked at.
    if (checked || run.stands(deepest))
        return native;
    run.forgetConverted();
    return joinHeld(run, start, startBelow, components, true);
}

// Below the machine root the folders are looked into from the root's handle: a link that
// another account put on the way is not followed, and the names below it keep the case
// given.
QString joinResolved(QString native, const QStringList& components)
{
    // The root's path and the start's place below it are asked for once: a run converts
    // the paths of thousands of files.
    const QString below = PathBelowMachineRoot(native);
    if (below.isEmpty() && native != machineRoot())
        return joinByPath(native, components);
    if (RunFolders* run = RunFolders::Current())
        return joinHeld(*run, native, below, components);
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
