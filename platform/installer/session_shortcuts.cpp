// Shortcuts as desktop entries in the machine root, exported to the desktop, and an
// install for all users opened to every account.
#include "platform/installer/install_session_state.h"

#include "platform/files/new_file_mode.h"
#include "platform/installer/all_users_access.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/icon_pictures.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace tarn::installer {

QStringList recordedNativePaths(const QStringList& records)
{
    QStringList native;
    native.reserve(records.size());
    for (const QString& entry : records)
        native.append(paths::toNative(entry.section(QLatin1Char('\t'), 1)));
    return native;
}

QStringList recordedExportPaths(const QStringList& records, const std::function<bool()>& each)
{
    QStringList exported;
    for (const QString& entry : records) {
        const QString windows = entry.section(QLatin1Char('\t'), 1);
        if (MayLieInDesktopExportFolder(windows))
            exported.append(paths::toNative(windows));
        if (each && !each())
            break;
    }
    return exported;
}

bool InstallSession::createShortcuts()
{
    const mode_t umask = files::ProcessUmask(); // the same for every entry of the run
    for (const ShortcutRow& s : model_.shortcuts) {
        if (!components_.contains(s.component))
            continue;
        const QString target = isAdvertised(s) ? advertisedProgram(s) : format(s.target);
        QString name = s.name;
        name.remove(QLatin1Char('/'));
        const QString entryWindows = folderPath(s.directory) + name + QStringLiteral(".desktop");
        const QString entryPath = paths::toNative(entryWindows);
        // A reinstall puts back a missing shortcut, and the others only when the mode asks.
        if (before_ && before_->components.contains(s.component) && !mode_.shortcuts && paths::EntryAt(entryPath))
            continue; // it stays in the product's record with its component's files
        DesktopEntry desktop;
        desktop.name = s.name;
        desktop.comment = s.description;
        desktop.program = paths::toNative(target);
        desktop.arguments = format(s.arguments);
        // What stands at the target, seen through its folder's handle, a link not followed.
        const std::optional<struct stat> targetFile = paths::EntryAt(desktop.program);
        desktop.document = targetFile
            && (S_ISDIR(targetFile->st_mode) || (S_ISREG(targetFile->st_mode) && !(targetFile->st_mode & 0111)));
        if (!s.workingDirectory.isEmpty())
            desktop.workingFolder = paths::toNative(format(QLatin1Char('[') + s.workingDirectory + QLatin1Char(']')));
        const QStringList made = missingFolders(QFileInfo(entryPath).path());
        const QByteArray entryText = DesktopEntryText(desktop).toUtf8();
        if (!journal_.placeBytes(entryText, entryPath, Placing::Install, umask))
            return false;
        folderList_.append(made);
        files_.append(s.component + QLatin1Char('\t') + entryWindows);
        if (!exportToDesktop(s, entryPath, desktop, umask))
            return false;
    }
    return true;
}

// The same entry in the desktop's applications folder, removed with the component. It
// starts its program in this machine root, which the desktop does not know of, and
// names its picture, put into the desktop's icon theme beside it, and its menu section
// (the package's DesktopCategories).
bool InstallSession::exportToDesktop(const ShortcutRow& shortcut, const QString& entryPath, DesktopEntry desktop,
                                     mode_t umask)
{
    const QString product = props_.value(QStringLiteral("ProductName"));
    const QString exported = DesktopExportPath(entryPath, product);
    if (exported.isEmpty())
        return true;
    const auto place = [&](const QByteArray& bytes, const QString& native) {
        if (!journal_.placeBytes(bytes, native, Placing::Install, umask))
            return false;
        // Recorded like every file of the product, as a Windows path ("Z:\..." outside
        // the machine root).
        files_.append(shortcut.component + QLatin1Char('\t') + paths::toWindows(native));
        return true;
    };
    const QString iconName = DesktopIconName(product, shortcut.icon);
    for (const IconPicture& picture : IconPictures(model_.icons.value(shortcut.icon))) {
        if (!place(picture.png, DesktopIconPath(entryPath, iconName, picture.size)))
            return false;
        desktop.icon = iconName;
    }
    desktop.machineRoot = paths::machineRoot();
    desktop.categories = props_.value(QStringLiteral("DesktopCategories"));
    if (!place(DesktopEntryText(desktop).toUtf8(), exported))
        return false;
    // A shortcut's entry declares no file types, so the applications folder's cache,
    // which lists only entries that do, stays as it is for it.
    exportsInNoDatabase_.insert(files_.last().section(QLatin1Char('\t'), 1));
    return true;
}

// What an install for all users placed is reached by every account, also through
// folders that were made private before it; what cannot be opened is told, not failed:
// the install itself is whole.
void InstallSession::openToEveryAccount()
{
    for (const QString& problem : OpenToEveryAccount(recordedNativePaths(files_)))
        tell(message::Info, QStringLiteral("Not readable by every account: %1").arg(problem));
}

} // namespace tarn::installer
