/*
 * Decides where a shortcut's desktop entry, icons and file types are exported and how they are
 * named. An entry under a common start menu, programs or desktop folder goes to the system data
 * folder when its applications folder is writable, else to the user's; names go through idPart so
 * they cannot reach out of their folder. DesktopExportPlaceOf sorts paths against the system, user
 * and recorded data folders, the last set by RecordedDesktopData for its lifetime under a mutex.
 */
#include "platform/installer/desktop_export.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

#include <unistd.h>

namespace tarn::installer {

namespace {

using paths::SpecialFolder;

// The special folder's native path, looked up once per machine root and account: a run
// asks for the same few for every entry it writes.
QString nativeFolderOf(SpecialFolder folder)
{
    // Per thread, so no lock is taken; a change of machine root or effective account clears what
    // was looked up.
    thread_local QString root;
    thread_local uid_t account = uid_t(-1);
    thread_local QHash<int, QString> known;
    if (const QString now = paths::machineRoot(); now != root || account != ::geteuid()) {
        root = now;
        account = ::geteuid();
        known.clear();
    }
    auto found = known.find(int(folder));
    if (found == known.end())
        found = known.insert(int(folder), QDir::cleanPath(paths::specialFolder(folder)));
    return *found;
}

bool inside(const QString& path, SpecialFolder folder)
{
    const QString base = nativeFolderOf(folder);
    // The slash keeps "/a/apps2" from counting as inside "/a/apps", and the folder itself is not
    // inside.
    return !base.isEmpty() && QDir::cleanPath(path).startsWith(base + u'/');
}

// Letters and digits of the name in lower case, every other run of characters one "-":
// no name can reach outside the applications folder.
QString idPart(const QString& name)
{
    // "My App 2.0!" gives "my-app-2-0-" here and "my-app-2-0" once trimmed; a name with no ASCII
    // letter or digit gives an empty id.
    QString out;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.startsWith(u'-'))
        out.remove(0, 1);
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

QString absoluteOr(const QString& value, const QString& fallback)
{
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

QString userData()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
    return absoluteOr(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath() + QStringLiteral("/.local/share"));
}

QString systemData()
{
    // Only the first absolute entry of XDG_DATA_DIRS is used.
    QString first;
    for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) {
            first = folder;
            break;
        }
    return absoluteOr(first, QStringLiteral("/usr/local/share"));
}

// The data folders an installation's records name (RecordedDesktopData).
std::mutex recordedMutex;
QStringList recordedDataFolders;

QStringList recordedData()
{
    const std::lock_guard<std::mutex> hold(recordedMutex);
    return recordedDataFolders;
}

// The folders below a data folder that entries, their icons and file types are
// exported to, as alternatives of a regular expression.
const QString& exportFolders()
{
    static const QString folders = QStringLiteral("applications|icons/hicolor/[0-9]+x[0-9]+/apps|mime/packages");
    return folders;
}

// A file in one of a data folder's export folders: the data folder, and the file's path
// below it ("applications/x.desktop").
const QRegularExpression& exportedFileShape()
{
    // "/usr/share/applications/x.desktop" captures "/usr/share" as 1 and "applications/x.desktop"
    // as 2; only a file directly in an export folder matches.
    static const QRegularExpression shape(QStringLiteral("^(/.+)/((%1)/[^/]+)$").arg(exportFolders()));
    return shape;
}

// The folder, or the nearest folder above it that exists, may be written by this process.
bool writable(const QString& folder)
{
    QString probe = folder;
    // Walks up to an existing folder; the root's path is itself, which ends the loop.
    while (!QFileInfo(probe).isDir() && QFileInfo(probe).path() != probe)
        probe = QFileInfo(probe).path();
    return ::access(QFile::encodeName(probe).constData(), W_OK) == 0;
}

// The desktop's data folder an entry at entryNative is exported to; empty when it is
// not exported.
QString exportDataFolder(const QString& entryNative)
{
    // A path inside both kinds of folder counts as all users'.
    const bool allUsers = inside(entryNative, SpecialFolder::CommonStartMenu)
        || inside(entryNative, SpecialFolder::CommonPrograms) || inside(entryNative, SpecialFolder::CommonDesktop);
    const bool oneUser = inside(entryNative, SpecialFolder::StartMenu) || inside(entryNative, SpecialFolder::Programs)
        || inside(entryNative, SpecialFolder::Desktop);
    if (!allUsers && !oneUser)
        return {};
    return DesktopDataFolder(allUsers);
}

} // namespace

QString DesktopDataFolder(bool allUsers)
{
    const QString system = systemData();
    // Only when all users' and the system applications folder, or its nearest existing folder
    // above, is writable; otherwise the user's data folder.
    return allUsers && writable(system + QStringLiteral("/applications")) ? system : userData();
}

QString DesktopExportName(const QStringList& parts, const QString& suffix)
{
    QStringList ids;
    for (const QString& part : parts)
        if (const QString id = idPart(part); !id.isEmpty())
            ids.append(id);
    // {"Acme", "Tool"} with ".desktop" gives "acme-tool.desktop"; when every part is empty the
    // result is empty, without the suffix.
    return ids.isEmpty() ? QString() : ids.join(u'-') + suffix;
}

