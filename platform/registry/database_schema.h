// Opens the registry database and makes sure it holds this program's tables.
#pragma once

#include "platform/files/file_handle.h"

#include <QString>

struct sqlite3;

namespace tarn::registry {

// The row ids of the six root keys; the tables hold them from the start.
qint64 rootKeyId(int rootIndex);

// The database's folder is opened into `folder` (below the machine root from the root's
// handle, paths::OpenFolderAt()) and must stay open while the connection lives: the
// library reaches the file and the files it keeps beside it only through it.
//
// Opens (creating when missing) the database and prepares it for use by several
// processes at once. Null with the reason in *error when the file cannot be opened, is
// not an SQLite database, belongs to something else or was made by a newer schema.
// Nothing is written to a file that is refused. Its write-ahead log stays beside it
// when the last connection closes, so that an account that may only read it (the
// machine's registry of an install for all users) can open it at any time.
sqlite3* openRegistryDatabase(const QString& path, files::FileHandle& folder, QString* error);

// Opens an existing registry only to read it, as an account that may not change it
// does; nothing is made or written. Null with the reason when it cannot be read.
sqlite3* openRegistryDatabaseToRead(const QString& path, files::FileHandle& folder, QString* error);

// Closes a connection of either kind. Every commit has synced the write-ahead log, so
// a connection that changed nothing leaves the log as it is, and closing it syncs
// nothing; one that wrote folds the log into the database first, so that the log a
// later connection reads on opening stays short.
void closeRegistryDatabase(sqlite3* db);

} // namespace tarn::registry
