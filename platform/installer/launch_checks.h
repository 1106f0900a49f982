// What a package checks before it installs anything: the related products it finds by
// their upgrade code (FindRelatedProducts, setting each row's action property) and its
// launch conditions (LaunchConditions), each when its sequence runs it.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/registry/registry.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tarn::installer {

// The reason the package cannot be installed here (a launch condition's message, or an
// older product a major upgrade would have to remove first); nullopt to go on.
std::optional<QString> runLaunchChecks(registry::Registry& reg, Database& db, const PackageModel& model,
                                       QMap<QString, QString>& props,
                                       const std::function<QString(const QString&)>& format);

} // namespace tarn::installer
