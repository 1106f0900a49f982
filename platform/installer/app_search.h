// The AppSearch action: properties set from what the machine root holds, before the
// launch conditions are checked. Each signature is looked for by component
// (CompLocator), in the registry (RegLocator), in an INI file of the Windows folder
// (IniLocator) and in the folder tree (DrLocator), in this order, until one finds it; a
// signature that is also a file signature (Signature) finds the file that meets it.
// Nothing outside the machine root is looked at.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/registry/registry.h"

#include <QMap>
#include <QString>

#include <functional>

namespace tarn::installer {

// Sets each AppSearch row's property whose signature is found; a property whose
// signature is not found keeps the value it had.
void runAppSearch(registry::Registry& reg, Database& db, QMap<QString, QString>& props,
                  const std::function<QString(const QString&)>& format);

} // namespace tarn::installer
