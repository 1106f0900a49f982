/*
 * Checks the static table of setting groups: each group's number, its lower-case and upgrade
 * words, its model, backup and regulator item counts, the defaults of its items, their backup
 * ranges and their restore rules. Groups are found by number through groupByNumber or by word
 * through groupByWord, and items inside a group are numbered from 1 through item(n). Several tests
 * walk every group and every regulator item, so a change to the table shows up in the range,
 * restore and skip rules as well as in the direct lookups.
 */
#include "configurator/link/defaults/settings_defaults.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tarn::settings;

namespace {

// One expected row per group: its number, its two words and its three item counts.
struct GroupCounts {
    int group;
    const char* word;
    const char* upgradeWord;
    int modelItems;
    int backupRecords;
    int regulatorItems;
};

TEST(SettingsDefaults, GroupsHoldTheCountsOfModelBackupAndRegulator)
{
    // Calib is the one group whose upgrade word ("CAL") is not its word upper-cased. Counts can
    // differ within a group, for example Cnf has 18 model items but 19 backup and regulator
    // records.
    const GroupCounts expected[] = {
        {Cnf, "cnf", "CNF", 18, 19, 19}, {Sys, "sys", "SYS", 18, 17, 18},
        {Set, "set", "SET", 17, 17, 17}, {Cnt, "cnt", "CNT", 16, 16, 16},
        {Lim, "lim", "LIM", 8, 8, 8},    {Reg, "reg", "REG", 12, 12, 12},
        {Prt, "prt", "PRT", 16, 19, 19}, {Vpf, "vpf", "VPF", 9, 9, 9},
        {Calib, "Calib", "CAL", 1, 20, 20},
    };
    // The table must hold exactly these nine groups, no more.
    ASSERT_EQ(settingGroups().size(), std::size(expected));
    for (const GroupCounts& e : expected) {
        SCOPED_TRACE(e.word);
        const GroupSpec* g = groupByNumber(e.group);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->number, e.group);
        EXPECT_EQ(g->word, e.word);
        EXPECT_EQ(g->upgradeWord, e.upgradeWord);
        EXPECT_EQ(g->modelItems, e.modelItems);
        EXPECT_EQ(g->backupRecords, e.backupRecords);
        EXPECT_EQ(g->regulatorItems, e.regulatorItems);
        // The items list holds one entry per regulator item, so item(n) for n from 1 to
        // regulatorItems is always present.
        EXPECT_EQ(static_cast<int>(g->items.size()), e.regulatorItems);
        // Only the Set group holds doubles.
        EXPECT_EQ(g->holdsDoubles, e.group == Set);
    }
}

TEST(SettingsDefaults, NumbersOutsideTheGroupsFindNothing)
{
    // Group numbers 0, 10 and -1 fall outside the table and find nothing.
    EXPECT_EQ(groupByNumber(0), nullptr);
    EXPECT_EQ(groupByNumber(10), nullptr);
    EXPECT_EQ(groupByNumber(-1), nullptr);
    // Items are numbered from 1. For Cnf's 19 items, item(0) and item(20) are null while item(19)
    // exists.
    EXPECT_EQ(groupByNumber(Cnf)->item(0), nullptr);
    EXPECT_EQ(groupByNumber(Cnf)->item(20), nullptr);
    EXPECT_NE(groupByNumber(Cnf)->item(19), nullptr);
    // defaultValue gives an empty optional both for an item past the group's end (Lim has 8) and
    // for an unknown group.
    EXPECT_FALSE(defaultValue(Lim, 9).has_value());
    EXPECT_FALSE(defaultValue(11, 1).has_value());
}

TEST(SettingsDefaults, WordsAreFoundInAnyCaseAndTheUpgradeWordToo)
{
    const std::pair<const char*, int> cases[] = {
        {"cnf", Cnf}, {"CNF", Cnf}, {"Cnf", Cnf}, {"sys", Sys},   {"SET", Set},
        {"cnt", Cnt}, {"LIM", Lim}, {"reg", Reg}, {"PrT", Prt},   {"vpf", Vpf},
        {"Calib", Calib}, {"CALIB", Calib}, {"CAL", Calib}, {"cal", Calib},
    };
    for (const auto& [word, group] : cases) {
        SCOPED_TRACE(word);
        const GroupSpec* g = groupByWord(word);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->number, group);
    }
    // Matching ignores case but not length: a prefix, an extended word, a trailing space or the
    // empty string finds nothing.
    for (const char* word : {"", "ca", "cnff", "cn", "xyz", "calibr", "cnf "}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(groupByWord(word), nullptr);
    }
}

