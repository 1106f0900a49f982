// File versions for the setup program's commands: the reader itself is shared with the
// installer (platform/files), the commands name files by Windows-style paths.
#pragma once

#include "platform/files/file_version.h"

#include <QString>

namespace tarn::setup {

using files::CompareVersions;
using files::FileVersion;
using files::ReadFileVersion;

// The version of a file named by a Windows-style path.
FileVersion GetFileVersionNumbers(const QString& file);

} // namespace tarn::setup
