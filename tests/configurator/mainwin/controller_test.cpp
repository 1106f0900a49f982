/*
 * Drives MainWindowController through the ControllerParts fixture, whose view, link, state,
 * metering, screens, ops, timers and waitBox members record what the controller does and can be
 * preset to steer it. Each ControllerTest calls Start in its constructor, so every case begins on
 * screen 0 with the port closed. A test then calls one controller entry point and checks the
 * recorded calls and flags. Entries in ops.behaviour run test code inside a named operation, which
 * is how a running metering loop or a connection step is simulated in the middle of a call.
 * ScriptedAnswerer and HoldNotingAnswerer answer the message boxes, and StatusTextFromReply,
 * AlarmColourForStatus and the instruction pages are tested directly.
 */
#include "configurator/mainwin/main_window_controller.h"
#include "configurator/mainwin/instructions.h"
#include "platform/registry/registry.h"
#include "platform/ui/busy_pointer.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/mainwin/support/controller_fixture.h"

#include <gtest/gtest.h>

using namespace tarn::mainwin;
using tarn::link::Screen;
using tarn::link::ScreenNumber;
using mainwin_test::ControllerParts;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// The two captions the metering menu item switches between; the tests read the caption to tell
// whether the controller thinks metering is on.
const QString Enable = QStringLiteral("&Enable Metering");
const QString Disable = QStringLiteral("&Disable Metering");

class ControllerTest : public ::testing::Test {
protected:
    // Start runs before every test body, so the startup state (screen 0, plain caption, hidden
    // metering menu) is the baseline each test changes.
    ControllerTest() { p.controller->Start(); }
    MainWindowController& c() { return *p.controller; }
    // Gives -1 when CurrentScreen is empty, so an unset screen can never pass for screen 0.
    int current() const { return p.state.CurrentScreen ? ScreenNumber(*p.state.CurrentScreen) : -1; }
    // Checks for exactly one menu check mark and one pressed bar button, both at screen, which
    // catches marks left behind by the previous screen.
    void expectOnlyMarked(int screen)
    {
        EXPECT_EQ(p.view.checkedCount(), 1);
        EXPECT_TRUE(p.view.checked[std::size_t(screen)]);
        EXPECT_EQ(p.view.pressedCount(), 1);
        EXPECT_TRUE(p.view.pressed[std::size_t(screen)]);
    }
    ControllerParts p;
};

TEST_F(ControllerTest, StartUpShowsTheFirstScreenUnderThePlainCaptionWithTheMeteringMenuHidden)
{
    EXPECT_EQ(p.view.caption, QStringLiteral("TALLIS RADADIVI TarnQ750"));
    EXPECT_FALSE(p.view.isVisible(Control::MeteringMenu));
    EXPECT_EQ(current(), 0);
    expectOnlyMarked(0);
    // Startup neither opens the port nor runs any operation.
    EXPECT_FALSE(p.link.CommPortOpen);
    EXPECT_TRUE(p.ops.calls.isEmpty());
}

// A plain TEST rather than the fixture, because the fixture calls Start before the registry values
// could be written.
TEST(ControllerStartTest, StartUpPlacesTheWindowAtTheStoredPosition)
{
    ControllerParts p;
    tarn::registry::Registry registry;
    const QString key = QStringLiteral("Software\\Tallis\\TarnQ750\\ScreenPosition");
    // Positions are stored as text; Start must parse "1200" into placement.top 1200 and "450" into
    // placement.left 450.
    registry.setValue(tarn::registry::Root::CurrentUser, key, QStringLiteral("Top"),
                      tarn::registry::Value::fromString(QStringLiteral("1200")));
    registry.setValue(tarn::registry::Root::CurrentUser, key, QStringLiteral("Left"),
                      tarn::registry::Value::fromString(QStringLiteral("450")));
    p.controller->Start();
    EXPECT_EQ(p.view.placement.top, 1200);
    EXPECT_EQ(p.view.placement.left, 450);
}

// ------------------------------------------------------------ screen switching

enum class Via { Bar, Menu };
struct SwitchCase {
    Via via;
    int screen;
};

