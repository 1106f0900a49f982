// The System Configuration screen against the simulated regulator.
#include "configurator/screens/offline_store.h"
#include "configurator/screens/screen_texts.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/support/screens_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::screens;
using tarn::screens::test::RecordingView;
using tarn::screens::test::ScreensTest;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Every test here starts with System Configuration in front but without the simulator; each test
// that needs the regulator calls start itself.
class SystemConfigTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        show(systemConfig);
    }
};

TEST_F(SystemConfigTest, SensingValuesMoveOntoTheBandsTheRegulatorAccepts)
{
    // cnfItem is the item number as sent on the wire, and stored is the model value expected after
    // the Enter.
    struct Case {
        int box;
        const char* typed;
        const char* shown;
        const char* wire; // nothing for the sensing current, which stays in the model
        int cnfItem;
        qint32 stored;
    };
    // Typed values move onto the nearest allowed band and go on the wire times ten: 150 lies past
    // the 100 to 140 band and becomes 140, sent as 1400; 190 becomes 200, 565 becomes 560. The
    // sensing current moves onto 1 or 5 A: 2 gives 1, stored 1000, and 4 gives 5, stored 5000.
    const Case cases[] = {
        {3, "150", "140", "Edit cnf 11=1400", 11, 1400}, {3, "190", "200", "Edit cnf 11=2000", 11, 2000},
        {3, "300", "280", "Edit cnf 11=2800", 11, 2800}, {3, "450", "450", "Edit cnf 11=4500", 11, 4500},
        {3, "590", "600", "Edit cnf 11=6000", 11, 6000}, {3, "90", "100", "Edit cnf 11=1000", 11, 1000},
        {3, "565", "560", "Edit cnf 11=5600", 11, 5600}, {4, "2", "1", nullptr, 18, 1000},
        {4, "4", "5", nullptr, 18, 5000},
    };
    start();
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        // Counted before the Enter so that only the lines this entry caused are compared.
        const qsizetype before = heardLines().size();
        enter(systemConfig, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(systemView.texts[c.box], QString::fromLatin1(c.shown)) << c.typed;
        const QStringList heard = heardLines().mid(before);
        EXPECT_EQ(heard, c.wire ? QStringList{QString::fromLatin1(c.wire)} : QStringList{}) << c.typed;
        // The wire numbers items from 1 and CnfValues from 0, so item 11 is index 10.
        EXPECT_EQ(state.UnitSettings.CnfValues[static_cast<std::size_t>(c.cnfItem - 1)], c.stored) << c.typed;
    }
}

TEST_F(SystemConfigTest, OfflineEnterStoresIntoTheModelAndSendsNothing)
{
    start();
    // The port stays open, but with CommPortOpen false the screen works offline, so an empty
    // heardLines proves nothing was sent.
    state.CommPortOpen = false;
    ScriptedAnswerer boxes;
    enter(systemConfig, 0, QStringLiteral("12.5"));
    enter(systemConfig, 1, QStringLiteral("250"));
    enter(systemConfig, 3, QStringLiteral("190"));
    // The ratios are stored times 100 (12.5 gives 1250, 250 gives 2500); the sensing voltage 190
    // moves to 200 and is stored times ten as 2000.
    EXPECT_EQ(state.UnitSettings.CnfValues[13], 1250);
    EXPECT_EQ(state.UnitSettings.CnfValues[14], 2500);
    EXPECT_EQ(state.UnitSettings.CnfValues[10], 2000);
    EXPECT_TRUE(heardLines().isEmpty());
    // The rated kVAR follows every Enter: 200 V x sqrt 3 x 5 A x 12.5 x 250 / 1000 x 0.6.
    EXPECT_EQ(systemView.texts[5], QStringLiteral("3247.60"));
}

TEST_F(SystemConfigTest, RefusedEntriesBringTheOldValueBackAndSendNothing)
{
    struct Case {
        int box;
        const char* typed;
        const char* message;
    };
    // The refusal text for every PT ratio case; the sensing voltage case brings its own message.
    const QString ptRange = QStringLiteral("The input value is out of the range\r\n"
                                           "          Max Value: 150\r\n"
                                           "           Min Value: 1");
    const Case cases[] = {
        {0, "151", nullptr}, {0, "0.99", nullptr}, {0, "-", nullptr}, {0, "5-", nullptr}, {0, "1.2.3", nullptr},
        // A lone "-" in the sensing voltage box is no number to move onto a band.
        {3, "-", "The input value is out of the range\r\n          Max Value: 600\r\n           Min Value: 100"},
    };
    start();
    // Refusals are expected to show "12" and "120", not these preset texts, so what comes back is
    // not a copy of the text in the box.
    systemView.texts[0] = QStringLiteral("12.00");
    systemView.texts[3] = QStringLiteral("120.0");
    // A copy of all the configuration values, to check that no refusal changed any of them.
    const auto cnf = state.UnitSettings.CnfValues;
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        // Each case expects exactly one Input Error box, answered OK.
        boxes.expect(c.message ? QString::fromLatin1(c.message) : ptRange, QStringLiteral("Input Error"), Answer::Ok);
        const QString old = systemView.texts[c.box];
        enter(systemConfig, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(systemView.texts[c.box], c.box == 0 ? QStringLiteral("12") : QStringLiteral("120")) << c.typed;
        EXPECT_TRUE(heardLines().isEmpty()) << c.typed;
        EXPECT_EQ(state.UnitSettings.CnfValues, cnf) << c.typed;
        // Each refusal leaves the editing state marked with a failed box; clearing it and
        // restoring the text makes the next case start fresh.
        editing.clearFailedBox();
        systemView.texts[c.box] = old;
    }
}

