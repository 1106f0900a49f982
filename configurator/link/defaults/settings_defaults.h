// The settings groups of the regulator as one table of data: the group words, how many
// items the settings model, the upgrade backup and the regulator itself hold, each
// item's start-up default and its upgrade backup range. The configurator's settings model
// and the regulator simulator both read it, so the two can never disagree on a default.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tarn::settings {

// Whether the upgrade restore sends an item back (and whether its range test counts).
enum class RestoreRule {
    No,
    Yes,
    UnlessModelA, // only when the regulator is not the "-A" variant
};

struct ItemSpec {
    double defaultValue = 0;     // regulator units, as the start-up defaults set it
    float low = -100000.0F;      // upgrade backup range, single precision as kept there
    float high = 100000.0F;
    RestoreRule restore = RestoreRule::No;
    bool skippedInBackup = false; // a set item that the backup neither reads nor tests

    bool isRestored(bool unitIsModelA) const
    {
        return restore == RestoreRule::Yes || (restore == RestoreRule::UnlessModelA && !unitIsModelA);
    }
};

struct GroupSpec {
    int number = 0;                  // the SettingGroup number, 1 to 9
    std::string_view word;           // "cnf" ... "Calib", as the normal read and edit lines write it
    std::string_view upgradeWord;    // "CNF" ... "CAL", as the upgrade backup and restore write it
    int modelItems = 0;              // items the settings model holds
    int backupRecords = 0;           // records the upgrade backup reads and tests
    int regulatorItems = 0;          // items the regulator holds: the larger of the two
    bool holdsDoubles = false;       // the model keeps this group as doubles (set)
    std::span<const ItemSpec> items; // regulatorItems entries; item n is items[n - 1]

    // Item n counted from 1; nullptr outside 1..regulatorItems.
    const ItemSpec* item(int n) const
    {
        return n >= 1 && n <= regulatorItems ? &items[static_cast<std::size_t>(n - 1)] : nullptr;
    }
};

// Group numbers in SettingGroup order.
enum GroupNumber : int { Cnf = 1, Sys, Set, Cnt, Lim, Reg, Prt, Vpf, Calib };
inline constexpr int kGroupCount = 9;

// The range that every record of cnf to vpf has unless its table gives another.
inline constexpr float kDefaultLow = -100000.0F;
inline constexpr float kDefaultHigh = 100000.0F;

// The nine groups in SettingGroup order (element g - 1 is group g).
std::span<const GroupSpec> settingGroups();

// Group g (1 to 9); nullptr outside.
const GroupSpec* groupByNumber(int group);

// The group a word names, ignoring letter case; the upgrade word counts too, so both
// "Calib" and "CAL" name the calibration group.
const GroupSpec* groupByWord(std::string_view word);

// The start-up default of item n of group g; nullopt outside the regulator's items.
std::optional<double> defaultValue(int group, int item);

} // namespace tarn::settings
