/*
 * Tests the settings model: each group's command word and item count, the fixed word lists,
 * UnitSettings item access that refuses anything outside a group along with its rounding rule, and
 * that ApplyDefaultSettings overwrites every value with the start-up table.
 */
#include "configurator/link/settings_model.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

TEST(SettingsModel, GroupsHaveTheirWordsAndSizes)
{
    const struct {
        SettingGroup group;
        const char* word;
        int items;
    } groups[] = {
        {SettingGroup::Cnf, "cnf", 18}, {SettingGroup::Sys, "sys", 18}, {SettingGroup::Set, "set", 17},
        {SettingGroup::Cnt, "cnt", 16}, {SettingGroup::Lim, "lim", 8},  {SettingGroup::Reg, "reg", 12},
        {SettingGroup::Prt, "prt", 16}, {SettingGroup::Vpf, "vpf", 9},  {SettingGroup::Calib, "Calib", 1},
    };
    for (const auto& g : groups) {
        EXPECT_EQ(GroupWord(g.group), QString::fromLatin1(g.word));
        EXPECT_EQ(ItemCount(g.group), g.items) << g.word;
    }
    // Index 8 is the ninth entry, the one paired with Calib in the group order used here.
    EXPECT_EQ(UpgradeGroupNames().at(8), QStringLiteral("CAL"));
    EXPECT_EQ(CommandWords().size(), 11);
    // The command words end in a space, so a group word can follow directly, giving for example
    // "Read cnf" as it appears on the wire.
    EXPECT_EQ(CommandWords().at(0), QStringLiteral("Read "));
    EXPECT_EQ(CommandWords().at(1), QStringLiteral("Edit "));
    // The list has 11 entries, and the last one is empty.
    EXPECT_EQ(CommandWords().at(10), QString());
    // Numbers just below and just above the nine groups map to no group.
    EXPECT_FALSE(SettingGroupFromNumber(0));
    EXPECT_FALSE(SettingGroupFromNumber(10));
}

TEST(SettingsModel, ItemAccessStaysInsideTheGroup)
{
    UnitSettings s;
    // Items are 1-based: reg item 12 is stored at RegValues[11].
    EXPECT_TRUE(s.setItem(SettingGroup::Reg, 12, 1100));
    EXPECT_EQ(s.RegValues[11], 1100);
    // Anything past a group's last item (reg 13, Calib 2, vpf 10) or below item 1 is refused and
    // changes nothing.
    EXPECT_FALSE(s.setItem(SettingGroup::Reg, 13, 1));
    EXPECT_FALSE(s.setItem(SettingGroup::Calib, 2, 1));
    EXPECT_FALSE(s.setItem(SettingGroup::Cnf, 0, 1));
    EXPECT_FALSE(s.item(SettingGroup::Vpf, 10).has_value());
    // Integer groups round half to even; the set group keeps the fraction.
    s.setItem(SettingGroup::Cnf, 1, 2.5);
    s.setItem(SettingGroup::Set, 1, 2.5);
    EXPECT_EQ(s.CnfValues[0], 2);
    EXPECT_DOUBLE_EQ(s.SetValues[0], 2.5);
    EXPECT_DOUBLE_EQ(*s.item(SettingGroup::Cnf, 1), 2.0);
}

TEST(SettingsModel, DefaultsMatchTheStartUpTable)
{
    UnitSettings s;
    // Filled with -7 first so the test proves defaults overwrite existing values; zero defaults
    // such as Cnf 1 would otherwise pass on a fresh object.
    s.CnfValues.fill(-7);
    ApplyDefaultSettings(s);
    const struct {
        SettingGroup group;
        int item;
        double value;
    } samples[] = {
        {SettingGroup::Cnf, 1, 0},     {SettingGroup::Cnf, 11, 1200}, {SettingGroup::Cnf, 18, 5000},
        {SettingGroup::Sys, 5, 2},     {SettingGroup::Sys, 18, 0},    {SettingGroup::Set, 2, 1200},
        {SettingGroup::Set, 11, -1000}, {SettingGroup::Set, 15, -600}, {SettingGroup::Cnt, 4, 5900},
        {SettingGroup::Lim, 5, 15000}, {SettingGroup::Reg, 5, 136959}, {SettingGroup::Reg, 9, 2109382},
        {SettingGroup::Reg, 12, 1100}, {SettingGroup::Prt, 8, 208},   {SettingGroup::Vpf, 9, 300},
        {SettingGroup::Calib, 1, 0},
    };
    // Dereferenced directly, because every sampled item must exist.
    for (const auto& d : samples)
        EXPECT_DOUBLE_EQ(*s.item(d.group, d.item), d.value) << GroupWord(d.group).toStdString() << " " << d.item;
}

} // namespace
