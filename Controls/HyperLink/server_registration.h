#pragma once
// What registering this library as an in-process server writes into the classes root, and
// taking exactly that out again.
#include <QString>

namespace tarn::registry {
class Registry;
}

namespace tarn::hyperlink {

// libraryPath is the library's own file as a native path. On failure nothing stays written
// and error (when given) says why.
bool registerServer(registry::Registry& registry, const QString& libraryPath, QString* error = nullptr);
// Removes this library's classes, its ProgIDs while they still name its classes, and its
// type library version; keys other servers share stay. Registering twice or removing what is
// not there is no failure.
bool unregisterServer(registry::Registry& registry, QString* error = nullptr);

} // namespace tarn::hyperlink
