// Files to delete at the next restart. This machine has no restart hook, so the list
// lives in the machine root ("pending-deletes.txt", one Windows-style path per line,
// UTF-8) and the next start of the setup program carries it out.
#pragma once

#include <QString>

namespace tarn::setup {

// Adds the path to the list; failures are ignored.
void DeleteFileAtReboot(const QString& path);

// Deletes every listed file (or empty folder; a link as itself) and removes the list.
// Failures are ignored: what cannot be deleted now is not tried again.
void CarryOutPendingDeletes();

// The list's native path.
QString PendingDeletesFile();

} // namespace tarn::setup
