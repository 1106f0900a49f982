// The settings around a firmware upgrade: the backup before the loader runs and the
// restore after it has ended. The main window starts the loader only when the backup
// says so, and calls the restore when the loader has ended.
#pragma once

#include "configurator/link/files/upgrade_context.h"

namespace tarn::link {

// Sets UpgradeMode while the dialog shows.
void ShowUpgradePortDialog(UpgradeContext& c);

// Picks the port, reads and tests every setting and the calibration values, and keeps
// them in memory and in the backup file. True only when the loader may be started: the
// regulator answered, every record was read, no calibration value is out of range and
// the backup is on disk. Otherwise the user has been told why.
bool BackupSettingsBeforeUpgrade(UpgradeContext& c);

// Resets the regulator to its defaults and sends the backup back (from the backup file
// while there is one, so a restart in between loses nothing), checking every reply and
// reading everything back. True when all of it was taken; the backup file is removed
// then and only then. Otherwise the user is told what was not restored and the file
// stays for another try.
bool RestoreSettingsAfterUpgrade(UpgradeContext& c);

} // namespace tarn::link
