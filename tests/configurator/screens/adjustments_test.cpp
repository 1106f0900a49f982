// The Setting Adjustments screen and the screen refresh against the simulated regulator.
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::RecordingView;
using tarn::screens::test::ScreensTest;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// The message expected when a power factor is typed between -0.6 and 0.6.
const QString PfRanges = QStringLiteral("The input value is out of the range\r\n"
                                        "The setting range should be either between -1 and -0.6\r\n"
                                        "or between 0.6 and 1\r\n");

class AdjustmentsTest : public ScreensTest {
protected:
    // Every test starts with the Adjustments screen shown.
    void SetUp() override
    {
        ScreensTest::SetUp();
        show(adjustments);
    }
    // The arrays are zero-based, so index 10 holds cnf item 11 and index 11 holds reg item 12.
    void setSensing(qint32 cnf11, qint32 reg12)
    {
        state.UnitSettings.CnfValues[10] = cnf11;
        state.UnitSettings.RegValues[11] = reg12;
    }
};

TEST_F(AdjustmentsTest, TheAvrSetpointRangeFollowsSensingAndBand)
{
    struct Case {
        qint32 cnf11;
        qint32 reg12;
        double low;
        double high;
        const char* help;
    };
    // The limits work out as the setpoint cnf11 / 10 plus or minus cnf11 x reg12 / 10000. 1200 and
    // 1000 give 120 ± 12. 800 and 1500 give 80 ± 12, with the low end raised to 85. 6000 and 1500
    // give 600 ± 90, with the high end held at 660. SetValues[2] and [3] keep the low and high
    // limits.
    const Case cases[] = {
        {1200, 1000, 108, 132, "Setpoint Voltage from 108 to132 in 0.1 steps."},
        {800, 1500, 85, 92, "Setpoint Voltage from 85 to92 in 0.1 steps."},
        {6000, 1500, 510, 660, "Setpoint Voltage from 510 to660 in 0.1 steps."},
    };
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        setSensing(c.cnf11, c.reg12);
        adjustments.Activate();
        EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], c.low);
        EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], c.high);
        boxes.expect(QString::fromLatin1(c.help), QStringLiteral("TarnQ750"), Answer::Ok);
        // A double click on the first box shows the range help, which the scripted answer closes
        // with Ok.
        adjustments.DoubleClick(0);
    }
}

TEST_F(AdjustmentsTest, ConnectedEnterSendsReadsBackAndRefreshes)
{
    start();
    setSensing(1200, 1000);
    ASSERT_TRUE(sim->setItem(QStringLiteral("reg"), 12, 1000));
    ScriptedAnswerer boxes;
    adjustments.Activate();
    const qsizetype before = heardLines().size();
    // 125.5 goes out as 1255, ten times the typed value, and is then read back into SetValues[1],
    // the model's set item 2.
    enter(adjustments, 0, QStringLiteral("125.5"));
    EXPECT_EQ(heardLines().mid(before), (QStringList{"Edit set 2=1255", "Read set 2="}));
    EXPECT_EQ(state.UnitSettings.SetValues[1], 1255);
    EXPECT_EQ(adjustmentsView.texts[0], QStringLiteral("125.5"));

    // Outside 108 to 132: refused, nothing goes out.
    boxes.expect(QStringLiteral("The input value is out of the range\r\n          Max Value: 132\r\n"
                                "           Min Value: 108"),
                 QStringLiteral("Input Error"), Answer::Ok);
    const qsizetype afterSend = heardLines().size();
    // 140 lies above 132, so nothing is sent and the box keeps its last accepted text.
    enter(adjustments, 0, QStringLiteral("140"));
    EXPECT_EQ(heardLines().size(), afterSend);
    EXPECT_EQ(adjustmentsView.texts[0], QStringLiteral("125.5"));
}

