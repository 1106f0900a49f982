// An earlier upgrade backup that was never restored, met by the unit attached now: is it
// that unit's, may it be offered for it, or does it belong to another one.
#pragma once

#include "configurator/link/files/upgrade_backup_file.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/files/upgrade_unit.h"
#include "configurator/link/saved_settings.h"

namespace tarn::link {

enum class KeptBackupFit {
    SameUnit,       // the unit names itself as the file does (model, style, firmware)
    UnitAtDefaults, // the file's model, holding the loader's defaults: as after an
                    // upgrade of it that was cut off once the loader had programmed it
    OtherUnit,      // anything else, a first-format file too unless the unit is at defaults
};

KeptBackupFit FitOfKeptBackup(const UpgradeBackup& kept, const UpgradeUnit& now, const SavedSettings& readNow,
                              const SavedRecordMarks& read);

// Every user setting the restore would send back (cnf to vpf, for the unit's model) was
// read and holds its start-up default: the values the loader leaves in a regulator.
bool HoldsLoaderDefaults(const SavedSettings& saved, const SavedRecordMarks& read, bool unitIsModelA);

} // namespace tarn::link
