/*
 * Tests SettingsStore, which keeps a working copy of each regulator setting beside an EEPROM copy,
 * both starting at the shared defaults from settingGroups. edit applies limits and read-only
 * flags, while setValue bypasses them and writes the EEPROM only when asked. powerCycle then
 * brings back the EEPROM values.
 */
#include "tools/regsim/settings_store.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::regsim;

namespace {

TEST(SettingsStore, StartsWithTheSharedDefaultsInWorkingCopyAndEeprom)
{
    SettingsStore store;
    const QJsonObject state = store.toJson();
    for (const auto& group : tarn::settings::settingGroups()) {
        const QJsonArray eeprom =
            state.value(QString::fromLatin1(group.word.data(), qsizetype(group.word.size()))).toObject().value("eeprom").toArray();
        // Items are numbered from 1, and the EEPROM array is indexed from 0.
        for (int n = 1; n <= group.regulatorItems; ++n) {
            SCOPED_TRACE(std::string(group.word) + " " + std::to_string(n));
            const auto expected = static_cast<qint32>(group.item(n)->defaultValue);
            EXPECT_EQ(store.value(group.number, n), expected);
            EXPECT_EQ(eeprom.at(n - 1).toInteger(), expected);
        }
    }
    // An item beyond the group and group 0 both give no value.
    EXPECT_FALSE(store.value(5, 9).has_value());
    EXPECT_FALSE(store.value(0, 1).has_value());
}

TEST(SettingsStore, LimitsClampEditsButNotTheControlChannel)
{
    SettingsStore store;
    // A minimum above the maximum is refused.
    EXPECT_FALSE(store.setLimits(1, 11, ItemLimits{10, 5, false}));
    ASSERT_TRUE(store.setLimits(1, 11, ItemLimits{950, 6000, false}));
    // An edit above the maximum is reported as stored, but is clamped to 6000.
    EXPECT_EQ(store.edit(1, 11, 7000), EditOutcome::Stored);
    EXPECT_EQ(store.value(1, 11), 6000);
    // setValue ignores the limits.
    EXPECT_TRUE(store.setValue(1, 11, 7000, false));
    EXPECT_EQ(store.value(1, 11), 7000);
    // Bounds of nullopt with the last flag true make the item read-only, and an edit then changes
    // nothing.
    ASSERT_TRUE(store.setLimits(1, 11, ItemLimits{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(store.edit(1, 11, 1), EditOutcome::ReadOnly);
    EXPECT_EQ(store.value(1, 11), 7000);
    EXPECT_EQ(store.edit(1, 20, 1), EditOutcome::NoSuchItem);
}

TEST(SettingsStore, SetValueCanWriteTheEepromToo)
{
    SettingsStore store;
    store.setValue(4, 3, 250, true);
    store.setValue(4, 4, 4100, false);
    store.powerCycle();
    EXPECT_EQ(store.value(4, 3), 250);
    // 4100 was never written to the EEPROM, so power-up restores the EEPROM value instead.
    EXPECT_EQ(store.value(4, 4), 5900);
}

} // namespace
