/*
 * Checks the SavedSettings backup table: how many records each group holds, and that
 * InitSavedSettingsBounds sets Low/High from the range table, leaves Value alone and can safely
 * run twice. Also checks which items IsRestoredItem selects with and without the model-A flag, and
 * which set items IsSkippedSetItem marks.
 */
#include "configurator/link/saved_settings.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

// These counts are the backup's own. Cnf, Prt and Calib hold 19, 19 and 20 records, whereas
// ItemCount gives those groups 18, 16 and 1 in the settings model test.
TEST(SavedSettings, HoldsTheBackupRecordCounts)
{
    const SavedSettings saved;
    const std::pair<SettingGroup, std::size_t> counts[] = {
        {SettingGroup::Cnf, 19}, {SettingGroup::Sys, 17}, {SettingGroup::Set, 17},
        {SettingGroup::Cnt, 16}, {SettingGroup::Lim, 8},  {SettingGroup::Reg, 12},
        {SettingGroup::Prt, 19}, {SettingGroup::Vpf, 9},  {SettingGroup::Calib, 20},
    };
    for (const auto& [group, count] : counts)
        EXPECT_EQ(saved.records(group).size(), count) << GroupWord(group).toStdString();
}

TEST(SavedSettings, BoundsComeFromTheRangeTableAndLeaveValuesAlone)
{
    SavedSettings saved;
    // Value is set before the bounds are initialised, to prove initialisation does not overwrite
    // it (checked at the end).
    saved.record(SettingGroup::Cnf, 11)->Value = 1234;
    InitSavedSettingsBounds(saved);
    // Running it a second time must produce the same bounds, so repeated initialisation is
    // harmless.
    InitSavedSettingsBounds(saved);
    const struct {
        SettingGroup group;
        int item;
        float low;
        float high;
    } bounds[] = {
        {SettingGroup::Cnf, 1, -100000, 100000}, {SettingGroup::Cnf, 11, 950, 6000},
        {SettingGroup::Cnf, 19, -100000, 100000}, {SettingGroup::Sys, 14, 0, 2},
        {SettingGroup::Set, 2, 950, 6000},        {SettingGroup::Cnt, 7, 0, 1500000},
        {SettingGroup::Reg, 11, 100, 2100},       {SettingGroup::Prt, 12, 105, 120},
        {SettingGroup::Prt, 19, -100000, 100000}, {SettingGroup::Vpf, 1, -100000, 100000},
        {SettingGroup::Calib, 2, 543.6F, 664.4F}, {SettingGroup::Calib, 5, -100000, 110000},
        {SettingGroup::Calib, 9, 660, 1450.9F},   {SettingGroup::Calib, 15, -400, 400},
        {SettingGroup::Calib, 19, -400, 3400},    {SettingGroup::Calib, 20, -30, 30},
    };
    for (const auto& b : bounds) {
        const SavedSettingRecord* r = saved.record(b.group, b.item);
        ASSERT_NE(r, nullptr);
        // Low and High are float, so fractional expectations carry the F suffix: 543.6 as a double
        // would not equal the float 543.6F.
        EXPECT_EQ(r->Low, b.low) << GroupWord(b.group).toStdString() << " " << b.item;
        EXPECT_EQ(r->High, b.high) << GroupWord(b.group).toStdString() << " " << b.item;
    }
    EXPECT_EQ(saved.record(SettingGroup::Cnf, 11)->Value, 1234.0F);
    // Calib has exactly 20 records, so item 21 gives nullptr instead of a record.
    EXPECT_EQ(saved.record(SettingGroup::Calib, 21), nullptr);
}

TEST(SavedSettings, RestoredItemsFollowTheModel)
{
    const struct {
        SettingGroup group;
        int item;
        bool plain;
        bool modelA;
    } cases[] = {
        {SettingGroup::Cnf, 5, true, true},   // default range, still restored
        {SettingGroup::Cnf, 9, false, false}, // own range, not restored
        {SettingGroup::Cnf, 17, true, false},
        {SettingGroup::Sys, 8, true, true},
        {SettingGroup::Sys, 9, true, false},
        {SettingGroup::Sys, 17, true, false},
        {SettingGroup::Cnt, 7, true, false},
        {SettingGroup::Reg, 7, true, true},
        {SettingGroup::Reg, 1, false, false},
        {SettingGroup::Set, 5, false, false},
        {SettingGroup::Calib, 1, false, false},
        {SettingGroup::Cnf, 40, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRestoredItem(c.group, c.item, false), c.plain) << GroupWord(c.group).toStdString() << " " << c.item;
        EXPECT_EQ(IsRestoredItem(c.group, c.item, true), c.modelA) << GroupWord(c.group).toStdString() << " " << c.item;
    }
}

TEST(SavedSettings, SkippedSetItems)
{
    // Covers all 17 set records; ten of them are skipped.
    for (int item = 1; item <= 17; ++item) {
        const bool skipped = item == 5 || item == 7 || item == 8 || item == 9 || item == 11 || item == 12
                             || item == 13 || item == 15 || item == 16 || item == 17;
        EXPECT_EQ(IsSkippedSetItem(item), skipped) << item;
    }
    // Item 0 lies below the 1-based range and is not treated as skipped.
    EXPECT_FALSE(IsSkippedSetItem(0));
}

} // namespace
