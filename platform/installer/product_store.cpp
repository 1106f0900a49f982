/*
 * Reads what the registry keeps of installed products, under HKEY_LOCAL_MACHINE at a key named by
 * the upper-case product code. readInstalledProduct gathers the product's values into an
 * InstalledProduct, but leaves out the file states, which readInstalledFileStates reads on its
 * own. propertiesToKeep merges the properties a product keeps with those a new run gives.
 * installedProductCodes lists the subkeys of the same Products key.
 */
#include "platform/installer/product_store.h"

#include "platform/installer/installed_file_record.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace tarn::installer {

QString productKeyPath(const QString& productCode)
{
    // Upper-casing makes "{abc…}" and "{ABC…}" reach the same key.
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Products\\") + productCode.toUpper();
}

QString uninstallKeyPath(const QString& productCode)
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + productCode.toUpper();
}

std::optional<InstalledProduct> readInstalledProduct(registry::Registry& reg, const QString& productCode)
{
    const registry::Root hklm = registry::Root::LocalMachine;
    const QString key = productKeyPath(productCode);
    // An empty code would name the Products key itself, not a product.
    if (productCode.isEmpty() || !reg.keyExists(hklm, key))
        return std::nullopt;
    // A value that is missing reads as empty text or an empty list, not as a failure.
    auto text = [&](const char* name) {
        const auto v = reg.value(hklm, key, QString::fromLatin1(name));
        return v ? v->text : QString();
    };
    auto list = [&](const char* name) {
        const auto v = reg.value(hklm, key, QString::fromLatin1(name));
        return v ? v->strings : QStringList();
    };
    InstalledProduct p;
    p.productCode = productCode.toUpper();
    p.productName = text("ProductName");
    p.version = text("VersionString");
    p.manufacturer = text("Publisher");
    p.packageCode = text("PackageCode");
    p.installLocation = text("InstallLocation");
    p.upgradeCode = text("UpgradeCode");
    p.localPackage = text("LocalPackage");
    const auto state = reg.value(hklm, key, QStringLiteral("State"));
    // A missing State reads as 0.
    p.state = state ? int(state->dword) : 0;
    p.features = list("Features");
    const QStringList components = list("Components");
    p.components = QSet<QString>(components.begin(), components.end());
    p.files = list("Files");
    p.folders = list("Folders");
    p.registryValues = list("RegistryValues");
    p.patches = list("Patches");
    p.properties = list("Properties");
    return p;
}

QStringList readInstalledFileStates(registry::Registry& reg, const QString& productCode)
{
    const auto states = reg.value(registry::Root::LocalMachine, productKeyPath(productCode),
                                  InstalledFileRecord::valueName());
    return states ? states->strings : QStringList();
}

QStringList propertiesToKeep(const QStringList& kept, const PropertyList& given)
{
    static const QStringList runOnly = {
        QStringLiteral("ADDLOCAL"),  QStringLiteral("ADDSOURCE"), QStringLiteral("ADDDEFAULT"),
        QStringLiteral("ADVERTISE"), QStringLiteral("REMOVE"),    QStringLiteral("REINSTALL"),
        QStringLiteral("REINSTALLMODE"), QStringLiteral("PATCH"), QStringLiteral("REBOOT"),
    };
    static const QStringList secret = {QStringLiteral("PASSWORD"), QStringLiteral("PASSWD"), QStringLiteral("PWD"),
                                       QStringLiteral("PIDKEY"), QStringLiteral("SECRET")};
    QMap<QString, QString> out;
    // Each pair is split at its first '=': "A=b=c" gives name "A" and value "b=c".
    for (const QString& pair : kept)
        out.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    for (const auto& [name, value] : given) {
        // Run-only names must match exactly after upper-casing, but secrets match as any part of
        // the name, so "DB_PASSWORD" and "MyPwd" are dropped. An empty name, or one holding '=',
        // could not be split back later and is skipped.
        const QString upper = name.toUpper();
        if (name.isEmpty() || name.contains(QLatin1Char('=')) || runOnly.contains(upper)
            || std::any_of(secret.begin(), secret.end(), [&](const QString& s) { return upper.contains(s); }))
            continue;
        // A given value replaces a kept one of exactly the same name; names differing only in case
        // stay as two entries.
        out.insert(name, value);
    }
    QStringList pairs;
    // The map orders the pairs by name, so the result is sorted whatever the input order.
    for (auto it = out.cbegin(); it != out.cend(); ++it)
        pairs.append(it.key() + QLatin1Char('=') + it.value());
    return pairs;
}

QStringList installedProductCodes(registry::Registry& reg)
{
    // The key path for an empty code ends in a backslash; chopped(1) drops it, leaving the
    // Products key whose subkeys are the product codes.
    return reg.subKeys(registry::Root::LocalMachine, productKeyPath(QString()).chopped(1));
}

} // namespace tarn::installer