class SwitchTest : public ControllerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, EachScreenGetsTheCaptionOneCheckMarkAndOnePressedButton)
{
    // Twelve rows reach here: each of the six screens, once through the screen bar and once
    // through the menu.
    const SwitchCase sc = GetParam();
    // From a screen other than the one asked for, so that the switch really happens.
    c().ShowScreen(sc.screen == 2 ? Screen::Adjustments : Screen::ControlGain);
    if (sc.via == Via::Bar)
        c().ScreenButtonPressed(sc.screen);
    else
        c().ScreenMenuChosen(sc.screen);
    // The screen enum and the stored index must agree, so both are checked.
    EXPECT_EQ(current(), sc.screen);
    EXPECT_EQ(ScreenNumber(p.state.CurrentScreenIndex), sc.screen);
    EXPECT_EQ(p.view.caption, QStringLiteral("TALLIS RADADIVI TarnQ750 - Screen %1").arg(sc.screen));
    expectOnlyMarked(sc.screen);
    // After a switch the screen bar is usable again and the busy pointer is released, so a switch
    // never leaves the window locked.
    EXPECT_TRUE(p.view.isEnabled(Control::ScreenBar));
    EXPECT_FALSE(p.view.isEnabled(Control::PidButton));
    EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
    // The port is closed: the Metering screen only shows, metering does not start.
    EXPECT_FALSE(p.ops.calls.contains(QStringLiteral("RunMetering")));
    EXPECT_EQ(p.view.meteringCaption, Enable);
}

INSTANTIATE_TEST_SUITE_P(AllScreens, SwitchTest,
                         ::testing::Values(SwitchCase{Via::Bar, 0}, SwitchCase{Via::Bar, 1}, SwitchCase{Via::Bar, 2},
                                           SwitchCase{Via::Bar, 3}, SwitchCase{Via::Bar, 4}, SwitchCase{Via::Bar, 5},
                                           SwitchCase{Via::Menu, 0}, SwitchCase{Via::Menu, 1},
                                           SwitchCase{Via::Menu, 2}, SwitchCase{Via::Menu, 3},
                                           SwitchCase{Via::Menu, 4}, SwitchCase{Via::Menu, 5}));

TEST_F(ControllerTest, APressWhileBusyOnlyReleasesTheButton)
{
    // Marks the button as pressed, as a real press would, so the test can see the controller
    // release it.
    p.view.pressed[4] = true; // the press itself
    {
        // The busy pointer lives only for this scope; while it exists isBusy is true, so the press
        // arrives during a busy period.
        tarn::ui::BusyPointer busy;
        c().ScreenButtonPressed(4);
    }
    EXPECT_EQ(current(), 0);
    EXPECT_FALSE(p.view.pressed[4]);
    // No request is queued for later either: RequestedScreen keeps its startup value and the marks
    // stay on screen 0.
    EXPECT_EQ(p.metering.RequestedScreen, Screen::SystemConfig);
    expectOnlyMarked(0);
}

TEST_F(ControllerTest, PressingTheShownScreensButtonMarksItAgainWithoutReloading)
{
    // The marks are cleared first so the assertions prove the repeated press sets them again.
    p.view.checked[0] = false;
    p.view.pressed[0] = false;
    p.screens.calls.clear();
    c().ScreenButtonPressed(0);
    expectOnlyMarked(0);
    // Show without Prepare means the shown screen is redisplayed but not reloaded.
    EXPECT_FALSE(p.screens.calls.contains(QStringLiteral("Prepare(0)")));
    EXPECT_TRUE(p.screens.calls.contains(QStringLiteral("Show(0)")));
}

TEST_F(ControllerTest, LeavingTheAnalysisScreenReturnsItsSetpointToNominalFirst)
{
    // The first press moves to screen 3; the second, with the step active, stays there and must
    // not return the setpoint.
    c().ScreenButtonPressed(3);
    p.metering.AnalysisActive = true;
    c().ScreenButtonPressed(3); // staying keeps the step
    EXPECT_FALSE(p.screens.calls.contains(QStringLiteral("ReturnToNominal")));
    p.screens.calls.clear();
    c().ScreenMenuChosen(1);
    ASSERT_FALSE(p.screens.calls.isEmpty());
    // ReturnToNominal must be the first screens call on leaving, ahead of anything done for screen
    // 1, and it clears AnalysisActive.
    EXPECT_EQ(p.screens.calls.first(), QStringLiteral("ReturnToNominal"));
    EXPECT_FALSE(p.metering.AnalysisActive);
    EXPECT_EQ(current(), 1);
}

TEST_F(ControllerTest, TheAnalysisMenuEntryStartsTheStepResponseLoop)
{
    bool runningInLoop = false;
    // Records StepResponseRunning while the operation runs, proving the controller sets the flag
    // before it calls RunStepResponseMetering.
    p.ops.behaviour[QStringLiteral("RunStepResponseMetering")] = [&] { runningInLoop = p.link.StepResponseRunning; };
    c().ScreenMenuChosen(3);
    EXPECT_TRUE(runningInLoop);
    EXPECT_EQ(current(), 3);
    // The screen bar leaves that to the Analysis screen's own activation.
    p.ops.calls.clear();
    c().ScreenButtonPressed(0);
    c().ScreenButtonPressed(3);
    EXPECT_FALSE(p.ops.calls.contains(QStringLiteral("RunStepResponseMetering")));
}

