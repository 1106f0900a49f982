/*
 * Turns the script's path into a native path and passes the request on to the process layer's
 * server registration.
 */
#include "setup/system/library_registration.h"

#include "platform/process/server_registration.h"
#include "setup/fileutil/file_system.h"

namespace tarn::setup {

bool RegisterLibrary(const QString& file, bool doRegister, QString* why)
{
    return process::RegisterServerFile(NativePath(file), doRegister, why);
}

} // namespace tarn::setup
