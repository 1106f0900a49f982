// SQLite reaches a database and the files it keeps beside it (its journal, write-ahead
// log and shared index) by name, and makes every name whole first by reading each link
// on the way: a folder held open would be looked up by its path again. Through this
// file system of SQLite's a name "/proc/self/fd/<folder>/<file>" is taken as given, so
// the system reaches the file, and every file beside it, in the very folder this
// process holds open, whatever another account does meanwhile to the names above it.
#pragma once

#include <QByteArray>

namespace tarn::registry {

// The name to give sqlite3_open_v2() as its file system; registered on first use.
const char* HeldFolderVfsName();

// The name of the file `name` in the folder `folderFd`, which stays open while the
// library may reach it.
QByteArray NameInHeldFolder(int folderFd, const QByteArray& name);

} // namespace tarn::registry