// ------------------------------------------------------------ metering

class MeteringTest : public ControllerTest {
protected:
    // Opens the port so that showing the Metering screen really starts metering, unlike the
    // closed-port SwitchTest cases.
    MeteringTest() { p.link.CommPortOpen = true; }
    // The loop as the metering piece runs it: flagged while it runs, ends when asked.
    void loopRunsWhile(const std::function<void()>& insideLoop)
    {
        // The running flag is true only while insideLoop runs, so controller calls made there see
        // a metering loop in progress.
        p.ops.behaviour[QStringLiteral("RunMetering")] = [this, insideLoop] {
            p.link.MeteringRunning = true;
            insideLoop();
            p.link.MeteringRunning = false;
        };
    }
};

TEST_F(MeteringTest, TheMeteringButtonStartsMeteringOnTheMeteringScreen)
{
    bool labelsOnInLoop = false;
    int beepsBefore = 0;
    ScriptedAnswerer boxes;
    loopRunsWhile([&] {
        labelsOnInLoop = p.screens.meteringControls;
        // Captured inside the loop, so a count of 1 shows exactly one beep happened before
        // RunMetering was entered.
        beepsBefore = boxes.beeps();
        EXPECT_EQ(current(), 5);
        EXPECT_EQ(p.view.meteringCaption, Disable);
        EXPECT_TRUE(p.link.MeteringEnabled);
        EXPECT_FALSE(tarn::ui::BusyPointer::isBusy()); // the screen bar answers during metering
    });
    c().ScreenButtonPressed(5);
    EXPECT_TRUE(labelsOnInLoop);
    EXPECT_EQ(beepsBefore, 1);
}

TEST_F(MeteringTest, AnotherScreenRequestStopsRunningMeteringAndTheSecondOneSwitches)
{
    int shownInLoop = -1;
    loopRunsWhile([&] {
        // A second request made inside the loop only asks the loop to stop; shownInLoop staying 5
        // proves it does not switch.
        c().ScreenButtonPressed(0);
        shownInLoop = current();
    });
    c().ScreenButtonPressed(5);
    EXPECT_EQ(shownInLoop, 5);
    EXPECT_EQ(current(), 5);
    // After the loop ends, metering is off, the caption is back to Enable, the controls are greyed
    // and the wait box is hidden with its resting caption.
    EXPECT_FALSE(p.link.MeteringOn);
    EXPECT_EQ(p.view.meteringCaption, Enable);
    EXPECT_FALSE(p.screens.meteringControls);
    EXPECT_FALSE(p.waitBox.visible);
    EXPECT_EQ(p.waitBox.caption, tarn::link::WaitBoxRestingCaption);
    // Only a request made with no loop running switches the screen.
    c().ScreenButtonPressed(0);
    EXPECT_EQ(current(), 0);
}

TEST_F(MeteringTest, TheStopRequestEndsTheReplyTimerBeforeTheLabelsGrey)
{
    bool timerStoppedFirst = false;
    loopRunsWhile([&] {
        // Flags the reply timer as ticking inside the loop, so the test can see whether the stop
        // request cleared it.
        p.timers.MeteringTimerTick = true;
        p.screens.onReturnToNominal = nullptr;
        // Clicking the menu while the loop runs is the stop request; when it returns the timer
        // must already be stopped.
        c().MeteringEnableClicked();
        timerStoppedFirst = !p.timers.MeteringTimerTick;
    });
    c().MeteringEnableClicked();
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_EQ(p.view.meteringCaption, Enable);
    // "MeteringControls(0)" is how the screens part records the metering labels being greyed.
    EXPECT_TRUE(p.screens.calls.contains(QStringLiteral("MeteringControls(0)")));
}

// The caption shown before ToggleMetering, the MeteringOn flag, whether RunMetering must be
// called, and the caption expected afterwards.
struct ToggleCase {
    const char* caption;
    bool meteringOn;
    bool starts;
    const char* captionAfter;
};

class ToggleTest : public MeteringTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, TheCaptionAndTheFlagDecide)
{
    const ToggleCase tc = GetParam();
    p.view.meteringCaption = QString::fromLatin1(tc.caption);
    p.link.MeteringOn = tc.meteringOn;
    ScriptedAnswerer boxes;
    c().ToggleMetering();
    EXPECT_EQ(p.ops.calls.contains(QStringLiteral("RunMetering")), tc.starts);
    EXPECT_EQ(p.view.meteringCaption, QString::fromLatin1(tc.captionAfter));
}

