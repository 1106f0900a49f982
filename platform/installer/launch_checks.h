// What a package checks before it installs anything: the related products it finds by
// their upgrade code (FindRelatedProducts, setting each row's action property, and
// choosing those a major upgrade removes when the sequence runs RemoveExistingProducts)
// and its launch conditions (LaunchConditions), each when its sequence runs it.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/registry/registry.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn::installer {

// What FindRelatedProducts found among the installed products of the package's upgrade
// codes.
struct RelatedProducts {
    QStringList replaced; // product codes the installation removes (a major upgrade)
    QString newer;        // why the package is older than an installed product it keeps; "" when not
};

// The reason the package cannot be installed here (a launch condition's message);
// nullopt to go on.
std::optional<QString> runLaunchChecks(registry::Registry& reg, Database& db, const PackageModel& model,
                                       QMap<QString, QString>& props,
                                       const std::function<QString(const QString&)>& format, RelatedProducts& related);

} // namespace tarn::installer
