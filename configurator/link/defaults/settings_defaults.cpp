/*
 * Holds the default value, allowed range, restore rule and backup-skip flag of every item in the
 * nine setting groups as constexpr tables, and looks them up by group number, by group word, or by
 * group and item. Each group's table has as many rows as the larger of the model's item count and
 * the number of records the upgrade backup reads, and the two counts can differ in either
 * direction. groupByNumber maps numbers 1 to kGroupCount onto the groups array by position, and
 * defaultValue builds on it through the group's item lookup.
 */
#include "configurator/link/defaults/settings_defaults.h"

#include <array>
#include <cctype>

namespace tarn::settings {
namespace {

// Short aliases keep the tables below at one line per item.
constexpr RestoreRule No = RestoreRule::No;
constexpr RestoreRule Yes = RestoreRule::Yes;
constexpr RestoreRule UnlessA = RestoreRule::UnlessModelA;

// An item with the default range that is not restored.
constexpr ItemSpec plain(double value)
{
    return ItemSpec{value, kDefaultLow, kDefaultHigh, No, false};
}

// Works like plain but takes an explicit range and restore rule; low and high are floats, hence
// the F suffix on the fractional limits below.
constexpr ItemSpec ranged(double value, float low, float high, RestoreRule restore)
{
    return ItemSpec{value, low, high, restore, false};
}

// A set item that the upgrade backup never reads.
constexpr ItemSpec skipped(double value)
{
    return ItemSpec{value, kDefaultLow, kDefaultHigh, No, true};
}

// Item 19 is beyond the model; the regulator holds it and the backup reads it.
constexpr std::array<ItemSpec, 19> cnfItems{{
    /* 1 */ plain(0),
    /* 2 */ ranged(1, 0, 1, Yes),
    /* 3 */ plain(0),
    /* 4 */ plain(0),
    /* 5 */ ranged(0, kDefaultLow, kDefaultHigh, Yes),
    /* 6 */ ranged(0, 0, 1, Yes),
    /* 7 */ ranged(1, 0, 1, Yes),
    /* 8 */ plain(0),
    /* 9 */ ranged(0, 0, 100000, No),
    /* 10 */ ranged(0, 0, 100000, No),
    /* 11 */ ranged(1200, 950, 6000, Yes),
    /* 12 */ plain(100),
    /* 13 */ plain(100),
    /* 14 */ ranged(100, 100, 15000, Yes),
    /* 15 */ ranged(10, 0, 10000, Yes),
    /* 16 */ plain(100),
    /* 17 */ ranged(100, 100, 15000, UnlessA),
    /* 18 */ plain(5000),
    /* 19 */ plain(0),
}};

// The backup reads 17 records; item 18 is held by the model and the regulator only.
constexpr std::array<ItemSpec, 18> sysItems{{
    /* 1 */ plain(0),
    /* 2 */ plain(0),
    /* 3 */ plain(1),
    /* 4 */ plain(1),
    /* 5 */ ranged(2, 0, 2, Yes),
    /* 6 */ ranged(0, 0, 2, Yes),
    /* 7 */ plain(1),
    /* 8 */ ranged(1, kDefaultLow, kDefaultHigh, Yes),
    /* 9 */ ranged(0, 0, 1, UnlessA),
    /* 10 */ plain(1),
    /* 11 */ plain(0),
    /* 12 */ ranged(0, 0, 1, Yes),
    /* 13 */ plain(0),
    /* 14 */ ranged(0, 0, 2, Yes),
    /* 15 */ ranged(0, 0, 1, Yes),
    /* 16 */ ranged(0, 0, 1, Yes),
    /* 17 */ ranged(0, 0, 1, UnlessA),
    /* 18 */ plain(0),
}};

// Items 3 and 4 are the voltage setpoint limits; the model replaces their defaults with
// the values it derives from cnf item 11 and reg item 12.
constexpr std::array<ItemSpec, 17> setItems{{
    /* 1 */ plain(0),
    /* 2 */ ranged(1200, 950, 6000, Yes),
    /* 3 */ plain(1020),
    /* 4 */ plain(1380),
    /* 5 */ skipped(1),
    /* 6 */ ranged(10, 0, 300, Yes),
    /* 7 */ skipped(0),
    /* 8 */ skipped(300),
    /* 9 */ skipped(1),
    /* 10 */ ranged(0, -1000, 1000, Yes),
    /* 11 */ skipped(-1000),
    /* 12 */ skipped(1000),
    /* 13 */ skipped(10),
    /* 14 */ ranged(1000, -1000, 1000, Yes),
    /* 15 */ skipped(-600),
    /* 16 */ skipped(600),
    /* 17 */ skipped(1),
}};

// Every item here is read by both the model and the backup, 16 on each side.
constexpr std::array<ItemSpec, 16> cntItems{{
    /* 1 */ plain(0),
    /* 2 */ plain(0),
    /* 3 */ ranged(300, 0, 12000, Yes),
    /* 4 */ ranged(5900, 4000, 6500, Yes),
    /* 5 */ ranged(200, 100, 300, Yes),
    /* 6 */ plain(1000),
    /* 7 */ ranged(10000, 0, 1500000, UnlessA),
    /* 8 */ ranged(1000, 0, 30000, Yes),
    /* 9 */ plain(200),
    /* 10 */ ranged(0, 0, 1000, Yes),
    /* 11 */ plain(300),
    /* 12 */ plain(19),
    /* 13 */ ranged(90, 90, 900, Yes),
    /* 14 */ ranged(200, 100, 2000, Yes),
    /* 15 */ ranged(100, 100, 2000, Yes),
    /* 16 */ ranged(10, 0, 2550, Yes),
}};

// This group has eight items for the model and the backup alike.
constexpr std::array<ItemSpec, 8> limItems{{
    /* 1 */ plain(0),
    /* 2 */ ranged(6150, 0, 6500, Yes),
    /* 3 */ plain(1500),
    /* 4 */ plain(0),
    /* 5 */ ranged(15000, 0, 100000, Yes),
    /* 6 */ ranged(100, 0, 100000, Yes),
    /* 7 */ plain(500),
    /* 8 */ plain(250),
}};

// This group has twelve items on both sides; item 12, with range 0 to 1500, is one of the two
// values the setpoint limits in setItems are derived from.
constexpr std::array<ItemSpec, 12> regItems{{
    /* 1 */ plain(0),
    /* 2 */ plain(12000),
    /* 3 */ plain(100),
    /* 4 */ ranged(21400, 0, 100000, Yes),
    /* 5 */ ranged(136959, 0, 200000, Yes),
    /* 6 */ ranged(1711, 0, 100000, Yes),
    /* 7 */ ranged(0, kDefaultLow, kDefaultHigh, Yes),
    /* 8 */ ranged(100, 0, 100000, Yes),
    /* 9 */ plain(2109382),
    /* 10 */ ranged(400, 0, 100000, Yes),
    /* 11 */ ranged(200, 100, 2100, Yes),
    /* 12 */ ranged(1100, 0, 1500, Yes),
}};

// Items 17 to 19 are beyond the model; the regulator holds them and the backup reads them.
constexpr std::array<ItemSpec, 19> prtItems{{
    /* 1 */ plain(0),
    /* 2 */ ranged(1, 0, 1, Yes),
    /* 3 */ ranged(1, 0, 1, Yes),
    /* 4 */ ranged(0, 0, 1, Yes),
    /* 5 */ plain(1),
    /* 6 */ ranged(10, 0, 10, Yes),
    /* 7 */ plain(0),
    /* 8 */ plain(208),
    /* 9 */ ranged(1, 0, 1, Yes),
    /* 10 */ ranged(1, 0, 1, Yes),
    /* 11 */ ranged(1, 0, 1, Yes),
    /* 12 */ ranged(120, 105, 120, Yes),
    /* 13 */ ranged(80, 0, 250, Yes),
    /* 14 */ plain(85),
    /* 15 */ plain(1),
    /* 16 */ ranged(120, 0, 250, Yes),
    /* 17 */ plain(0),
    /* 18 */ plain(0),
    /* 19 */ plain(0),
}};

// This group has nine items on both sides; only items 6 to 9 carry a range and are restored.
constexpr std::array<ItemSpec, 9> vpfItems{{
    /* 1 */ plain(0),
    /* 2 */ plain(0),
    /* 3 */ plain(100),
    /* 4 */ plain(0),
    /* 5 */ plain(19),
    /* 6 */ ranged(500, 0, 100000, Yes),
    /* 7 */ ranged(250, 0, 100000, Yes),
    /* 8 */ ranged(500, 0, 100000, Yes),
    /* 9 */ ranged(300, 0, 100000, Yes),
}};

// The model holds only item 1. Items 2 to 20 are the regulator's factory calibration,
// which only the upgrade backup and restore touch; their values sit inside the backup
// ranges, as a regulator that left the factory in good order has them. Calibration is
// always restored, so no restore rule applies here.
constexpr std::array<ItemSpec, 20> calibItems{{
    /* 1 */ ranged(0, 0, 100, No),
    /* 2 */ ranged(604, 543.6F, 664.4F, No),
    /* 3 */ ranged(601, 540.9F, 661.1F, No),
    /* 4 */ ranged(597, 537.3F, 656.7F, No),
    /* 5 */ ranged(0, -100000, 110000, No),
    /* 6 */ ranged(697, 627.3F, 766.7F, No),
    /* 7 */ ranged(743, 668.7F, 817.3F, No),
    /* 8 */ ranged(221, 198.9F, 243.1F, No),
    /* 9 */ ranged(1000, 660, 1450.9F, No),
    /* 10 */ ranged(1000, 900, 1100, No),
    /* 11 */ ranged(0, -400, 400, No),
    /* 12 */ ranged(0, -400, 400, No),
    /* 13 */ ranged(0, -400, 400, No),
    /* 14 */ ranged(0, -400, 400, No),
    /* 15 */ ranged(0, -400, 400, No),
    /* 16 */ ranged(0, -400, 400, No),
    /* 17 */ ranged(0, -400, 400, No),
    /* 18 */ ranged(0, -400, 400, No),
    /* 19 */ ranged(0, -400, 3400, No),
    /* 20 */ ranged(0, -30, 30, No),
}};

// itemCount is taken from the table size, so it cannot disagree with the rows passed in; the span
// refers to the constexpr arrays above, which live for the whole program.
constexpr GroupSpec makeGroup(int number, std::string_view word, std::string_view upgradeWord,
                              int modelItems, int backupRecords, bool holdsDoubles,
                              std::span<const ItemSpec> items)
{
    return GroupSpec{number, word, upgradeWord, modelItems, backupRecords,
                     static_cast<int>(items.size()), holdsDoubles, items};
}

// Row order must follow the group numbers from 1 up, because groupByNumber indexes by position.
// Counts differ between the model and the backup: sys has 18 and 17, prt 16 and 19, and Calib 1
// and 20. Calib's limits mostly sit 10% either side of the default, so 604 gives 543.6 to 664.4.
constexpr std::array<GroupSpec, kGroupCount> groups{{
    makeGroup(Cnf, "cnf", "CNF", 18, 19, false, cnfItems),
    makeGroup(Sys, "sys", "SYS", 18, 17, false, sysItems),
    makeGroup(Set, "set", "SET", 17, 17, true, setItems),
    makeGroup(Cnt, "cnt", "CNT", 16, 16, false, cntItems),
    makeGroup(Lim, "lim", "LIM", 8, 8, false, limItems),
    makeGroup(Reg, "reg", "REG", 12, 12, false, regItems),
    makeGroup(Prt, "prt", "PRT", 16, 19, false, prtItems),
    makeGroup(Vpf, "vpf", "VPF", 9, 9, false, vpfItems),
    makeGroup(Calib, "Calib", "CAL", 1, 20, false, calibItems),
}};

// Compares ASCII letters without regard to case; the cast to unsigned char keeps std::tolower
// defined for bytes above 127.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::span<const GroupSpec> settingGroups()
{
    return groups;
}

// Groups are numbered from 1, so 0, negatives and anything above kGroupCount give null.
const GroupSpec* groupByNumber(int group)
{
    if (group < 1 || group > kGroupCount)
        return nullptr;
    return &groups[static_cast<std::size_t>(group - 1)];
}

// Matches either the lower-case word or the upgrade word without regard to case, so "CAL", "cal"
// and "calib" all find the Calib group; the first matching row wins.
const GroupSpec* groupByWord(std::string_view word)
{
    for (const GroupSpec& g : groups) {
        if (sameIgnoringCase(word, g.word) || sameIgnoringCase(word, g.upgradeWord))
            return &g;
    }
    return nullptr;
}

// Gives no value for an unknown group, or for an item that the group's item lookup rejects.
std::optional<double> defaultValue(int group, int item)
{
    const GroupSpec* g = groupByNumber(group);
    if (g == nullptr)
        return std::nullopt;
    const ItemSpec* spec = g->item(item);
    if (spec == nullptr)
        return std::nullopt;
    return spec->defaultValue;
}

} // namespace tarn::settings
