// Sending the active screen's edit to the simulated regulator.
#include "configurator/link/avr_limits.h"
#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_sender.h"
#include "platform/ui/busy_pointer.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/transfer/support/regsim_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::screens::AcceptedSensingVoltageText;
using tarn::screens::SendScreenData;
using tarn::ui::ScriptedAnswerer;

namespace {

// Screen numbers derived from the Screen enum, so the tests follow any renumbering.
constexpr int SystemConfigScreen = ScreenNumber(Screen::SystemConfig);
constexpr int AdjustmentsScreen = ScreenNumber(Screen::Adjustments);
constexpr int ControlGainScreen = ScreenNumber(Screen::ControlGain);
constexpr int AnalysisScreen = ScreenNumber(Screen::Analysis);
constexpr int ProtectionScreen = ScreenNumber(Screen::Protection);

class ScreenSendTest : public tarn::link::test::RegsimTransferTest {
protected:
    // Sets both the tag and the index of the current screen, plus its active box, so the send
    // treats that screen and box as the one being edited.
    void showScreen(int screen, int activeBox)
    {
        mainWindow.currentScreenTag = ScreenFromNumber(screen);
        mainWindow.currentScreenIndex = *ScreenFromNumber(screen);
        screens.activeBox = activeBox;
    }

    // Whatever way SendScreenData ended, nothing of it is left behind.
    void expectCleanedUp(bool commBusyBefore = false)
    {
        // The wait box ends hidden, with its caption set back to "Reading from TarnQ750".
        EXPECT_FALSE(waitBox.visible);
        EXPECT_EQ(waitBox.caption, QStringLiteral("Reading from TarnQ750"));
        // CommBusy returns to whatever it was before the send, not simply to false.
        EXPECT_EQ(state.CommBusy, commBusyBefore);
        EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
    }
};

TEST_F(ScreenSendTest, AnAdjustmentIsSentReadBackAndTheScreenRefreshed)
{
    start();
    ScriptedAnswerer boxes;
    showScreen(AdjustmentsScreen, 0);
    // 125.5 goes out as 1255 (tenths) and is read back before the screen is refreshed.
    screens.set(AdjustmentsScreen, 0, "125.5");
    state.AvrBand = 1000;
    SendScreenData(traffic);
    EXPECT_EQ(heardLines(), (QStringList{"Edit set 2=1255", "Read set 2="}));
    EXPECT_EQ(state.UnitSettings.SetValues[1], 1255);
    // With AvrBand at 1000 the derived settings at indexes 2 and 3 become 110 and 130, even though
    // only item 2 was edited.
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[2], 110.0);
    EXPECT_DOUBLE_EQ(state.UnitSettings.SetValues[3], 130.0);
    EXPECT_EQ(screens.calls, QStringList{"RefreshTextBoxes(1)"});
    EXPECT_EQ(waitBox.captions.mid(0, 2), (QStringList{"Checking TarnQ750 comm", "Sending to TarnQ750"}));
    expectCleanedUp();
}

TEST_F(ScreenSendTest, SensingBoxesMoveOntoAcceptedValuesFirst)
{
    start();
    ScriptedAnswerer boxes;
    showScreen(SystemConfigScreen, 3);
    screens.set(SystemConfigScreen, 3, "150");
    SendScreenData(traffic);
    // A typed 150 is moved to the accepted 140, stored as 1400, and AvrBand is recomputed from it.
    EXPECT_EQ(screens.text(SystemConfigScreen, 3), QStringLiteral("140"));
    EXPECT_EQ(state.UnitSettings.CnfValues[10], 1400);
    EXPECT_DOUBLE_EQ(state.AvrBand, ComputeAvrBand(1400, state.UnitSettings.RegValues[11]));

    // The sensing current is the model's alone.
    showScreen(SystemConfigScreen, 4);
    screens.set(SystemConfigScreen, 4, "2");
    SendScreenData(traffic);
    // Box 4 is put back to the model's value, and nothing is sent for it; 1 is shown for a stored
    // 1000.
    EXPECT_EQ(screens.text(SystemConfigScreen, 4), QStringLiteral("1"));
    EXPECT_EQ(state.UnitSettings.CnfValues[17], 1000);
    // Over both sends only the sensing voltage went out.
    EXPECT_EQ(heardLines(), QStringList{"Edit cnf 11=1400"});
    expectCleanedUp();
}

