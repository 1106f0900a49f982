// Reading settings from the simulated regulator: one item, a group, and everything at logon.
#include "configurator/link/transfer/logon_read.h"
#include "configurator/link/transfer/setting_reader.h"
#include "configurator/link/transfer/setting_values.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/transfer/support/regsim_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::ui::ScriptedAnswerer;

namespace {

using ReadTest = tarn::link::test::RegsimTransferTest;

// These texts must match exactly, because the answerer matches each expected box by its text and
// title.
const QString Timeout = QStringLiteral("Communications return: TIMEOUT");
const QString Refused = QStringLiteral("Communications return: ERROR");
const QString ErrorTitle = QStringLiteral("ERROR");

// A value for every item that differs from its default, so a read that misses an item shows.
qint32 distinctValue(int group, int item)
{
    // Example: group 2 item 5 gives 216. With items below 33 the 3 * item + 1 part stays under
    // 100, so no two group/item pairs share a value.
    return 100 * group + 3 * item + 1;
}

TEST_F(ReadTest, ReadingAllGroupsFillsTheModelWithTheRegulatorsValues)
{
    start();
    for (int group = 1; group <= 8; ++group) {
        for (const int item : GroupReadItems(SettingGroup(group)))
            ASSERT_TRUE(sim->setItem(GroupWord(SettingGroup(group)), item, distinctValue(group, item)));
    }
    ScriptedAnswerer boxes;
    // A copy to compare against, so any item the read should not touch is caught if it changes.
    const UnitSettings before = state.UnitSettings;
    ASSERT_TRUE(ReadAllSettings(context));

    for (int group = 1; group <= 8; ++group) {
        const auto g = SettingGroup(group);
        const auto read = GroupReadItems(g);
        for (int item = 1; item <= ItemCount(g); ++item) {
            const bool wasRead = std::find(read.begin(), read.end(), item) != read.end();
            // Set items 7, 8, 11, 12, 15 and 16 receive fixed values after the read, so they are
            // left out of the unchanged check.
            const bool fixedSetItem = g == SettingGroup::Set && QList<int>{7, 8, 11, 12, 15, 16}.contains(item);
            if (wasRead) {
                const std::optional<qint32> regulator = sim->item(GroupWord(g), item);
                ASSERT_TRUE(regulator.has_value());
                // The model holds the wire value divided by WireScale. Example: set 3 reads 1068
                // on the wire and becomes 106.8 in the model.
                EXPECT_DOUBLE_EQ(*state.UnitSettings.item(g, item) * WireScale(g, item), double(*regulator))
                    << GroupWord(g).toStdString() << " " << item;
            } else if (!fixedSetItem) {
                EXPECT_EQ(state.UnitSettings.item(g, item), before.item(g, item))
                    << "unread item changed: " << GroupWord(g).toStdString() << " " << item;
            }
        }
    }
    // The set items the regulator does not report take their fixed values.
    EXPECT_EQ(state.UnitSettings.SetValues[6], 0);
    // Indices are item - 1: SetValues[7] is set item 8.
    EXPECT_EQ(state.UnitSettings.SetValues[7], 300);
    EXPECT_EQ(state.UnitSettings.SetValues[10], -1000);
    EXPECT_EQ(state.UnitSettings.SetValues[11], 1000);
    EXPECT_EQ(state.UnitSettings.SetValues[14], -600);
    EXPECT_EQ(state.UnitSettings.SetValues[15], 600);

    EXPECT_TRUE(state.CommPortOpen);
    EXPECT_FALSE(state.CommBusy);
    // The logon read ends with nine group steps plus the final step.
    EXPECT_EQ(waitBox.progress, 9 * LogonReadGroupStep + LogonReadFinalStep);
    EXPECT_FALSE(waitBox.visible);
    EXPECT_FALSE(waitBox.progressVisible);
    EXPECT_EQ(waitBox.caption, QStringLiteral("Reading from TarnQ750"));
    EXPECT_EQ(mainWindow.calls,
              (QStringList{"SetScreenBarEnabled(false)", "ShowScreen(0)", "SetScreenBarEnabled(true)"}));
}

TEST_F(ReadTest, ASilentRegulatorStopsTheReadAfterThreeTimeOutsAndMarksTheConnectionClosed)
{
    startWithFault("mode=silent;match=Read*");
    ScriptedAnswerer boxes;
    // Three time-out boxes, then one box saying the port does not respond.
    boxes.expect(Timeout, ErrorTitle).expect(Timeout, ErrorTitle).expect(Timeout, ErrorTitle);
    boxes.expect(QStringLiteral("Comm Port is not responding."), QStringLiteral("Communication Error"));
    EXPECT_FALSE(ReadAllSettings(context));

    // The cnf read starts at item 2, then 5 and 6; the third time-out stops it before any later
    // item.
    EXPECT_EQ(heardLines(), (QStringList{"Read cnf 2=", "Read cnf 5=", "Read cnf 6="}));
    EXPECT_FALSE(state.CommPortOpen);
    EXPECT_TRUE(holder.isOpen()) << "the port itself stays open until the next open";
    // Exactly one beep, which goes with the final information box.
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_EQ(boxes.shown().back().icon, tarn::ui::Icon::Information);
    EXPECT_TRUE(mainWindow.calls.contains("ApplyConnectionMenus(false)"));
    EXPECT_TRUE(mainWindow.calls.contains("ShowDisconnectedVersion"));
    EXPECT_FALSE(state.CommBusy);
    EXPECT_FALSE(waitBox.visible);
}

TEST_F(ReadTest, AGroupStopsAtItsOwnCountOfTimeOuts)
{
    struct Case {
        SettingGroup group;
        QStringList heard;
    };
    const QList<Case> cases{
        {SettingGroup::Sys, {"Read sys 2=", "Read sys 3=", "Read sys 4="}},
        {SettingGroup::Vpf, {"Read vpf 2=", "Read vpf 3="}},
    };
    for (const Case& c : cases) {
        startWithFault("mode=silent;match=Read*");
        // Cleared so time-outs from the previous case do not count towards this one.
        state.TimeoutCount = 0;
        ScriptedAnswerer boxes;
        for (int i = 0; i < c.heard.size(); ++i)
            boxes.expect(Timeout, ErrorTitle);
        ReadSettingGroup(context, c.group);
        EXPECT_EQ(heardLines(), c.heard) << GroupWord(c.group).toStdString();
        EXPECT_TRUE(state.CommBusy) << "the caller clears it";
        // The port is released so the next case's start can open it again.
        holder.release();
    }
}

TEST_F(ReadTest, ARefusedItemIsShownAndTheReadGoesOn)
{
    // count=1 refuses only the first matching line, so the later logon of this read is unaffected.
    startWithFault("mode=reject;count=1;match=Read sys 5=");
    ASSERT_TRUE(sim->setItem("sys", 6, 77));
    ScriptedAnswerer boxes;
    boxes.expect(Refused, ErrorTitle);
    EXPECT_TRUE(ReadAllSettings(context));
    EXPECT_EQ(boxes.shown().front().icon, tarn::ui::Icon::Warning);
    // SysValues[5] is sys 6, the item after the refused one; holding 77 shows the read went on.
    EXPECT_EQ(state.UnitSettings.SysValues[5], 77);
    EXPECT_TRUE(state.CommPortOpen);
}

TEST_F(ReadTest, ASoftStartOf100IsRewrittenTo200InModelAndRegulator)
{
    start();
    for (const qint32 value : {100, 150}) {
        ASSERT_TRUE(sim->setItem("cnt", 3, value));
        ReadSettingGroup(context, SettingGroup::Cnt);
        // Only 100 is rewritten; 150 passes unchanged. The sim also holds 200 afterwards, so the
        // read writes the new value back.
        const qint32 expected = value == 100 ? 200 : value;
        EXPECT_EQ(state.UnitSettings.CntValues[2], expected) << value;
        EXPECT_EQ(sim->item("cnt", 3), expected) << value;
    }
}

TEST_F(ReadTest, ReadingOneItem)
{
    // With no count, every read of prt 4 is refused.
    startWithFault("mode=reject;match=Read prt 4=");
    ASSERT_TRUE(sim->setItem("set", 3, 1068));
    ASSERT_TRUE(sim->setItem("reg", 12, 1000));
    struct Case {
        SettingGroup group;
        int item;
        bool sent;
        bool editsEnabled;
    };
    const QList<Case> cases{
        {SettingGroup::Reg, 12, true, true},
        {SettingGroup::Set, 3, true, true},
        {SettingGroup::Prt, 4, true, false},    // refused
        {SettingGroup::Cnf, 18, false, true},   // never read
        {SettingGroup::Calib, 1, false, true},  // never read
    };
    ScriptedAnswerer boxes; // reading one item shows nothing
    for (const Case& c : cases) {
        const qsizetype before = heardLines().size();
        // Reset before each case so the result shows whether this read turned edits on.
        state.EditsEnabled = false;
        ReadSetting(context, c.group, c.item);
        // Cnf 18 and Calib 1 put nothing on the wire yet still turn edits on; only the refused prt
        // 4 leaves them off.
        EXPECT_EQ(heardSince(before).size(), c.sent ? 1 : 0) << GroupWord(c.group).toStdString() << c.item;
        EXPECT_EQ(state.EditsEnabled, c.editsEnabled) << GroupWord(c.group).toStdString() << c.item;
    }
    EXPECT_EQ(state.UnitSettings.RegValues[11], 1000);
    // The same volts as a group read gives.
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 106.8);

