// Deleting many names of one folder: the journal's folder holds a file for each file a
// large run replaced or took away. Deleting a file mostly waits on the disk (its blocks
// given back, on many systems with a discard the device must confirm), so a few threads
// deleting side by side take a fraction of the time one takes alone.
#pragma once

#include <QByteArray>
#include <QVector>

#include <functional>

namespace tarn::installer {

// Unlinks each name in the folder, never a folder itself (no AT_REMOVEDIR) and never
// what a link stands for; a name already gone is no fault. `deleted` is told, on the
// calling thread, how many are gone so far, and last how many in all. True when every
// name went.
bool DeleteNamesInFolder(int folderFd, const QVector<QByteArray>& names,
                         const std::function<void(qint64 gone)>& deleted = {});

} // namespace tarn::installer
