/*
 * Maps the standard folder property names to the platform's special folders and builds each one's
 * Windows path with a closing backslash. On an all-users run, a name is looked up first in the
 * all-users map and then in the general map. System16Folder and WindowsVolume are not in either
 * map and are derived from the Windows folder's path instead. StandardFolderNames lists the
 * general map's keys plus those two and builds the list once.
 */
#include "platform/installer/standard_folders.h"

#include "platform/paths/paths.h"

#include <QMap>

namespace tarn::installer {

namespace {

using paths::SpecialFolder;

// The properties that name one special folder, for one user and for all users alike
// unless the second map says otherwise.
const QMap<QString, SpecialFolder>& folderOfProperty()
{
    // The 64-bit and plain names map to the same special folder, so ProgramFiles64Folder and
    // ProgramFilesFolder, for example, give one and the same path.
    static const QMap<QString, SpecialFolder> folders = {
        {QStringLiteral("AdminToolsFolder"), SpecialFolder::AdminTools},
        {QStringLiteral("AppDataFolder"), SpecialFolder::AppData},
        {QStringLiteral("CommonAppDataFolder"), SpecialFolder::CommonAppData},
        {QStringLiteral("CommonFiles64Folder"), SpecialFolder::CommonFiles},
        {QStringLiteral("CommonFilesFolder"), SpecialFolder::CommonFiles},
        {QStringLiteral("DesktopFolder"), SpecialFolder::Desktop},
        {QStringLiteral("FavoritesFolder"), SpecialFolder::Favorites},
        {QStringLiteral("FontsFolder"), SpecialFolder::Fonts},
        {QStringLiteral("LocalAppDataFolder"), SpecialFolder::LocalAppData},
        {QStringLiteral("MyPicturesFolder"), SpecialFolder::Pictures},
        {QStringLiteral("NetHoodFolder"), SpecialFolder::NetHood},
        {QStringLiteral("PersonalFolder"), SpecialFolder::Personal},
        {QStringLiteral("PrintHoodFolder"), SpecialFolder::PrintHood},
        {QStringLiteral("ProgramFiles64Folder"), SpecialFolder::ProgramFiles},
        {QStringLiteral("ProgramFilesFolder"), SpecialFolder::ProgramFiles},
        {QStringLiteral("ProgramMenuFolder"), SpecialFolder::Programs},
        {QStringLiteral("RecentFolder"), SpecialFolder::Recent},
        {QStringLiteral("SendToFolder"), SpecialFolder::SendTo},
        {QStringLiteral("StartMenuFolder"), SpecialFolder::StartMenu},
        {QStringLiteral("StartupFolder"), SpecialFolder::Startup},
        {QStringLiteral("System64Folder"), SpecialFolder::System},
        {QStringLiteral("SystemFolder"), SpecialFolder::System},
        {QStringLiteral("TempFolder"), SpecialFolder::Temp},
        {QStringLiteral("TemplateFolder"), SpecialFolder::Templates},
        {QStringLiteral("WindowsFolder"), SpecialFolder::Windows},
    };
    return folders;
}

const QMap<QString, SpecialFolder>& allUsersFolderOfProperty()
{
    // Only these four names have an all-users counterpart; every other name resolves through
    // folderOfProperty even when allUsers is set.
    static const QMap<QString, SpecialFolder> folders = {
        {QStringLiteral("DesktopFolder"), SpecialFolder::CommonDesktop},
        {QStringLiteral("StartMenuFolder"), SpecialFolder::CommonStartMenu},
        {QStringLiteral("ProgramMenuFolder"), SpecialFolder::CommonPrograms},
        {QStringLiteral("StartupFolder"), SpecialFolder::CommonStartup},
    };
    return folders;
}

// The two that are no special folder of their own: the 16-bit system folder and the
// volume that holds the Windows folder.
const QString System16Folder = QStringLiteral("System16Folder");
const QString WindowsVolume = QStringLiteral("WindowsVolume");

// A path that already ends in a backslash is returned unchanged, so a special folder reported
// either way gives the same result.
QString withClosingBackslash(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

} // namespace

const QStringList& StandardFolderNames()
{
    // QMap keys come out in sorted order, so the two derived names always sit at the end of the
    // list.
    static const QStringList names = folderOfProperty().keys() + QStringList{System16Folder, WindowsVolume};
    return names;
}

QString StandardFolderPath(const QString& name, bool allUsers)
{
    // For example, a Windows folder of "C:\Windows" yields "C:\Windows\System\".
    if (name == System16Folder)
        return withClosingBackslash(paths::specialFolderWindows(SpecialFolder::Windows)) + QStringLiteral("System\\");
    // left(2) keeps the drive letter and colon, so "C:\Windows" yields "C:\".
    if (name == WindowsVolume)
        return withClosingBackslash(paths::specialFolderWindows(SpecialFolder::Windows).left(2));
    const auto& common = allUsersFolderOfProperty();
    // This check must come before the general map because DesktopFolder and the other three appear
    // in both maps; with allUsers false they resolve to the per-user folder.
    if (allUsers && common.contains(name))
        return withClosingBackslash(paths::specialFolderWindows(common.value(name)));
    const auto& folders = folderOfProperty();
    return folders.contains(name) ? withClosingBackslash(paths::specialFolderWindows(folders.value(name))) : QString();
}

} // namespace tarn::installer
