#include "setup/fileutil/file_version.h"

#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"
#include "setup/fileutil/file_system.h"

#include <QFile>

namespace tarn::setup {

FileVersion GetFileVersionNumbers(const QString& file)
{
    const QString native = NativePath(file);
    if (native.isEmpty())
        return FileVersion{};
    // Read through its folder's handle, without waiting on a pipe, only a regular file.
    const tarn::files::FileHandle opened = tarn::paths::OpenRegularFileAt(native, nullptr);
    QFile image;
    if (!opened || !image.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return FileVersion{};
    return ReadFileVersion(image);
}

} // namespace tarn::setup