// Metering starts only when the caption says Enable and MeteringOn is true; Disable with the flag
// false only resets the caption to Enable; Disable with the flag true, or Enable with it false,
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Combinations, ToggleTest,
                         ::testing::Values(ToggleCase{"&Enable Metering", true, true, "&Disable Metering"},
                                           ToggleCase{"&Disable Metering", false, false, "&Enable Metering"},
                                           ToggleCase{"&Disable Metering", true, false, "&Disable Metering"},
                                           ToggleCase{"&Enable Metering", false, false, "&Enable Metering"}));

// A metering flag left behind by a loop that has ended must not eat the user's request.
struct StaleCase {
    Via via;
    int screen;
};

class StaleMeteringTest : public MeteringTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleMeteringTest, ARequestAfterTheLoopEndedIsNotSwallowed)
{
    const StaleCase sc = GetParam();
    // Starts on the Metering screen with the caption, MeteringOn and MeteringRunning all saying
    // metering is on.
    c().ShowScreen(Screen::Metering);
    p.view.meteringCaption = Disable;
    p.link.MeteringOn = true;
    p.link.MeteringRunning = true;
    // No loop is active, so nothing would ever act on a deferred request; the controller must
    // switch at once and clear MeteringOn.
    p.state.MeteringLoopActive = false;
    if (sc.via == Via::Bar)
        c().ScreenButtonPressed(sc.screen);
    else
        c().ScreenMenuChosen(sc.screen);
    EXPECT_EQ(current(), sc.screen);
    EXPECT_FALSE(p.link.MeteringOn);
    EXPECT_EQ(p.view.meteringCaption, Enable);
}

// Two screens through the bar and two through the menu, so both entry points are covered.
INSTANTIATE_TEST_SUITE_P(BarAndMenu, StaleMeteringTest,
                         ::testing::Values(StaleCase{Via::Bar, 0}, StaleCase{Via::Bar, 2}, StaleCase{Via::Menu, 1},
                                           StaleCase{Via::Menu, 4}));

TEST_F(MeteringTest, MeteringMenuReturnsAStepToNominalBeforeItToggles)
{
    p.metering.AnalysisActive = true;
    QString captionAtReturn;
    // Records the caption at the moment the step is returned, which shows whether the toggle had
    // happened yet.
    p.screens.onReturnToNominal = [&] { captionAtReturn = p.view.meteringCaption; };
    ScriptedAnswerer boxes;
    c().MeteringEnableClicked();
    // The caption is still Enable, so the step went back to nominal before the toggle; metering
    // then starts.
    EXPECT_EQ(captionAtReturn, Enable);
    EXPECT_FALSE(p.metering.AnalysisActive);
    EXPECT_TRUE(p.ops.calls.contains(QStringLiteral("RunMetering")));
}

TEST_F(ControllerTest, AnalysisLabelsChangeOnlyOnTheAnalysisScreen)
{
    p.screens.calls.clear();
    // On screen 0 the request is ignored; no AnalysisLabels call is recorded at all.
    c().EnableAnalysisLabels(true);
    EXPECT_TRUE(p.screens.calls.filter(QStringLiteral("AnalysisLabels")).isEmpty());
    c().ShowScreen(Screen::Analysis);
    c().EnableAnalysisLabels(true);
    // On the Analysis screen the request is forwarded, recorded as "AnalysisLabels(1,0)".
    EXPECT_TRUE(p.screens.calls.contains(QStringLiteral("AnalysisLabels(1,0)")));
}

// ------------------------------------------------------------ menus

struct MenuModeCase {
    // The mode word passed to EnableMenus, and whether the menus should then show the connected
    // state.
    const char* mode;
    bool open;
};

class EnableMenusTest : public ControllerTest, public ::testing::WithParamInterface<MenuModeCase> {};

TEST_P(EnableMenusTest, OnlyTheWordCloseGivesTheConnectedState)
{
    const MenuModeCase mc = GetParam();
    c().EnableMenus(QString::fromLatin1(mc.mode));
    // The open item is the inverse of every connection-dependent item and of the metering menu's
    // visibility.
    EXPECT_EQ(p.view.isEnabled(Control::CommOpen), !mc.open);
    for (Control item : {Control::CommClose, Control::CommGetFromTarn, Control::CommSendToTarn, Control::CommPortConfig,
                         Control::CommPasswd, Control::GetFromTarnButton, Control::SendToTarnButton,
                         Control::EepromButton})
        EXPECT_EQ(p.view.isEnabled(item), mc.open);
    EXPECT_EQ(p.view.isVisible(Control::MeteringMenu), mc.open);
}

