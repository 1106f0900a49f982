#include "setup/fileutil/file_version.h"

#include "setup/fileutil/file_system.h"

namespace tarn::setup {

FileVersion GetFileVersionNumbers(const QString& file)
{
    const QString native = NativePath(file);
    return native.isEmpty() ? FileVersion{} : ReadFileVersion(native);
}

} // namespace tarn::setup