TEST_F(ScreenSendTest, UserDefinedGainsSendOnlyWhatChanged)
{
    start();
    ASSERT_TRUE(sim->setItem("reg", 11, 2100));
    state.UnitSettings.RegValues[10] = 2100;
    ScriptedAnswerer boxes;
    showScreen(ControlGainScreen, 2);
    screens.set(ControlGainScreen, 0, "21");
    screens.set(ControlGainScreen, 1, "214");     // reg 4 as stored
    screens.set(ControlGainScreen, 2, "1500");    // reg 5 changed
    // Box 3 is scaled by 100: 1710.5 rounds to 1710, which differs from the stored 1711 and is
    // therefore sent.
    screens.set(ControlGainScreen, 3, "17.105");  // reg 6: 1710.5 rounds to 1710, stored 1711
    screens.set(ControlGainScreen, 4, "1");       // reg 8 as stored
    SendScreenData(traffic);
    // Box 2 is also scaled by 100 (1500 becomes 150000); the unchanged gains send nothing.
    EXPECT_EQ(heardLines(), (QStringList{"Edit reg 5=150000", "Edit reg 6=1710"}));
    // After the send the changed boxes are rewritten in the screen's format, and the focus moves
    // to the last one.
    EXPECT_EQ(screens.calls, (QStringList{"SetActiveBoxIndex(1)", "SetBoxText(2,2,1500)", "SetBoxText(2,3,17.1)",
                                          "FocusBox(2,3)"}));
    expectCleanedUp();
}

TEST_F(ScreenSendTest, EveryWayOutCleansUp)
{
    struct Case {
        const char* name;
        int screen;
        int box;
        int textScreen;
        int textBox;
        const char* text;
    };
    // Each case leaves the send with nothing to transmit: an unreadable entry, a missing source
    // box, or a screen that has no editable settings.
    const Case cases[] = {
        {"protection box with a lone minus", ProtectionScreen, 15, ProtectionScreen, 15, "-"},
        {"gain box 4 with two points", ControlGainScreen, 1, ControlGainScreen, 4, "1.2.3"},
        {"analysis box without its source box", AnalysisScreen, 66, AnalysisScreen, 4, "120"},
        {"metering screen", 5, 1, 5, 1, "1"},
    };
    start();
    state.UnitSettings.RegValues[10] = 2100;
    for (const Case& c : cases) {
        ScriptedAnswerer boxes;
        screens.texts.clear();
        // The gains as stored, so only box 4 could make a difference.
        screens.set(ControlGainScreen, 0, "21");
        screens.set(ControlGainScreen, 1, "214");
        screens.set(ControlGainScreen, 2, "1369.59");
        screens.set(ControlGainScreen, 3, "17.11");
        showScreen(c.screen, c.box);
        screens.set(c.textScreen, c.textBox, QString::fromLatin1(c.text));
        SendScreenData(traffic);
        EXPECT_TRUE(heardLines().isEmpty()) << c.name;
        // The wait box came up exactly once, even though the send stopped early.
        EXPECT_EQ(waitBox.shows, 1) << c.name;
        expectCleanedUp();
        // Resets the counter so that the next case counts only its own shows.
        waitBox.shows = 0;
    }
    // CommBusy that was up before stays up.
    state.CommBusy = true;
    showScreen(ControlGainScreen, 1);
    SendScreenData(traffic);
    // A CommBusy that was already set before the send must survive it.
    expectCleanedUp(true);
}

TEST_F(ScreenSendTest, WithoutAConnectionOnlyTheMessageAndTheClosedMenus)
{
    start();
    state.CommPortOpen = false;
    // Metering is on here to show that the closed port also turns metering off.
    state.MeteringOn = true;
    showScreen(AdjustmentsScreen, 0);
    screens.set(AdjustmentsScreen, 0, "120");
    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Comm Port is not open!   Please logon the TarnQ750."), QStringLiteral("TarnQ750"));
    SendScreenData(traffic);
    // Without a connection the menus switch to their offline state and the metering controls are
    // disabled, in that order.
    EXPECT_EQ(mainWindow.calls, (QStringList{"ApplyConnectionMenus(false)", "EnableMeteringControls(false)"}));
    EXPECT_FALSE(state.MeteringOn);
    EXPECT_TRUE(heardLines().isEmpty());
    expectCleanedUp();
}

TEST_F(ScreenSendTest, AConnectionWhosePortWentAwaySaysSo)
{
    start();
    // The link is still started, but its port is closed underneath it, which gives a different
    // message and title from the not-open case.
    holder.port().close();
    showScreen(AdjustmentsScreen, 0);
    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Communication port is not open"), QStringLiteral("Send data to ORVA"));
    SendScreenData(traffic);
    EXPECT_TRUE(heardLines().isEmpty());
    expectCleanedUp();
}

TEST(SensingVoltage, TypedValuesMoveOntoAcceptedOnes)
{
    struct Case {
        double typed;
        const char* shown;
    };
    // Values such as 100, 139, 250, 340 and 560 are kept as typed. Others are moved onto an
    // accepted value: 150 becomes 140, 170 becomes 200, and 580 becomes 600.
    for (const Case c : {Case{150, "140"}, Case{90, "100"}, Case{300, "280"}, Case{590, "600"}, Case{250, "250"},
                         Case{99.9, "100"}, Case{100, "100"}, Case{139, "139"}, Case{170, "200"}, Case{339, "280"},
                         Case{340, "340"}, Case{560, "560"}, Case{580, "600"}}) {
        // The typed text is passed alongside the number, so a value that is kept is shown in its
        // own form.
        const QString typed = QString::number(c.typed);
        EXPECT_EQ(AcceptedSensingVoltageText(c.typed, typed), QString::fromLatin1(c.shown)) << c.typed;
    }
}

} // namespace