// "Close" is matched regardless of case, but only as the whole word: "Closed", "False" and the
// empty string all give the disconnected state.
INSTANTIATE_TEST_SUITE_P(Modes, EnableMenusTest,
                         ::testing::Values(MenuModeCase{"Close", true}, MenuModeCase{"close", true},
                                           MenuModeCase{"CLOSE", true}, MenuModeCase{"False", false},
                                           MenuModeCase{"", false}, MenuModeCase{"Closed", false}));

TEST_F(ControllerTest, ToolbarButtonZeroOnlyReportsThatItIsNotActive)
{
    ScriptedAnswerer boxes;
    // The only box expected is the not-active notice; after it no operation runs and the wait box
    // is hidden.
    boxes.expect(QStringLiteral("This button is not active."), QStringLiteral("TarnQ750"));
    p.waitBox.visible = true;
    c().ToolbarClicked(0);
    EXPECT_TRUE(p.ops.calls.isEmpty());
    EXPECT_FALSE(p.waitBox.visible);
}

TEST_F(ControllerTest, PrintingShowsBothDialogsWithoutAConnection)
{
    // The print menu and toolbar button 3 both run PrintDialogs, once each, with the port closed.
    c().FilePrint();
    c().ToolbarClicked(3);
    EXPECT_EQ(p.ops.calls, (QStringList{"PrintDialogs", "PrintDialogs"}));
}

TEST_F(ControllerTest, SendButtonOnTheConfigurationScreenRecomputesTheKvarValue)
{
    // From the startup screen, sending runs SendScreenData and then asks the screens part to
    // recompute the kvar value; the screen bar is usable afterwards.
    c().SendToTarnClicked();
    EXPECT_EQ(p.ops.calls, QStringList{"SendScreenData"});
    EXPECT_TRUE(p.screens.calls.contains(QStringLiteral("UpdateVARValue")));
    EXPECT_TRUE(p.view.isEnabled(Control::ScreenBar));
}

TEST_F(ControllerTest, PidButtonPutsTheFocusIntoTheGainBoxAfterTheWindow)
{
    c().PidClicked();
    EXPECT_EQ(p.ops.calls, QStringList{"PIDForm"});
    // The focus call must be the last screens call, made after PIDForm returns, and the busy
    // pointer is released by then.
    EXPECT_EQ(p.screens.calls.last(), QStringLiteral("FocusGainBox"));
    EXPECT_FALSE(tarn::ui::BusyPointer::isBusy());
}

TEST_F(ControllerTest, FactoryLinesNeedAConnection)
{
    // With the port closed both factory commands do nothing: no operation runs and AccessLevel
    // stays empty.
    c().FactoryDefault();
    c().FactoryReadOnly();
    EXPECT_TRUE(p.ops.calls.isEmpty());
    EXPECT_TRUE(p.link.AccessLevel.isEmpty());
}

// ------------------------------------------------------------ connection handler

TEST_F(ControllerTest, ARefusedPasswordEndsTheConnectionHandler)
{
    // The password step sets AccessLevel; "Cancel" ends the handler right after it.
    p.ops.behaviour[QStringLiteral("ShowPassword")] = [&] { p.link.AccessLevel = QStringLiteral("Cancel"); };
    c().ConnectRs232();
    EXPECT_EQ(p.ops.calls, QStringList{"ShowPassword"});
}

TEST_F(ControllerTest, AConnectionThatFailsEndsInTheCloseAndLeavesTheUpgradeOpen)
{
    // "GLOBAL" lets the handler go on; because ShowCommunications leaves the port closed, it ends
    // with CloseCommunications and the upgrade item stays enabled.
    p.ops.behaviour[QStringLiteral("ShowPassword")] = [&] { p.link.AccessLevel = QStringLiteral("GLOBAL"); };
    c().ConnectRs232();
    EXPECT_EQ(p.ops.calls, (QStringList{"ShowPassword", "ShowCommunications", "CloseCommunications"}));
    EXPECT_TRUE(p.view.isEnabled(Control::BootLoad));
}

