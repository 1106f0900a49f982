// The product's record in the registry: written at the end of an installation or change,
// taken away at a removal.
#include "platform/installer/install_session_state.h"

#include "platform/paths/paths.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace tarn::installer {

using registry::Root;
using registry::Value;

bool InstallSession::registerProduct()
{
    const QString code = props_.value(QStringLiteral("ProductCode")).toUpper();
    const Root hklm = Root::LocalMachine;
    const QString local = localPackage();
    if (keptPackage_ && !journal_.placeCopy(*keptPackage_))
        return false;
    keptPackage_.reset();
    QStringList patches = before_ ? before_->patches : QStringList();
    if (patch_ && !patches.contains(model_.packageCode))
        patches.append(model_.packageCode);
    const QString packageCode = patch_ ? before_->packageCode : model_.packageCode;
    const int productState = advertise_ ? state::Advertised : state::Installed;
    // What was recorded more than once (a file placed again, a value written by two
    // rows) is kept once, where it was first recorded.
    files_.removeDuplicates();
    values_.removeDuplicates();
    QStringList folders = folderList_;
    folders.removeDuplicates();
    // What was placed of each file, read once: the rules that placed them, with the old
    // record they read, go before the record's values are journalled and written.
    const QStringList fileStates = replacement_ ? replacement_->recordLines() : QStringList();
    replacement_.reset();
    const QString key = productKeyPath(code);
    const QString installLocation = props_.value(QStringLiteral("ARPINSTALLLOCATION"));
    const QList<QPair<QString, Value>> product = {
        {QStringLiteral("State"), Value::fromDWord(quint32(productState))},
        {QStringLiteral("ProductName"), Value::fromString(props_.value(QStringLiteral("ProductName")))},
        {QStringLiteral("VersionString"), Value::fromString(props_.value(QStringLiteral("ProductVersion")))},
        {QStringLiteral("Publisher"), Value::fromString(props_.value(QStringLiteral("Manufacturer")))},
        {QStringLiteral("PackageCode"), Value::fromString(packageCode)},
        {QStringLiteral("UpgradeCode"), Value::fromString(props_.value(QStringLiteral("UpgradeCode")))},
        {QStringLiteral("InstallLocation"), Value::fromString(installLocation)},
        {QStringLiteral("LocalPackage"), Value::fromString(local)},
        {QStringLiteral("Features"), Value::fromMultiString(features_)},
        {QStringLiteral("Components"), Value::fromMultiString(QStringList(components_.begin(), components_.end()))},
        {QStringLiteral("Files"), Value::fromMultiString(files_)},
        {QStringLiteral("Folders"), Value::fromMultiString(folders)},
        {QStringLiteral("RegistryValues"), Value::fromMultiString(values_)},
        {QStringLiteral("Patches"), Value::fromMultiString(patches)},
        {QStringLiteral("Properties"), Value::fromMultiString(keptProperties())},
        {InstalledFileRecord::valueName(), Value::fromMultiString(fileStates)},
    };
    const QString uninstall = uninstallKeyPath(code);
    auto flag = [&](const char* name) {
        return Value::fromDWord(props_.value(QString::fromLatin1(name)).isEmpty() ? 0u : 1u);
    };
    const QList<QPair<QString, Value>> entry = {
        {QStringLiteral("DisplayName"), Value::fromString(props_.value(QStringLiteral("ProductName")))},
        {QStringLiteral("DisplayVersion"), Value::fromString(props_.value(QStringLiteral("ProductVersion")))},
        {QStringLiteral("Publisher"), Value::fromString(props_.value(QStringLiteral("Manufacturer")))},
        {QStringLiteral("InstallLocation"), Value::fromString(installLocation)},
        {QStringLiteral("WindowsInstaller"), Value::fromDWord(1)},
        {QStringLiteral("SystemComponent"), flag("ARPSYSTEMCOMPONENT")},
        {QStringLiteral("NoRemove"), flag("ARPNOREMOVE")},
        {QStringLiteral("NoModify"), flag("ARPNOMODIFY")},
        {QStringLiteral("NoRepair"), flag("ARPNOREPAIR")},
    };
    // The records land in one transaction, with one sync of the registry where each
    // value alone would sync it once; the journal holds each value's old state first,
    // as for every write, so a run killed meanwhile is undone all the same.
    const auto write = [&](const QString& at, const QList<QPair<QString, Value>>& values) {
        for (const auto& [name, value] : values)
            if (!journal_.setValue(hklm, at, name, value))
                return false;
        return true;
    };
    const bool gathered = reg_.beginWrites();
    const bool written = write(key, product) && write(uninstall, entry);
    if (gathered && !reg_.commitWrites() && written) {
        missing_ = QStringLiteral("Cannot register the product %1: %2").arg(code, reg_.lastError());
        return false;
    }
    return written;
}

// What the product keeps for its later runs: at its installation the public properties
// of its package (where the setup program writes the values its commands queue) and
// those the run was given; later, what a run gives anew replaces the kept values.
QStringList InstallSession::keptProperties() const
{
    if (before_)
        return propertiesToKeep(before_->properties, given_);
    PropertyList installedWith;
    for (auto it = model_.properties.cbegin(); it != model_.properties.cend(); ++it)
        if (it.key() == it.key().toUpper() && it.key() != it.key().toLower())
            installedWith.append({it.key(), it.value()});
    return propertiesToKeep({}, installedWith + given_);
}

bool InstallSession::unregisterProduct()
{
    const QString code = props_.value(QStringLiteral("ProductCode"));
    const Root hklm = Root::LocalMachine;
    for (const QString& key : {productKeyPath(code), uninstallKeyPath(code)}) {
        for (const QString& name : reg_.valueNames(hklm, key))
            if (!journal_.deleteValue(hklm, key, name))
                return false;
    }
    const QString localNative = before_ ? paths::toNative(before_->localPackage) : QString();
    if (!localNative.isEmpty() && QFileInfo(localNative).absoluteFilePath() != QFileInfo(packagePath_).absoluteFilePath()
        && !journal_.removeFile(localNative))
        return false;
    return true;
}

} // namespace tarn::installer
