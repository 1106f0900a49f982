// The package's file types (its Extension, Verb, ProgId and MIME tables): registered
// in the machine root's registry as Windows registers them, the classes of an
// installation for all users under HKEY_LOCAL_MACHINE\Software\Classes, those of one
// user's under HKEY_CURRENT_USER\Software\Classes; and, like shortcuts, exported to the
// desktop: a shared-mime-info package that gives the extension its media type, and a
// desktop entry of the default verb that opens files of that type with the installed
// program. Only for the components the run installs; the product's record of files and
// values takes them away with their components.
#pragma once

#include "platform/installer/row_context.h"

#include <optional>

namespace tarn::installer {

// Why the file types of the components to install cannot be registered (a name that
// is no plain key or file name, a type without a program to open it); none when they
// can. Asked before anything is installed.
std::optional<QString> refusalOfFileTypes(Database& db, const PackageModel& model, const QSet<QString>& installing);

// Registers the file types of the components the run installs; false on failure (the
// journal has the reason).
bool fileTypeRows(RowContext& rows);

} // namespace tarn::installer
