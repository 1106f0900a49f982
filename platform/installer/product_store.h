// What the installer remembers of an installed product, kept in the registry: its
// state, the features, components, files, folders and registry values it installed (so
// that it can be changed or removed without its package), and its uninstall entry.
#pragma once

#include "platform/installer/installer.h"
#include "platform/registry/registry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

struct InstalledProduct {
    QString productCode, productName, version, manufacturer, packageCode, installLocation, upgradeCode;
    QString localPackage;       // Windows path
    int state = 0;
    QStringList features;
    // Looked up once for each of the package's components, registry rows and shortcuts:
    // a set, as a product may have tens of thousands.
    QSet<QString> components;
    // Paths are Windows paths inside the machine root, mapped onto the current root when
    // used: a moved or copied root keeps its products.
    QStringList files;          // "component<TAB>path"
    QStringList folders;        // made by the installation
    QStringList registryValues; // "root|key|name" per value written
    QStringList patches;        // package codes of the patches applied
    QStringList properties;     // "NAME=value": what the installation was given (below)
};

QString productKeyPath(const QString& productCode);   // under HKEY_LOCAL_MACHINE
QString uninstallKeyPath(const QString& productCode); // under HKEY_LOCAL_MACHINE

std::optional<InstalledProduct> readInstalledProduct(registry::Registry& reg, const QString& productCode);
// What was placed of each of the product's files (installed_file_record.h): read apart,
// by the one step that compares the files against it, since a large product's record
// runs to tens of megabytes that a removal or a look at the product never needs.
QStringList readInstalledFileStates(registry::Registry& reg, const QString& productCode);
// The properties a product keeps for its later repair, change and removal: those the
// product was installed with, each replaced by what a later run gives anew. Not kept:
// the ones that only say what a run does (ADDLOCAL, REMOVE, ...) and secrets.
QStringList propertiesToKeep(const QStringList& kept, const PropertyList& given);

// The product codes of every product installed or advertised in the machine root.
QStringList installedProductCodes(registry::Registry& reg);

} // namespace tarn::installer
