// Where the installed components of the machine root are, for the searches by component
// (CompLocator): a component's key path, found from what the installer keeps of each
// installed product (its components, its files, its kept package).
#pragma once

#include "platform/registry/registry.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tarn::installer {

class ComponentKeyPaths {
public:
    explicit ComponentKeyPaths(registry::Registry& reg) : reg_(reg) {}

    // The Windows path of the key file of the installed component with this component id
    // (a GUID, without regard to case), or of its folder when its key path is a folder;
    // nullopt when no installed product holds it, or its key path is a registry value.
    std::optional<QString> keyPathOf(const QString& componentId);
    // Whether keyPathOf gave a folder rather than a file.
    bool isFolder(const QString& componentId) const { return folders_.contains(componentId.toUpper()); }

private:
    void readInstalledProducts();

    registry::Registry& reg_;
    bool read_ = false;
    QMap<QString, QString> keyPaths_; // upper-case component id -> Windows path
    QSet<QString> folders_;
};

} // namespace tarn::installer
