// What a run takes away: the products a major upgrade replaces, and the files, values
// and folders of components the run no longer installs.
#include "platform/installer/install_session_state.h"

#include "platform/installer/desktop_export.h"
#include "platform/installer/root_boundary.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace tarn::installer {

using registry::Root;

// A major upgrade removes the older products it replaces (RemoveExistingProducts) before
// it installs, each by its own removal run from its kept package, through this run's
// journal: a cancel or a failure of the upgrade puts them back.
bool InstallSession::removeReplacedProducts()
{
    for (const QString& code : related_.replaced) {
        const std::optional<InstalledProduct> product = readInstalledProduct(reg_, code);
        if (!product)
            continue;
        if (!actionStart(QStringLiteral("RemoveExistingProducts"),
                         QStringLiteral("Removing %1 %2").arg(product->productName, product->version)))
            return false;
        const QString kept = paths::toNative(product->localPackage);
        if (kept.isEmpty() || !paths::IsFileAt(kept)) {
            missing_ = QStringLiteral("The installed product %1 %2, which the installer package replaces, cannot be "
                                      "removed: its kept package is missing.")
                           .arg(product->productName, product->version);
            return false;
        }
        const unsigned removed =
            InstallSession(kept, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}, false, send_, reg_, journal_,
                           unregistered_, true)
                .run();
        if (removed == result::UserExit)
            cancelled_ = true;
        if (removed != result::Success) {
            missing_ = QStringLiteral("The installed product %1 %2, which the installer package replaces, could not be "
                                      "removed.")
                           .arg(product->productName, product->version);
            return false;
        }
        // Its removal ran from the kept package itself, which it therefore left.
        if (!journal_.removeFile(kept))
            return false;
    }
    return true;
}

namespace {

// Whether anything stands at the path, a link (whatever it stands for) included: one look.
bool entryStands(const QString& native)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(native).constData(), &st) == 0;
}

} // namespace

// Files and shortcuts of components the run no longer installs.
bool InstallSession::removeUnchosenFiles()
{
    if (!before_)
        return true;
    const QStringList converted = std::exchange(beforeFilesNative_, {});
    for (qsizetype i = 0; i < before_->files.size(); ++i) {
        const QString& entry = before_->files[i];
        if (components_.contains(entry.section(QLatin1Char('\t'), 0, 0))) {
            files_.append(entry);
            continue;
        }
        const QString path = i < converted.size() && !converted[i].isNull()
            ? converted[i]
            : paths::toNative(entry.section(QLatin1Char('\t'), 1));
        if (!tell(message::ActionData, QStringLiteral("File: %1").arg(QFileInfo(path).fileName())))
            return false;
        // An empty path is one no drive of this machine holds: nothing here to remove.
        if (!path.isEmpty() && !journal_.removeFile(path))
            return false;
        if (!path.isEmpty() && PathBelowMachineRoot(path).isEmpty())
            for (const QString& twin : DesktopExportTwins(path))
                if (entryStands(twin) && !journal_.removeFile(twin))
                    return false;
        if (!tick(FileTicks))
            return false;
    }
    // Each entry is taken away or listed anew by now: the list is let go, so that a
    // removal does not hold it beside the copy the journal reads when the product's
    // registration goes.
    before_->files = {};
    return true;
}

// Registry values of components the run no longer installs.
bool InstallSession::removeUnchosenValues()
{
    if (!before_)
        return true;
    QList<QPair<Root, QString>> emptied;
    QSet<QString> emptiedKeys; // each key once, however many of its values went
    for (const QString& entry : before_->registryValues) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() != 4)
            continue;
        if (components_.contains(parts[0])) {
            values_.append(entry);
            continue;
        }
        const std::optional<Root> root = registry::rootFromName(parts[1]);
        if (!root)
            continue;
        if (!journal_.deleteValue(*root, parts[2], parts[3]))
            return false;
        if (const QString rootAndKey = parts[1] + QLatin1Char('\t') + parts[2]; !emptiedKeys.contains(rootAndKey)) {
            emptiedKeys.insert(rootAndKey);
            emptied.append({*root, parts[2]});
        }
    }
    // Keys left empty go too, up to but not including the first level ("Software");
    // a roll-back writes the values back, which makes the keys again.
    for (const auto& [root, key] : emptied) {
        for (QString k = key; k.count(QLatin1Char('\\')) >= 1; k = k.section(QLatin1Char('\\'), 0, -2)) {
            if (!reg_.keyExists(root, k))
                continue;
            if (!reg_.valueNames(root, k).isEmpty() || !reg_.subKeys(root, k).isEmpty())
                break;
            reg_.deleteKey(root, k);
        }
    }
    return true;
}

// Folders the product made, deepest first, when nothing is left in them.
bool InstallSession::removeUnchosenFolders()
{
    if (!before_)
        return true;
    QStringList folders = before_->folders;
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& f : folders) {
        const QString native = paths::toNative(f);
        if (native.isEmpty())
            continue;
        journal_.removeEmptyFolder(native);
        if (paths::IsFolderAt(native))
            folderList_.append(f);
    }
    return true;
}

} // namespace tarn::installer
