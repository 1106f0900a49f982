// The AppSearch action: properties set from what the machine root holds, found by
// registry locators (RegLocator) and folder locators (DrLocator), before the launch
// conditions are checked. A search this installer cannot make (a file signature, a
// component, an INI file, a folder searched in depth) refuses the package.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/registry/registry.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace tarn::installer {

// The reason to refuse the package; nullopt when every search was made.
std::optional<QString> runAppSearch(const registry::Registry& reg, Database& db, QMap<QString, QString>& props,
                                    const std::function<QString(const QString&)>& format);

} // namespace tarn::installer