TEST(SettingsDefaults, StartUpDefaultsOfTheModel)
{
    struct Case {
        int group;
        int item;
        double value;
    };
    // One or two items of every group, the negative ones, the largest ones and an
    // item that the defaults leave at zero.
    const Case cases[] = {
        {Cnf, 1, 0},      {Cnf, 11, 1200},   {Cnf, 18, 5000},   {Sys, 5, 2},
        {Sys, 18, 0},     {Set, 2, 1200},    {Set, 3, 1020},    {Set, 4, 1380},
        {Set, 11, -1000}, {Set, 15, -600},   {Set, 17, 1},      {Cnt, 4, 5900},
        {Cnt, 7, 10000},  {Cnt, 16, 10},     {Lim, 5, 15000},   {Lim, 8, 250},
        {Reg, 5, 136959}, {Reg, 9, 2109382}, {Reg, 12, 1100},   {Prt, 8, 208},
        {Prt, 16, 120},   {Vpf, 5, 19},      {Vpf, 9, 300},     {Calib, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.item));
        ASSERT_TRUE(defaultValue(c.group, c.item).has_value());
        // Compared exactly as doubles. The listed values are whole numbers, including the negative
        // ones in Set.
        EXPECT_EQ(*defaultValue(c.group, c.item), c.value);
    }
}

// A regulator that holds these defaults must pass the upgrade backup's range test:
// otherwise every upgrade of a fresh regulator would refuse to restore its settings or
// stop at the calibration check. Items that are not restored may lie outside (reg item 9
// does), since their test has no consequence.
TEST(SettingsDefaults, EveryDefaultThatTheBackupTestsLiesInsideItsRange)
{
    for (const GroupSpec& g : settingGroups()) {
        for (int n = 1; n <= g.regulatorItems; ++n) {
            SCOPED_TRACE(std::string(g.word) + " " + std::to_string(n));
            const ItemSpec& spec = *g.item(n);
            // Every item's range must be well formed, including items that are not restored.
            EXPECT_LE(spec.low, spec.high);
            // Calib items are checked whatever their restore rule; other groups skip items that
            // are not restored.
            if (g.number != Calib && !spec.isRestored(false))
                continue;
            // The default is cast to float because the range bounds are floats, so the check uses
            // the precision the backup test works in.
            EXPECT_GE(static_cast<float>(spec.defaultValue), spec.low);
            EXPECT_LE(static_cast<float>(spec.defaultValue), spec.high);
        }
    }
}

TEST(SettingsDefaults, BackupRangesAndRestoreRules)
{
    struct Case {
        int group;
        int item;
        float low;
        float high;
        bool restored;
        // isRestored takes a model flag. Some items, such as Cnf 17, Sys 9 and Cnt 7, are restored
        // only when it is false.
        bool restoredForModelA;
    };
    const Case cases[] = {
        {Cnf, 2, 0, 1, true, true},
        {Cnf, 5, kDefaultLow, kDefaultHigh, true, true},
        {Cnf, 9, 0, 100000, false, false},
        {Cnf, 17, 100, 15000, true, false},
        {Cnf, 19, kDefaultLow, kDefaultHigh, false, false},
        {Sys, 8, kDefaultLow, kDefaultHigh, true, true},
        {Sys, 9, 0, 1, true, false},
        {Sys, 17, 0, 1, true, false},
        {Set, 14, -1000, 1000, true, true},
        {Cnt, 7, 0, 1500000, true, false},
        {Cnt, 13, 90, 900, true, true},
        {Lim, 3, kDefaultLow, kDefaultHigh, false, false},
        {Reg, 7, kDefaultLow, kDefaultHigh, true, true},
        {Prt, 12, 105, 120, true, true},
        {Prt, 14, kDefaultLow, kDefaultHigh, false, false},
        {Vpf, 9, 0, 100000, true, true},
        {Calib, 2, 543.6F, 664.4F, false, false},
        {Calib, 9, 660, 1450.9F, false, false},
        {Calib, 19, -400, 3400, false, false},
        {Calib, 20, -30, 30, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.item));
        const ItemSpec& spec = *groupByNumber(c.group)->item(c.item);
        EXPECT_EQ(spec.low, c.low);
        EXPECT_EQ(spec.high, c.high);
        EXPECT_EQ(spec.isRestored(false), c.restored);
        EXPECT_EQ(spec.isRestored(true), c.restoredForModelA);
    }
}

TEST(SettingsDefaults, OnlyTheListedSetItemsAreSkippedByTheBackup)
{
    const std::set<int> skippedSet{5, 7, 8, 9, 11, 12, 13, 15, 16, 17};
    for (const GroupSpec& g : settingGroups()) {
        for (int n = 1; n <= g.regulatorItems; ++n) {
            SCOPED_TRACE(std::string(g.word) + " " + std::to_string(n));
            // Exactly the listed Set items carry skippedInBackup, and no item of any other group
            // does.
            const bool expected = g.number == Set && skippedSet.count(n) > 0;
            EXPECT_EQ(g.item(n)->skippedInBackup, expected);
            if (expected) {
                // A skipped item must also never be restored when the model flag is false.
                EXPECT_FALSE(g.item(n)->isRestored(false));
            }
        }
    }
}

} // namespace