TEST_F(SystemConfigTest, ARefusalAfterAnEnterInTheSameBoxBringsBackWhatWasSent)
{
    struct Case {
        const char* name;
        ScreenController* screen;
        RecordingView* view;
        int box;
        const char* sent;
        const char* refusal;
        const char* shownAfter;
    };
    // In each case the first Enter carries a valid value, the second entry of 200 is out of range,
    // and the box must show the first value again.
    const Case cases[] = {
        {"PT ratio", &systemConfig, &systemView, 0, "2.5",
         "The input value is out of the range\r\n          Max Value: 150\r\n           Min Value: 1", "2.5"},
        {"AVR setpoint", &adjustments, &adjustmentsView, 0, "125",
         "The input value is out of the range\r\n          Max Value: 132\r\n           Min Value: 108", "125"},
    };
    start();
    // Sets the sensing voltage to 120.0 V and the regulator item 12 to 1000 both in the model and
    // in the simulator before the screens activate.
    state.UnitSettings.CnfValues[10] = 1200;
    state.UnitSettings.RegValues[11] = 1000;
    ASSERT_TRUE(sim->setItem(QStringLiteral("reg"), 12, 1000));
    // The same screens run connected and then offline, so the second pass also shows that nothing
    // from the first pass is brought back.
    for (const bool connected : {true, false}) {
        state.CommPortOpen = connected;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (connected ? " sent" : " stored"));
            ScriptedAnswerer boxes;
            show(*c.screen);
            c.screen->Activate();
            // Into the box once, then two entries without leaving it.
            c.screen->FocusIn(c.box);
            c.view->SetBoxText(c.box, QString::fromLatin1(c.sent));
            c.screen->KeyPress(c.box, KeyEnter);
            // The refusal is expected only before the second Enter, so the first Enter must show
            // no box.
            boxes.expect(QString::fromLatin1(c.refusal), QStringLiteral("Input Error"), Answer::Ok);
            c.view->SetBoxText(c.box, QStringLiteral("200"));
            c.screen->KeyPress(c.box, KeyEnter);
            EXPECT_EQ(c.view->texts[c.box], QString::fromLatin1(c.shownAfter));
            editing.clearFailedBox();
        }
    }
}

TEST_F(SystemConfigTest, ActivationReadsTheSensingItemsAndKeepsTheSensingCurrent)
{
    start();
    // Index 17 is configuration item 18, the sensing current; 1000 stands for 1 A, as in the first
    // test.
    state.UnitSettings.CnfValues[17] = 1000; // 1 A, entered earlier
    // All screens are marked as needing the model layout; after activation the bit for this screen
    // must be cleared.
    connectionState.ModelLayoutPending = tarn::link::ModelLayoutAllScreens;
    ScriptedAnswerer boxes;
    systemConfig.Activate();
    const QStringList heard = heardLines();
    const QStringList reads{"Read cnf 2=", "Read cnf 5=", "Read cnf 11=", "Read cnf 14=", "Read cnf 15=",
                            "Read cnf 17="};
    // The reads must come as one unbroken run in this order, wherever it starts in the traffic,
    // and the next line must be an "Edit cnt 7=" write.
    qsizetype at = heard.indexOf(reads.front());
    ASSERT_GE(at, 0) << heard.join(u'|').toStdString();
    EXPECT_EQ(heard.mid(at, reads.size()), reads);
    EXPECT_TRUE(heard.mid(at + reads.size()).first().startsWith(QLatin1String("Edit cnt 7=")));
    // The STATUS comes from the polling main window, so activation also ran an alarm poll.
    EXPECT_TRUE(heard.contains(QStringLiteral("STATUS")));

    EXPECT_EQ(state.UnitSettings.CnfValues[17], 1000);
    // Item 18 is not among the reads, so the box shows 1 from the model value of 1000.
    EXPECT_EQ(systemView.texts[4], QStringLiteral("1"));
    EXPECT_TRUE(systemView.frameVisible.value({QStringLiteral("fraSystemConfig1"), 6}));
    EXPECT_EQ(connectionState.ModelLayoutPending & 1, 0);
    EXPECT_EQ(systemView.boxColours[4], ConnectedColour);
    EXPECT_TRUE(systemView.alarmTimerOn);
    EXPECT_TRUE(state.EditsEnabled);
    EXPECT_FALSE(waitBox.visible);
    EXPECT_TRUE(mainWindow.calls.contains(QStringLiteral("SetFactoryMenuVisible(false)")));
}