TEST_F(ControllerTest, ANewerFirmwareStopsTheConnectionHandler)
{
    p.ops.behaviour[QStringLiteral("ShowPassword")] = [&] { p.link.AccessLevel = QStringLiteral("GLOBAL"); };
    // Setting CompatibilityLevel to 3 during ShowCommunications makes the handler stop right after
    // it, without even the close call.
    p.ops.behaviour[QStringLiteral("ShowCommunications")] = [&] { p.connection.CompatibilityLevel = 3; };
    c().ConnectRs232();
    EXPECT_EQ(p.ops.calls, (QStringList{"ShowPassword", "ShowCommunications"}));
}

TEST_F(ControllerTest, ConnectingOnTheMeteringScreenReadsEverythingAndStartsMetering)
{
    // The Metering screen is both shown and requested, and ShowCommunications opens the port, so
    // the handler runs through to metering.
    c().ShowScreen(Screen::Metering);
    p.metering.RequestedScreen = Screen::Metering;
    p.ops.behaviour[QStringLiteral("ShowPassword")] = [&] { p.link.AccessLevel = QStringLiteral("GLOBAL"); };
    p.ops.behaviour[QStringLiteral("ShowCommunications")] = [&] { p.link.CommPortOpen = true; };
    ScriptedAnswerer boxes;
    c().ConnectRs232();
    // The handler reads all settings before starting metering; once connected the upgrade is
    // disabled, edits are enabled and the wait box is hidden.
    EXPECT_EQ(p.ops.calls, (QStringList{"ShowPassword", "ShowCommunications", "ReadAllSettings", "RunMetering"}));
    EXPECT_FALSE(p.view.isEnabled(Control::BootLoad));
    EXPECT_TRUE(p.link.EditsEnabled);
    EXPECT_FALSE(p.waitBox.visible);
}

// ------------------------------------------------------------ alarm poll

TEST_F(ControllerTest, APollWithoutAConnectionStopsEditsAndKeepsTheLightsColour)
{
    // A status of "5" is preset so the test can see that a poll without a connection leaves it
    // untouched.
    p.metering.MeterText[tarn::metering::StatusTextIndex] = QStringLiteral("5");
    p.link.EditsEnabled = true;
    c().PollAlarmStatus();
    EXPECT_FALSE(p.link.EditsEnabled);
    EXPECT_FALSE(p.link.DeviceBusy);
    EXPECT_EQ(p.metering.MeterText[tarn::metering::StatusTextIndex], QStringLiteral("5"));
    // Lamps are keyed by screen and lamp number; lamp 0 of screen 0 is red.
    EXPECT_EQ(p.screens.lamps.at({0, 0}), QColor(255, 0, 0));
}

struct StatusCase {
    const char* reply;
    const char* status;
    bool alarm;
};

class StatusReplyTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReplyTest, TheValueBeforeTheWordDecidesTheColour)
{
    const StatusCase sc = GetParam();
    // The text before the first "STATUS" is the status, "0" when there is none; u'.' is passed as
    // the separator, so "1.5STATUS" gives "1.5".
    const QString status = StatusTextFromReply(QString::fromLatin1(sc.reply), u'.');
    EXPECT_EQ(status, QString::fromLatin1(sc.status));
    EXPECT_EQ(AlarmColourForStatus(status.toDouble()), sc.alarm ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

// Of these rows only 0, 1 and 2 give black; 3, -1, 1.5 and 12 give red, and a second "STATUS" in
// the reply is ignored.
INSTANTIATE_TEST_SUITE_P(Replies, StatusReplyTest,
                         ::testing::Values(StatusCase{"STATUS\r\n> \n\r", "0", false},
                                           StatusCase{"1\r\nSTATUS\r\n> \n\r", "1", false},
                                           StatusCase{"2\r\nSTATUS\r\n", "2", false},
                                           StatusCase{"3\r\nSTATUS\r\n", "3", true},
                                           StatusCase{"-1\r\nSTATUS\r\n", "-1", true},
                                           StatusCase{"1.5STATUS", "1.5", true},
                                           StatusCase{"12\r\nSTATUS 4 STATUS", "12", true}));

// ------------------------------------------------------------ exit

TEST_F(ControllerTest, ExitWithThePortClosedAsksNothingAndStoresThePosition)
{
    // Top 2100 and left 3300, which the registry checks below must find stored as text.
    p.view.placement = {2100, 3300, 0};
    ScriptedAnswerer boxes;
    // With the port closed there is no question: the window is minimised once and ended once.
    c().FileExit();
    EXPECT_EQ(p.view.minimized, 1);
    EXPECT_EQ(p.view.ended, 1);
    tarn::registry::Registry registry;
    const QString key = QStringLiteral("Software\\Tallis\\TarnQ750\\ScreenPosition");
    EXPECT_EQ(registry.value(tarn::registry::Root::CurrentUser, key, QStringLiteral("Top"))->text,
              QStringLiteral("2100"));
    EXPECT_EQ(registry.value(tarn::registry::Root::CurrentUser, key, QStringLiteral("Left"))->text,
              QStringLiteral("3300"));
}

TEST_F(ControllerTest, ClosingTheWindowAndAnsweringNoKeepsTheProgramRunning)
{
    p.view.caption = QStringLiteral("TALLIS RADADIVI TarnQ750 - Screen 0");
    {
        ScriptedAnswerer boxes;
        // The question carries the current caption as its title; answering No must keep the
        // program running on the same screen.
        boxes.expect(QStringLiteral("Exit this application?"), p.view.caption, Answer::No);
        EXPECT_FALSE(c().QueryClose());
        // The Exit question uses the question icon.
        EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::Question);
    }
    EXPECT_EQ(p.view.ended, 0);
    EXPECT_EQ(current(), 0);
    ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("Exit this application?"), p.view.caption, Answer::Yes);
    EXPECT_TRUE(c().QueryClose());
    EXPECT_EQ(p.view.ended, 1);
}

