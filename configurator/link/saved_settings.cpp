/*
 * Sizes the saved-settings records from the defaults' group table, fills their bounds from the
 * same table, and uses that table to decide which items a backup skips and which a restore sends
 * back.
 */
#include "configurator/link/saved_settings.h"

#include "configurator/link/defaults/settings_defaults.h"

namespace tarn::link {

SavedSettings::SavedSettings()
{
    for (const settings::GroupSpec& spec : settings::settingGroups())
        if (spec.number >= 1 && spec.number <= SettingGroupCount)
            groups[std::size_t(spec.number - 1)].resize(std::size_t(spec.backupRecords));
}

SavedSettingRecord* SavedSettings::record(SettingGroup group, int item)
{
    auto& list = records(group);
    // Items count from 1: with 5 records, items 1 to 5 map to indices 0 to 4, while 0 or 6 give
    // nullptr.
    if (item < 1 || std::size_t(item) > list.size())
        return nullptr;
    return &list[std::size_t(item - 1)];
}

void InitSavedSettingsBounds(SavedSettings& saved)
{
    for (const settings::GroupSpec& spec : settings::settingGroups()) {
        const auto group = SettingGroupFromNumber(spec.number);
        if (!group)
            continue;
        auto& list = saved.records(*group);
        for (std::size_t n = 0; n < list.size(); ++n) {
            const settings::ItemSpec* item = spec.item(int(n) + 1);
            // An item the spec does not describe gets the default bounds.
            list[n].Low = item ? item->low : settings::kDefaultLow;
            list[n].High = item ? item->high : settings::kDefaultHigh;
        }
    }
}

bool IsRestoredItem(SettingGroup group, int item, bool unitIsModelA)
{
    // Calibration items are never restored.
    if (group == SettingGroup::Calib)
        return false;
    const settings::GroupSpec* spec = settings::groupByNumber(int(group));
    // Items beyond the group's backupRecords count are never restored.
    if (!spec || item < 1 || item > spec->backupRecords)
        return false;
    const settings::ItemSpec* itemSpec = spec->item(item);
    return itemSpec && itemSpec->isRestored(unitIsModelA);
}

bool IsSkippedSetItem(int item)
{
    const settings::GroupSpec* spec = settings::groupByNumber(int(SettingGroup::Set));
    const settings::ItemSpec* itemSpec = spec ? spec->item(item) : nullptr;
    return itemSpec && itemSpec->skippedInBackup;
}

} // namespace tarn::link
