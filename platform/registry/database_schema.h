// Opens the registry database and makes sure it holds this program's tables.
#pragma once

#include <QString>

struct sqlite3;

namespace tarn::registry {

// The row ids of the six root keys; the tables hold them from the start.
qint64 rootKeyId(int rootIndex);

// Opens (creating when missing) the database and prepares it for use by several
// processes at once. Null with the reason in *error when the file cannot be opened, is
// not an SQLite database, belongs to something else or was made by a newer schema.
// Nothing is written to a file that is refused.
sqlite3* openRegistryDatabase(const QString& path, QString* error);

} // namespace tarn::registry
