// The check both programs that keep their settings in the machine's registry make
// before they start.
#pragma once

#include <QString>

namespace tarn::link {

// Opens the machine's registry. When it cannot be used (a damaged file, one that is no
// database, a link in its place) says why, naming the file and the library's reason, on
// standard error and in a box titled `program`, and returns false: the program ends
// instead of meeting the same failure at every read and write.
bool CheckRegistryAtStart(const QString& program);

} // namespace tarn::link
