// Every box of every settings screen, walked through its screen's one table: the
// refresh, the offline store, the send to the simulated regulator and the print-out
// agree on the box's group, item, scale and format.
#include "configurator/link/common/number_format.h"
#include "configurator/link/common/number_routines.h"
#include "configurator/link/protocol.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/screens/box_tables.h"
#include "configurator/screens/offline_store.h"
#include "configurator/screens/printout/settings_lines.h"
#include "configurator/screens/screen_sender.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarn::screens;
using tarn::link::Screen;
using tarn::link::SettingGroup;
using tarn::screens::test::ScreensTest;

namespace {

QString Describe(Screen screen, const BoxRule& rule)
{
    return QStringLiteral("screen %1 box %2").arg(tarn::link::ScreenNumber(screen)).arg(rule.index);
}

class BoxTableTest : public ScreensTest {
protected:
    ScreenController& controllerOf(Screen screen)
    {
        return *screens.Screen(tarn::link::ScreenNumber(screen));
    }

    // A value inside the box's first range, on the grid of its check format.
    double sampleValue(const BoxRule& rule)
    {
        const BoxRanges ranges = *rule.ranges(state);
        const double inside = ranges.first.min + (ranges.first.max - ranges.first.min) * 0.37;
        return tarn::link::FormatNumber(inside, rule.checkFormat, u'.').toDouble();
    }

    // The item as the model holds a box value: value x scale, integer groups rounded.
    double stored(const BoxSetting& setting, double value) const
    {
        const double scaled = tarn::link::ScaledDecimal(value, setting.scale);
        return setting.group == SettingGroup::Set ? scaled : tarn::link::RoundToInt32(scaled);
    }

    QStringList printOut()
    {
        // The print-out's lines of the bus and voltage matching settings show only
        // while connected to a unit that is not the A model.
        const bool open = state.CommPortOpen;
        state.CommPortOpen = true;
        state.UnitIsModelA = false;
        const QStringList lines = printout::SettingSectionLines(state);
        state.CommPortOpen = open;
        return lines;
    }

    // The rows that show a setting, for every settings screen.
    std::vector<std::pair<Screen, const BoxRule*>> settingRows() const
    {
        std::vector<std::pair<Screen, const BoxRule*>> rows;
        for (const Screen screen : SettingsScreens) {
            for (const BoxRule& rule : BoxTable(screen)) {
                if (rule.setting)
                    rows.emplace_back(screen, &rule);
            }
        }
        return rows;
    }
};

TEST_F(BoxTableTest, EverySettingBoxHasItsOwnKeyAndItem)
{
    std::set<int> keys;
    std::set<std::pair<int, int>> items;
    for (const auto& [screen, rule] : settingRows()) {
        const int key = SettingKey(screen, rule->index);
        EXPECT_TRUE(keys.insert(key).second) << Describe(screen, *rule).toStdString();
        EXPECT_TRUE(items.insert({int(rule->setting->group), rule->setting->item}).second)
            << Describe(screen, *rule).toStdString();
        const auto named = BoxOfKey(key);
        ASSERT_TRUE(named.has_value()) << key;
        EXPECT_EQ(named->first, screen);
        EXPECT_EQ(named->second, rule->index);
        EXPECT_FALSE(rule->displayFormat.isEmpty()) << Describe(screen, *rule).toStdString();
    }
    // 5 System Configuration, 14 Setting Adjustments, 13 Control Gain, 5 Protection.
    EXPECT_EQ(keys.size(), 37u);
}

TEST_F(BoxTableTest, RefreshStoreAndPrintOutAgreeOnEveryBox)
{
    tarn::ui::ScriptedAnswerer boxes;
    for (const auto& [screen, rule] : settingRows()) {
        const BoxSetting& setting = *rule->setting;
        const QString where = Describe(screen, *rule);
        const double value = sampleValue(*rule);
        ScreenController& controller = controllerOf(screen);

        // Refresh: the model's item / scale in the display format.
        state.UnitSettings.setItem(setting.group, setting.item, stored(setting, value));
        if (screen == Screen::SystemConfig) {
            // The sensing current box is filled by the screen's activation.
            show(controller);
            state.EditsEnabled = false;
            controller.Activate();
        } else {
            controller.RefreshTextBoxes();
        }
        EXPECT_EQ(controller.View().BoxText(rule->index),
                  tarn::link::FormatNumber(value, rule->displayFormat, state.DecimalSeparator))
            << where.toStdString();

        // Print-out: the one line that follows the item shows item / scale.
        const QStringList before = printOut();
        state.UnitSettings.setItem(setting.group, setting.item, stored(setting, value + 1));
        const QStringList after = printOut();
        qsizetype changed = -1;
        int changes = 0;
        for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i] != after[i]) {
                changed = i;
                ++changes;
            }
        }
        ASSERT_EQ(changes, 1) << where.toStdString();
        const QString shown = tarn::link::PlainNumber(value, state.DecimalSeparator);
        const QString printed = before[changed].mid(before[changed].indexOf(u':') + 1).trimmed();
        EXPECT_TRUE(printed.startsWith(shown) &&
                    (printed.size() == shown.size() || !printed.at(shown.size()).isDigit()))
            << where.toStdString() << ": " << printed.toStdString();

        // Offline store: the typed text x scale lands in the same item.
        state.UnitSettings.setItem(setting.group, setting.item, 0);
        const QString typed = tarn::link::FormatNumber(value, rule->checkFormat, state.DecimalSeparator);
        controller.View().SetBoxText(rule->index, typed);
        StoreTextBoxValue(transfer, SettingKey(screen, rule->index), typed);
        EXPECT_EQ(state.UnitSettings.item(setting.group, setting.item), stored(setting, value)) << where.toStdString();
    }
}

TEST_F(BoxTableTest, TheSendersSendEveryBoxAsItsItemTimesItsScale)
{
    start();
    tarn::ui::ScriptedAnswerer boxes;
    for (const auto& [screen, rule] : settingRows()) {
        const BoxSetting& setting = *rule->setting;
        const QString where = Describe(screen, *rule);
        const double value = sampleValue(*rule);
        ScreenController& controller = controllerOf(screen);
        show(controller);
        if (screen == Screen::ControlGain && rule->index >= 1 && rule->index <= 3)
            state.UnitSettings.RegValues[10] = 2100; // user-defined gains: the AVR gains go out
        const QString typed = tarn::link::FormatNumber(value, rule->checkFormat, state.DecimalSeparator);
        controller.View().SetBoxText(rule->index, typed);
        screens.SetActiveBoxIndex(rule->index);
        const qsizetype heardBefore = heardLines().size();

        EXPECT_TRUE(SendActiveScreenSetting(transfer)) << where.toStdString();

        const qint32 wire = tarn::link::ScaledInteger(value, setting.scale);
        if (screen == Screen::SystemConfig && rule->index == 4) {
            // The sensing current is the model's alone: nothing goes out for it.
            EXPECT_FALSE(heardLines().mid(heardBefore).join(u'\n').contains(QLatin1String("Edit")));
        } else {
            EXPECT_TRUE(heardLines().mid(heardBefore).contains(
                tarn::link::EditLine(tarn::link::GroupWord(setting.group), setting.item, wire)))
                << where.toStdString() << ": " << heardLines().mid(heardBefore).join(u'|').toStdString();
        }
        EXPECT_EQ(state.UnitSettings.item(setting.group, setting.item), stored(setting, value)) << where.toStdString();
    }
}

} // namespace