    // Without a connection a single-item read sends nothing and turns edits off.
    state.CommPortOpen = false;
    state.EditsEnabled = true;
    const qsizetype before = heardLines().size();
    ReadSetting(context, SettingGroup::Cnf, 11);
    EXPECT_FALSE(state.EditsEnabled);
    EXPECT_TRUE(heardSince(before).isEmpty());
}

TEST_F(ReadTest, NothingIsReadWithoutAConnectionOrWhileMeteringRuns)
{
    start();
    {
        // With metering running, the read is refused and metering is left on.
        state.MeteringOn = true;
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("Use pull-down menu Metering to Disable Metering."), QStringLiteral("TarnQ750"));
        EXPECT_FALSE(ReadAllSettings(context));
        EXPECT_TRUE(state.MeteringOn);
    }
    {
        // With the port marked closed, the read switches connection menus and metering controls
        // off and clears MeteringOn.
        state.CommPortOpen = false;
        ScriptedAnswerer boxes;
        boxes.expect(QStringLiteral("Comm Port is not open!   Please logon the TarnQ750."), QStringLiteral("TarnQ750"));
        EXPECT_FALSE(ReadAllSettings(context));
        EXPECT_FALSE(state.MeteringOn);
        EXPECT_EQ(mainWindow.calls, (QStringList{"ApplyConnectionMenus(false)", "EnableMeteringControls(false)"}));
    }
    // Neither refused read put a line on the wire.
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(ReadTest, OnTheAnalysisScreenTheReadEndsByStartingTheStepResponse)
{
    start();
    // On the analysis screen the read goes back to that screen and starts step-response metering,
    // which sets StepResponseRunning.
    mainWindow.currentScreenTag = Screen::Analysis;
    mainWindow.currentScreenIndex = Screen::Analysis;
    ScriptedAnswerer boxes;
    EXPECT_TRUE(ReadAllSettings(context));
    EXPECT_TRUE(state.StepResponseRunning);
    EXPECT_EQ(mainWindow.calls, (QStringList{"SetScreenBarEnabled(false)", "ShowScreen(3)", "ShowCurrentScreen",
                                             "RunStepResponseMetering", "SetScreenBarEnabled(true)"}));
}

} // namespace