TEST_F(SystemConfigTest, ModelAHidesTheBusRatioAndSkipsItsRead)
{
    start();
    state.UnitIsModelA = true;
    connectionState.ModelLayoutPending = tarn::link::ModelLayoutAllScreens;
    ScriptedAnswerer boxes;
    systemConfig.Activate();
    // The default of true makes the check fail if the frame was never set at all.
    EXPECT_FALSE(systemView.frameVisible.value({QStringLiteral("fraSystemConfig1"), 6}, true));
    // Item 17 is the read that model A skips along with the hidden frame.
    EXPECT_FALSE(heardLines().contains(QStringLiteral("Read cnf 17=")));
}

TEST_F(SystemConfigTest, OptionClicks)
{
    start();
    ScriptedAnswerer boxes;
    // Index 4 is item 5, the generator frequency; the model and the option both say 1, so clicking
    // it again sends nothing.
    state.UnitSettings.CnfValues[4] = 1;
    systemView.options[QStringLiteral("opGenFrequency")] = 1; // "50 Hz" again
    systemConfig.OptionClicked(QStringLiteral("opGenFrequency"));
    EXPECT_TRUE(heardLines().isEmpty());

    // The phase changes from 0 to 1 and is sent as item 2, the limiter as "Edit sys 8=0", and a
    // STATUS poll follows; the whole traffic must be exactly these three lines.
    state.UnitSettings.CnfValues[1] = 0;
    systemView.options[QStringLiteral("opPhase")] = 1;
    systemConfig.OptionClicked(QStringLiteral("opPhase"));
    systemView.options[QStringLiteral("opLimiter")] = 0;
    systemConfig.OptionClicked(QStringLiteral("opLimiter"));
    EXPECT_EQ(heardLines(), (QStringList{"Edit cnf 2=1", "Edit sys 8=0", "STATUS"}));
    EXPECT_EQ(state.UnitSettings.CnfValues[1], 1);
}

TEST_F(SystemConfigTest, AnOptionChangedWhileEditsAreOffIsPutBack)
{
    start();
    ScriptedAnswerer boxes;
    // With edits off the option is set back to the model value 0, the model keeps 0 and nothing is
    // sent.
    state.EditsEnabled = false;
    state.UnitSettings.CnfValues[1] = 0;
    systemView.options[QStringLiteral("opPhase")] = 1;
    systemConfig.OptionClicked(QStringLiteral("opPhase"));
    EXPECT_EQ(systemView.options[QStringLiteral("opPhase")], 0);
    EXPECT_EQ(state.UnitSettings.CnfValues[1], 0);
    EXPECT_TRUE(heardLines().isEmpty());
}

TEST_F(SystemConfigTest, OfflineOptionClickTellsAndStores)
{
    // No start here, so there is no simulator and the fixture's port is closed: the click tells
    // the user with an information box, still stores 1 into the model, and leaves edits enabled.
    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("             The communication is not available.\r\n\r\n"
                                "Please read instructions and then open the Comm Port."),
                 QStringLiteral("TarnQ750"), Answer::Ok);
    systemView.options[QStringLiteral("opPhase")] = 1;
    systemConfig.OptionClicked(QStringLiteral("opPhase"));
    EXPECT_EQ(state.UnitSettings.CnfValues[1], 1);
    EXPECT_TRUE(state.EditsEnabled);
    EXPECT_EQ(boxes.shown().front().icon, tarn::ui::Icon::Information);
}

TEST_F(SystemConfigTest, RangeHelpTexts)
{
    // Each help text ends with a space and is shown with the TarnQ750 title.
    const std::pair<int, const char*> cases[] = {
        {0, "Generator Sensing PT Ratio setting from 1.00 to 150.00 in 0.01 steps. "},
        {1, "Generator Sensing CT Ratio setting from 1.0 to 1000.0 in 0.1 steps. "},
        {3, "Regulator Sensing Voltage setting on PT secondary: 100  to 140, 200 to 280, 340 to 560, or 600 V in "
            "0.1 V steps. "},
        {4, "Regulator Sensing Current setting: 1 or 5 A. "},
    };
    for (const auto& [box, text] : cases) {
        ScriptedAnswerer boxes;
        boxes.expect(QString::fromLatin1(text), QStringLiteral("TarnQ750"), Answer::Ok);
        systemConfig.DoubleClick(box);
    }
    // With no box expected, a double-click on the rated kVAR box must show nothing.
    ScriptedAnswerer none;
    systemConfig.DoubleClick(5); // the rated kVAR has no help
}

} // namespace