TEST_F(AdjustmentsTest, OfflineEnterStoresEachBoxScaled)
{
    struct Case {
        int box;
        const char* typed;
        tarn::link::SettingGroup group;
        int item;
        double stored;
    };
    using G = tarn::link::SettingGroup;
    // Each typed value is stored times the box's scale: 2.5 becomes 250 on set 6, -50.5 becomes
    // -505 on set 10 and -0.8 becomes -800 on set 14.
    const Case cases[] = {
        {1, "2.5", G::Set, 6, 250},     {2, "-50.5", G::Set, 10, -505}, {3, "-0.8", G::Set, 14, -800},
        {4, "12.5", G::Reg, 12, 1250},  {5, "4.25", G::Cnt, 10, 425},   {6, "30", G::Cnt, 3, 3000},
        {8, "55.5", G::Cnt, 4, 5550},   {9, "2.5", G::Cnt, 5, 250},     {12, "15", G::Cnt, 14, 1500},
    };
    start();
    // With the port closed, the entries change only the model.
    state.CommPortOpen = false;
    state.UnitSettings.SetValues[6] = 0;
    state.UnitSettings.SetValues[7] = 1000;
    adjustments.RefreshTextBoxes();
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        enter(adjustments, c.box, QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(state.UnitSettings.item(c.group, c.item).value_or(-1), c.stored) << c.typed;
    }
    // Offline, none of the entries reached the simulated regulator.
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(AdjustmentsTest, PowerFactorBox)
{
    state.UnitSettings.SetValues[13] = -1000;
    // Refresh shows -1000 as 1.000 and stores it back as 1000.
    adjustments.RefreshTextBoxes();
    EXPECT_EQ(adjustmentsView.texts[3], QStringLiteral("1.000"));
    EXPECT_EQ(state.UnitSettings.SetValues[13], 1000);
    for (const char* typed : {"0.5", "-0.5"}) {
        ScriptedAnswerer boxes;
        boxes.expect(PfRanges, QStringLiteral("Input Error"), Answer::Ok);
        // Both values lie between -0.6 and 0.6, so the box then shows 1 and the model stays at
        // 1000.
        enter(adjustments, 3, QString::fromLatin1(typed));
        EXPECT_EQ(adjustmentsView.texts[3], QStringLiteral("1")) << typed;
        EXPECT_EQ(state.UnitSettings.SetValues[13], 1000) << typed;
        // Clears the failed box left by the refused entry before the next value is typed.
        editing.clearFailedBox();
    }
}

TEST_F(AdjustmentsTest, ActivationReadsAndLaysOutTheGroups)
{
    tarn::test::RegSimOptions options;
    options.model = QStringLiteral("Tarn Q750-A");
    start(options);
    state.UnitIsModelA = true;
    // All layout bits are pending, so activation lays out the screen for the A model.
    connectionState.ModelLayoutPending = tarn::link::ModelLayoutAllScreens;
    ScriptedAnswerer boxes;
    adjustments.Activate();
    // The status poll comes first, then each read in the order the screen asks for it.
    const QStringList expected{"STATUS",       "Read set 6=",  "Read set 10=", "Read set 2=", "Read set 14=",
                               "Read reg 12=", "Read cnt 10=", "Read cnt 3=",  "Read cnt 4=", "Read cnt 5=",
                               "Read cnf 6=",  "Read cnf 7="};
    EXPECT_EQ(heardLines(), expected);
    // Box 2 and its label frame are enabled only when cnf item 6 is 1.
    const bool varPf = state.UnitSettings.CnfValues[5] == 1;
    EXPECT_EQ(adjustmentsView.IsBoxEnabled(2), varPf);
    EXPECT_EQ(adjustmentsView.frameEnabled[qMakePair(QStringLiteral("Label2"), 0)], varPf);
    EXPECT_FALSE(adjustmentsView.frameVisible.value({QStringLiteral("fraSettings"), 7}, true));
    // Activation clears bit 2 of the pending layout.
    EXPECT_EQ(connectionState.ModelLayoutPending & 2, 0);

    // A tab click still reads the voltage matching speed.
    const qsizetype before = heardLines().size();
    adjustments.TabClicked();
    EXPECT_TRUE(heardLines().mid(before).contains(QStringLiteral("Read cnt 8=")));
    // The tab click's read leaves the link not busy.
    EXPECT_FALSE(state.CommBusy);
}

TEST_F(AdjustmentsTest, OfflineTabClickRecomputesTheLimitsAndKeepsItsTab)
{
    ScriptedAnswerer boxes; // no message
    setSensing(1200, 1000);
    adjustments.TabClicked();
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 108);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], 132);
    EXPECT_FALSE(state.CommBusy);

    // Unload keeps the current tab, and the next activation shows it again whatever the view held
    // in between.
    adjustmentsView.tab = 2;
    adjustments.Unload();
    adjustmentsView.tab = 0;
    adjustments.Activate();
    EXPECT_EQ(adjustmentsView.tab, 2);
}

TEST_F(AdjustmentsTest, TheAvrBoxFallsBackToTheModelBelowEightyFive)
{
    ScriptedAnswerer boxes;
    state.UnitSettings.SetValues[1] = 1200;
    // 80 is below 85, so entering another box replaces it with the model's 1200, shown as 120.
    adjustmentsView.texts[0] = QStringLiteral("80");
    enter(adjustments, 4, QStringLiteral("10"));
    EXPECT_EQ(adjustmentsView.texts[0], QStringLiteral("120"));
}

TEST_F(AdjustmentsTest, RefreshScreenLoadsEachScreen)
{
    ScriptedAnswerer boxes;
    setSensing(1200, 150);
    RefreshScreen(screens, state, mainWindow, mainWindow, tarn::link::Screen::Adjustments);
    // 1200 and 150 give a band of 180, so the limits are 120 ± 1.8, which is 118.2 to 121.8.
    EXPECT_DOUBLE_EQ(state.AvrBand, 180);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 118.2);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], 121.8);
    EXPECT_EQ(mainWindow.calls.last(), QStringLiteral("ShowCurrentScreen"));

    // The Analysis screen's box array gets the setpoint of the tab in front.
    RecordingView analysis{{4, 7, 9, 10}};
    screens.AddBoxArray(3, analysis);
    mainWindow.analysisTab = 3;
    state.UnitSettings.SetValues[13] = 800;
    RefreshScreen(screens, state, mainWindow, mainWindow, tarn::link::Screen::Analysis);
    EXPECT_EQ(analysis.texts[10], QStringLiteral("0.8"));

    // Connected, the protection options stay as they are; offline they follow the model.
    state.UnitSettings.PrtValues[2] = 0;
    protectionView.options[QStringLiteral("opOELShutdown")] = 1;
    state.CommPortOpen = true;
    RefreshScreen(screens, state, mainWindow, mainWindow, tarn::link::Screen::Protection);
    EXPECT_EQ(protectionView.options[QStringLiteral("opOELShutdown")], 1);
    state.CommPortOpen = false;
    RefreshScreen(screens, state, mainWindow, mainWindow, tarn::link::Screen::Protection);
    EXPECT_EQ(protectionView.options[QStringLiteral("opOELShutdown")], 0);

    // cnf item 2 set to 1 selects the phase option.
    state.UnitSettings.CnfValues[1] = 1;
    RefreshScreen(screens, state, mainWindow, mainWindow, tarn::link::Screen::SystemConfig);
    EXPECT_EQ(systemView.options[QStringLiteral("opPhase")], 1);
}

} // namespace
