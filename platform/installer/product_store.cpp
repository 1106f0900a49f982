#include "platform/installer/product_store.h"

namespace tarn::installer {

QString productKeyPath(const QString& productCode)
{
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
    if (productCode.isEmpty() || !reg.keyExists(hklm, key))
        return std::nullopt;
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
    p.state = state ? int(state->dword) : 0;
    p.features = list("Features");
    p.components = list("Components");
    p.files = list("Files");
    p.folders = list("Folders");
    p.registryValues = list("RegistryValues");
    p.patches = list("Patches");
    return p;
}

QStringList installedProductCodes(registry::Registry& reg)
{
    return reg.subKeys(registry::Root::LocalMachine, productKeyPath(QString()).chopped(1));
}

} // namespace tarn::installer
