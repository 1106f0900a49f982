// The settings around a firmware upgrade: the backup before the loader runs and the
// restore after it has ended. The main window starts the loader only when the backup
// says so, and calls the restore when the loader has ended.
#pragma once

#include "configurator/link/files/upgrade_context.h"

namespace tarn::link {

// Sets UpgradeMode while the dialog shows; PortChosen afterwards when a port was picked.
void ShowUpgradePortDialog(UpgradeContext& c);

// Picks the port, reads the unit's identity and tests every setting and the calibration
// values, and keeps them in memory and in the backup file. An earlier backup that was
// never restored is kept for this upgrade only when it is this unit's (or the unit holds
// the loader's defaults) and the engineer says so; otherwise it is set aside and told.
// True only when the loader may be started: the regulator answered and named its model,
// every record was read, no calibration value is out of range and the backup is on
// disk. Otherwise the user has been told why.
bool BackupSettingsBeforeUpgrade(UpgradeContext& c);

// Resets the regulator to its defaults and sends the backup back (from the backup file
// while there is one, so a restart in between loses nothing), checking every reply and
// reading everything back. It goes only through the port chosen for this upgrade (asked
// for when none was) and only into a unit of the backup's model, with that unit's rules. True when all of it was taken; the backup file is removed
// then and only then. Otherwise the user is told what was not restored and the file
// stays for another try.
bool RestoreSettingsAfterUpgrade(UpgradeContext& c);

} // namespace tarn::link
