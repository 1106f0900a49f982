// The tables of standard installer packages that this installer does not carry out.
// A package whose rows in one of them would take effect in this run is refused before
// anything is installed: skipping them would report work as done that was not done.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"

#include <QSet>
#include <QString>

#include <optional>

namespace tarn::installer {

// The reason to refuse the package, naming the table (or the assembly), when a row of
// such a table belongs to a component in `installing` (or, for tables without
// components, when the table has rows); nullopt when nothing stands in the way.
std::optional<QString> refusalOfTables(Database& db, const PackageModel& model, const QSet<QString>& installing);

} // namespace tarn::installer
