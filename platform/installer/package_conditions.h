// Every condition a package holds is read before its run begins: one the installer
// cannot read refuses the run before anything changes, whichever row holds it, rather
// than counting as true or false where the run happens to reach it.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"

#include <QString>

#include <optional>

namespace tarn::installer {

// The refusal naming the table, the row and the text of the first condition the
// installer cannot read: the sequence tables' rows, the launch conditions, the
// features' conditions (Condition) and the components'; nullopt when all can be read.
std::optional<QString> refusalOfUnreadableConditions(Database& db, const PackageModel& model);

} // namespace tarn::installer
