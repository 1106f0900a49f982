/*
 * Supplies the machine-wide application data folder, adding a trailing slash when the platform
 * path lacks one.
 */
#include "configurator/link/connection/user_storage.h"

#include "platform/paths/paths.h"

namespace tarn::link {

QString GetCommonAppDataFolder()
{
    QString folder = tarn::paths::specialFolder(tarn::paths::SpecialFolder::CommonAppData);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace tarn::link
