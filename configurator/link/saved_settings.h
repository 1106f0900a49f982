// The copy of the regulator's settings kept across a firmware upgrade, with the range
// every copied value is tested against and which items the restore sends back.
#pragma once

#include "configurator/link/settings_model.h"

#include <array>
#include <vector>

namespace tarn::link {

struct SavedSettingRecord {
    float Low = 0;
    float High = 0;
    float Value = 0;

    bool inRange() const { return Low <= Value && Value <= High; }
};

struct SavedSettings {
    SavedSettings(); // records sized per group, bounds not yet set

    // Group g's records at element g-1; record n holds item n at index n-1.
    std::array<std::vector<SavedSettingRecord>, SettingGroupCount> groups;

    std::vector<SavedSettingRecord>& records(SettingGroup group) { return groups[std::size_t(int(group) - 1)]; }
    const std::vector<SavedSettingRecord>& records(SettingGroup group) const
    {
        return groups[std::size_t(int(group) - 1)];
    }
    // Record `item` (from 1); nullptr outside the group.
    SavedSettingRecord* record(SettingGroup group, int item);
};

// Sets Low and High of every record from the range table; leaves Value alone.
void InitSavedSettingsBounds(SavedSettings& saved);

// A user setting of cnf to vpf: its range test counts and the restore sends it back.
bool IsRestoredItem(SettingGroup group, int item, bool unitIsModelA);

// The set items the backup does not read.
bool IsSkippedSetItem(int item);

} // namespace tarn::link
