// Typed values stored into the model while no connection is open.
#include "configurator/screens/offline_store.h"

#include "tests/configurator/link/transfer/support/offline_context.h"

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::screens::StoreTextBoxValue;
using tarn::link::test::OfflineContext;

namespace {

// A text box key, the typed text, the group and one-based item it should land in, and the value
// expected there.
struct StoreCase {
    int key;
    const char* text;
    SettingGroup group;
    int item;
    double stored;
};

// Each case runs on a fresh OfflineContext, so no store can see another case's result.
class StoreTextBoxValueTest : public ::testing::TestWithParam<StoreCase> {};

// The typed number is multiplied by its item's scale; for rounded items a half goes to the even
// neighbour: key 0 scales by 100, so 0.125 gives 12.5 and then 12, while 0.135 gives 13.5 and then
// 14.
TEST_P(StoreTextBoxValueTest, StoresTheScaledValueRoundedHalfToEven)
{
    const StoreCase& c = GetParam();
    OfflineContext offline;
    StoreTextBoxValue(offline.traffic, c.key, QString::fromLatin1(c.text));
    EXPECT_EQ(offline.state.UnitSettings.item(c.group, c.item), c.stored) << "key " << c.key << " text " << c.text;
    // The wait box was shown exactly once and is hidden again after the store.
    EXPECT_FALSE(offline.waitBox.visible);
    EXPECT_EQ(offline.waitBox.shows, 1);
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndRounding, StoreTextBoxValueTest,
    ::testing::Values(
        // A product that lands on a half goes to the even neighbour, judged on its decimal value.
        StoreCase{0, "0.125", SettingGroup::Cnf, 14, 12}, StoreCase{0, "0.135", SettingGroup::Cnf, 14, 14},
        StoreCase{0, "1.015", SettingGroup::Cnf, 14, 102}, StoreCase{0, "0.145", SettingGroup::Cnf, 14, 14},
        StoreCase{1, "2.25", SettingGroup::Cnf, 15, 22}, StoreCase{1, "-2.35", SettingGroup::Cnf, 15, -24},
        StoreCase{3, "120", SettingGroup::Cnf, 11, 1200}, StoreCase{4, "5", SettingGroup::Cnf, 18, 5000},
        // Set items keep the product as a double, unrounded.
        StoreCase{9, "-0.8", SettingGroup::Set, 14, -800.0}, StoreCase{6, "120.55", SettingGroup::Set, 2, 1205.5},
        StoreCase{42, "7", SettingGroup::Prt, 6, 7}, StoreCase{45, "2.5", SettingGroup::Prt, 16, 25},
        StoreCase{41, "6.15", SettingGroup::Lim, 2, 6150}, StoreCase{33, "", SettingGroup::Reg, 7, 0},
        StoreCase{12, "3abc", SettingGroup::Cnt, 3, 300},
        // The engine unloading boxes reach the items their screen's sender uses.
        StoreCase{16, "58.5", SettingGroup::Cnt, 13, 5850}, StoreCase{17, "1.2", SettingGroup::Cnt, 16, 120},
        StoreCase{19, "4", SettingGroup::Cnt, 15, 400}));

// Keys with no item, including -1 and 100, leave every item of every group as it was, yet the wait
// box still shows once.
TEST(StoreTextBoxValue, KeysWithoutAnItemChangeNothingButStillShowTheWaitBox)
{
    for (const int key : {5, 20, 34, 40, 46, -1, 100}) {
        OfflineContext offline;
        // A full copy taken before the store, so any change anywhere would show up.
        const UnitSettings before = offline.state.UnitSettings;
        StoreTextBoxValue(offline.traffic, key, QStringLiteral("12"));
        // Groups and items are numbered from 1, so both loops run to their counts inclusive.
        for (int group = 1; group <= SettingGroupCount; ++group) {
            for (int item = 1; item <= ItemCount(SettingGroup(group)); ++item)
                EXPECT_EQ(offline.state.UnitSettings.item(SettingGroup(group), item),
                          before.item(SettingGroup(group), item))
                    << "key " << key << " changed group " << group << " item " << item;
        }
        EXPECT_EQ(offline.waitBox.shows, 1) << key;
        EXPECT_FALSE(offline.waitBox.visible) << key;
    }
}

// Keys 22, 23 and 24 each store all three gain boxes from screen 2, and the 999 passed in is not
// stored: 12.5 becomes 1250, 0.335 gives 33.5 and then 34, and 7 becomes 700.
TEST(StoreTextBoxValue, AnyGainKeyStoresAllThreeGainBoxes)
{
    for (const int key : {22, 23, 24}) {
        OfflineContext offline;
        offline.screens.set(2, 1, QStringLiteral("12.5"));
        offline.screens.set(2, 2, QStringLiteral("0.335"));
        offline.screens.set(2, 3, QStringLiteral("7"));
        // The passed text differs from every box, so the checks prove the boxes were read.
        StoreTextBoxValue(offline.traffic, key, QStringLiteral("999"));
        EXPECT_EQ(offline.state.UnitSettings.RegValues[3], 1250) << key;
        EXPECT_EQ(offline.state.UnitSettings.RegValues[4], 34) << key;
        EXPECT_EQ(offline.state.UnitSettings.RegValues[5], 700) << key;
    }
}

} // namespace