QString DesktopExportPath(const QString& entryNative, const QString& productName)
{
    const QString data = exportDataFolder(entryNative);
    const QString entry = idPart(QFileInfo(entryNative).completeBaseName());
    if (data.isEmpty() || entry.isEmpty())
        return {};
    const QString product = idPart(productName);
    // Product "Acme Suite" and entry "…/Editor.lnk" give "acme-suite-editor.desktop".
    const QString name = (product.isEmpty() ? entry : product + u'-' + entry) + QStringLiteral(".desktop");
    return data + QStringLiteral("/applications/") + name;
}

QString DesktopIconName(const QString& productName, const QString& iconKey)
{
    const QString icon = idPart(QFileInfo(iconKey).completeBaseName());
    const QString product = idPart(productName);
    if (icon.isEmpty())
        return {};
    return product.isEmpty() ? icon : product + u'-' + icon;
}

QString DesktopIconPath(const QString& entryNative, const QString& iconName, int size)
{
    return DesktopIconPathIn(exportDataFolder(entryNative), iconName, size);
}

QString DesktopIconPathIn(const QString& dataFolder, const QString& iconName, int size)
{
    if (dataFolder.isEmpty() || iconName.isEmpty() || size <= 0)
        return {};
    // Size 48 gives "<data>/icons/hicolor/48x48/apps/<name>.png".
    return dataFolder + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + iconName + QStringLiteral(".png");
}

DesktopExportPlace DesktopExportPlaceOf(const QString& native)
{
    static const QRegularExpression exportFolder(QStringLiteral("^(%1)$").arg(exportFolders()));
    static const QRegularExpression aboveExportFolder(
        QStringLiteral("^(icons|icons/hicolor|icons/hicolor/[0-9]+x[0-9]+|mime)$"));
    const QString path = QDir::cleanPath(native);
    // Tested in this order: a data folder or a folder above one, an export folder itself, a folder
    // between data and export folder, then a file directly in an export folder; deeper paths try
    // the next data folder and end as None.
    for (const QString& dataFolder : QStringList{systemData(), userData()} + recordedData()) {
        const QString data = QDir::cleanPath(dataFolder);
        if (data == path || data.startsWith(path + u'/'))
            return DesktopExportPlace::AboveFolder;
        if (!path.startsWith(data + u'/'))
            continue;
        const QString below = path.mid(data.size() + 1);
        if (exportFolder.match(below).hasMatch())
            return DesktopExportPlace::Folder;
        if (aboveExportFolder.match(below).hasMatch())
            return DesktopExportPlace::AboveFolder;
        const int cut = below.lastIndexOf(u'/');
        // "icons/hicolor/48x48/apps/a.png" cuts to "icons/hicolor/48x48/apps", an export folder,
        // so File.
        if (cut > 0 && exportFolder.match(below.left(cut)).hasMatch())
            return DesktopExportPlace::File;
    }
    return DesktopExportPlace::None;
}

bool MayLieInDesktopExportFolder(const QString& windowsPath)
{
    // The last names of the export folders: "applications", "apps" and "packages".
    static const QStringList lastNames = [] {
        QStringList names;
        for (const QString& folder : exportFolders().split(u'|'))
            names.append(folder.section(u'/', -1));
        return names;
    }();
    // The Windows path's parent folder name; when it cannot be told, the path is taken as possibly
    // exported.
    const QString folder = QString(windowsPath).replace(u'/', u'\\').section(u'\\', -2, -2);
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String(".."))
        return true;
    return lastNames.contains(folder, Qt::CaseInsensitive);
}

RecordedDesktopData::RecordedDesktopData(const QStringList& placedFiles)
{
    const std::lock_guard<std::mutex> hold(recordedMutex);
    // The destructor puts back this list whole, so instances must be destroyed in the reverse
    // order of their making for each to restore what it found.
    before_ = recordedDataFolders;
    for (const QString& file : placedFiles) {
        const QRegularExpressionMatch match = exportedFileShape().match(QDir::cleanPath(file));
        if (match.hasMatch() && !recordedDataFolders.contains(match.captured(1)))
            recordedDataFolders.append(match.captured(1));
    }
}

RecordedDesktopData::~RecordedDesktopData()
{
    const std::lock_guard<std::mutex> hold(recordedMutex);
    recordedDataFolders = before_;
}

QStringList DesktopExportTwins(const QString& exported)
{
    const QRegularExpressionMatch match = exportedFileShape().match(QDir::cleanPath(exported));
    if (!match.hasMatch())
        return {};
    QStringList twins;
    // With XDG_DATA_DIRS unset, a user's "…/.local/share/applications/x.desktop" has the twin
    // "/usr/local/share/applications/x.desktop"; the path itself and duplicates are left out.
    for (const QString& data : {systemData(), userData()}) {
        const QString twin = QDir::cleanPath(data + QLatin1Char('/') + match.captured(2));
        if (twin != QDir::cleanPath(exported) && !twins.contains(twin))
            twins.append(twin);
    }
    return twins;
}

} // namespace tarn::installer
