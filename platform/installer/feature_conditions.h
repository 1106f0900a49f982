// The Condition table: a feature's install level set anew where the row's condition
// holds, before the features are chosen (level 0 leaves the feature out).
#pragma once

#include "platform/installer/install_condition.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"

#include <QMap>
#include <QString>

#include <optional>

namespace tarn::installer {

// The reason the run cannot go on (a condition that cannot be read); nullopt otherwise.
std::optional<QString> applyFeatureConditions(Database& db, PackageModel& model, const QMap<QString, QString>& props,
                                              const InstallStates& states);

} // namespace tarn::installer
