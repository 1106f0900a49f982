// File and folder tests for the configurator's data folders (native paths).
#pragma once

#include <QString>

namespace tarn::link {

// True when an ordinary file matches the path: folders and hidden (dot) files do not
// count, and wildcards in the last component match any such file.
bool FileExists(const QString& path);

// Creates every missing folder along the path, one level at a time. False on the first
// folder that cannot be made; folders made before that stay.
bool CreateFolderPath(const QString& path);

} // namespace tarn::link
