// Where the configurator keeps files shared by every user of the machine.
#pragma once

#include <QString>

namespace tarn::link {

// The common application-data folder as a native path that ends in "/", so a caller
// appends a relative name directly.
QString GetCommonAppDataFolder();

} // namespace tarn::link
