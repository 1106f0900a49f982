#include "configurator/link/files/kept_backup.h"

#include "configurator/link/defaults/settings_defaults.h"

namespace tarn::link {

bool HoldsLoaderDefaults(const SavedSettings& saved, const SavedRecordMarks& read, bool unitIsModelA)
{
    for (int g = 1; g < SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        const auto& records = saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item) {
            if (!IsRestoredItem(group, item, unitIsModelA))
                continue;
            const std::optional<double> factory = tarn::settings::defaultValue(g, item);
            // Kept as the backup keeps values: in single precision.
            if (!read.wasRead(group, item) || !factory || records[std::size_t(item - 1)].Value != float(*factory))
                return false;
        }
    }
    return true;
}

KeptBackupFit FitOfKeptBackup(const UpgradeBackup& kept, const UpgradeUnit& now, const SavedSettings& readNow,
                              const SavedRecordMarks& read)
{
    if (kept.unit && *kept.unit == now)
        return KeptBackupFit::SameUnit;
    // An upgrade changes the firmware but never the model; a first-format file tells
    // only whether it was the "-A" variant.
    const bool sameModel = kept.unit ? kept.unit->sameModel(now) : kept.unitIsModelA == now.isModelA();
    if (sameModel && HoldsLoaderDefaults(readNow, read, now.isModelA()))
        return KeptBackupFit::UnitAtDefaults;
    return KeptBackupFit::OtherUnit;
}

} // namespace tarn::link
