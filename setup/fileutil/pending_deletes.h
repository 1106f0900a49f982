// Files to delete at the next restart. This machine has no restart hook, so the list
// lives in the machine root ("pending-deletes.txt", one Windows-style path per line,
// UTF-8) and the next start of the setup program carries it out.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

// Adds the path to the list; failures are ignored.
void DeleteFileAtReboot(const QString& path);

// Deletes every listed file (or empty folder; a link as itself) below the machine root
// and removes the list: what cannot be deleted now is not tried again. A path outside
// the root, and another account's link in it, is left. Gives the reason for each entry
// left (a file that is gone already is none).
QStringList CarryOutPendingDeletes();

// The list's native path.
QString PendingDeletesFile();

} // namespace tarn::setup