// Notes, at each question, whether the window took input and whether the end had begun.
class HoldNotingAnswerer : public tarn::ui::BoxAnswerer {
public:
    // Installs itself as the box answerer and keeps the previous one, which the destructor puts
    // back, so instances must end in reverse order of creation.
    HoldNotingAnswerer(const ControllerParts& parts, Answer answer)
        : parts_(parts), answer_(answer), previous_(tarn::ui::installAnswerer(this))
    {
    }
    ~HoldNotingAnswerer() override { tarn::ui::installAnswerer(previous_); }
    HoldNotingAnswerer(const HoldNotingAnswerer&) = delete;
    HoldNotingAnswerer& operator=(const HoldNotingAnswerer&) = delete;

    Answer answerMessage(const QString&, const QString&, tarn::ui::Icon, tarn::ui::Buttons, Answer) override
    {
        // True only if the window was holding input and Ending was already set when the question
        // appeared.
        heldAtQuestion.push_back(parts_.view.inputHeld && parts_.link.Ending);
        return answer_;
    }

    std::vector<bool> heldAtQuestion;

private:
    // Holds a reference, so the fixture's parts must outlive this answerer.
    const ControllerParts& parts_;
    Answer answer_;
    tarn::ui::BoxAnswerer* previous_;
};

// A key that reaches the window as the "Exit?" question is answered must find it held
// already: the question belongs to the Exit. "No" gives the window back.
TEST_F(ControllerTest, TheWindowTakesNoInputFromTheExitQuestionOn)
{
    {
        // The nested scope makes this answerer end before the second one is installed.
        HoldNotingAnswerer boxes(p, Answer::No);
        EXPECT_FALSE(c().QueryClose());
        EXPECT_EQ(boxes.heldAtQuestion, std::vector<bool>{true});
    }
    // Answering No releases the window and clears Ending.
    EXPECT_FALSE(p.view.inputHeld);
    EXPECT_FALSE(p.link.Ending);
    HoldNotingAnswerer boxes(p, Answer::Yes);
    EXPECT_TRUE(c().QueryClose());
    EXPECT_EQ(boxes.heldAtQuestion, std::vector<bool>{true});
    EXPECT_EQ(p.view.ended, 1);
}

TEST_F(ControllerTest, ClosingAConnectionThatIsNotOpenDoesNothing)
{
    // No boxes are expected, so any question or notice from a closed-port close would fail the
    // answerer.
    ScriptedAnswerer boxes;
    c().CloseConnection();
    EXPECT_TRUE(p.ops.calls.isEmpty());
}

TEST_F(ControllerTest, ClosingWhileMeteringGoesThroughTheConnectionsCloseAndAsksNothing)
{
    // With metering on, the close goes straight to CloseCommunications without an EEPROM question,
    // and the logon password and master logon are cleared.
    p.link.MeteringOn = true;
    p.connection.LogonPassword = QStringLiteral("secret");
    p.connection.MasterLogon = true;
    ScriptedAnswerer boxes;
    c().CloseConnection();
    EXPECT_EQ(p.ops.calls, QStringList{"CloseCommunications"});
    EXPECT_TRUE(p.connection.LogonPassword.isEmpty());
    EXPECT_FALSE(p.connection.MasterLogon);
}

// ------------------------------------------------------------ loader start

struct LoaderRefusalCase {
    // The answer to the upload question, whether the port is open, the result Backup reports (port
    // opened, calibration out of range), and whether Backup should run.
    Answer answer;
    bool connected;
    bool portOpened;
    bool calibrationOutOfRange;
    bool backupRuns;
};

class LoaderRefusalTest : public ControllerTest, public ::testing::WithParamInterface<LoaderRefusalCase> {};

TEST_P(LoaderRefusalTest, TheLoaderRunsOnlyAfterAGoodBackup)
{
    const LoaderRefusalCase lc = GetParam();
    p.link.CommPortOpen = lc.connected;
    // What the recorded Backup operation reports back to the controller.
    p.ops.backup = {lc.portOpened, lc.calibrationOutOfRange};
    ScriptedAnswerer boxes;
    boxes.expect(MainWindowTexts::UploadQuestion(), MainWindowTexts::UploadTitle(), lc.answer);
    c().BootLoad();
    // The upload question uses the critical icon and defaults to No.
    EXPECT_EQ(boxes.shown().at(0).defaultAnswer, Answer::No);
    EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::Critical);
    EXPECT_EQ(p.ops.calls.contains(QStringLiteral("Backup")), lc.backupRuns);
    // In every refusal the loader is never started and nothing is restored.
    EXPECT_EQ(p.noLoader.starts, 0);
    EXPECT_FALSE(p.ops.calls.contains(QStringLiteral("Restore")));
}

// No skips the backup; Yes while connected skips it too; Yes with a backup whose port did not
// open, or whose calibration is out of range, runs the backup and then stops.
INSTANTIATE_TEST_SUITE_P(Refusals, LoaderRefusalTest,
                         ::testing::Values(LoaderRefusalCase{Answer::No, false, true, false, false},
                                           LoaderRefusalCase{Answer::Yes, true, true, false, false},
                                           LoaderRefusalCase{Answer::Yes, false, false, false, true},
                                           LoaderRefusalCase{Answer::Yes, false, true, true, true}));

TEST_F(ControllerTest, ALoaderThatCannotStartIsReportedAndNothingIsWrittenBack)
{
    p.ops.backup = {true, false};
    ScriptedAnswerer boxes;
    boxes.expect(MainWindowTexts::UploadQuestion(), MainWindowTexts::UploadTitle(), Answer::Yes);
    // A loader that cannot start is reported with an empty detail text under the upload title.
    boxes.expect(MainWindowTexts::LoaderNotStarted(QString()), MainWindowTexts::UploadTitle());
    c().BootLoad();
    EXPECT_EQ(p.noLoader.starts, 1);
    EXPECT_FALSE(p.ops.calls.contains(QStringLiteral("Restore")));
    // After the failed start the open and upgrade items are enabled again and LoaderRunning is
    // cleared.
    EXPECT_TRUE(p.view.isEnabled(Control::CommOpen));
    EXPECT_TRUE(p.view.isEnabled(Control::BootLoad));
    EXPECT_FALSE(p.state.LoaderRunning);
}

// ------------------------------------------------------------ instructions

TEST(InstructionsTest, CancelOnTheFirstPageShowsNoFurtherPage)
{
    const QStringList pages = InstructionPages();
    ScriptedAnswerer boxes;
    // Only the first page is expected, so a second page after Cancel would fail the answerer.
    boxes.expect(pages[0], QStringLiteral("Instructions -- Page 1 of 3"), Answer::Cancel);
    ShowInstructions();
    // Pages before the last offer Ok and Cancel and show no icon.
    EXPECT_EQ(boxes.shown().at(0).buttons, tarn::ui::Buttons::OkCancel);
    EXPECT_EQ(boxes.shown().at(0).icon, tarn::ui::Icon::None);
}

TEST(InstructionsTest, OkGoesThroughAllThreePagesTheLastWithOnlyOk)
{
    const QStringList pages = InstructionPages();
    ASSERT_EQ(pages.size(), 3);
    ScriptedAnswerer boxes;
    boxes.expect(pages[0], QStringLiteral("Instructions -- Page 1 of 3"), Answer::Ok);
    boxes.expect(pages[1], QStringLiteral("Instructions -- Page 2 of 3"), Answer::Ok);
    boxes.expect(pages[2], QStringLiteral("Instructions -- Page 3 of 3"), Answer::Ok);
    ShowInstructions();
    // The third page offers only Ok, so there is no Cancel on the last page.
    EXPECT_EQ(boxes.shown().at(2).buttons, tarn::ui::Buttons::Ok);
    EXPECT_TRUE(pages[1].startsWith(QStringLiteral("<GetFromTarn> retrieves all settings from TarnQ750 and places")));
    EXPECT_TRUE(pages[0].endsWith(QStringLiteral("double clicking the white boxes.\r\n")));
}

} // namespace
