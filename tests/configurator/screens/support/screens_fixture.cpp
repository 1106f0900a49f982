/*
 * Carries out the screens fixture: the polling main window sends STATUS through the real regulator
 * link and hands the reply to NoteAlarmPoll, and the connection wrapper asks the link for the
 * access level. ScreensTest::SetUp shortens the timings, loads default unit settings and registers
 * the four controllers with the screen set; start then runs the simulator and opens the port to
 * it, and enter drives a controller the way a user types into a box. TearDown lets go of the port
 * before destroying the simulator and puts the time scale back.
 */
#include "tests/configurator/screens/support/screens_fixture.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/connection/access_level.h"
#include "configurator/link/exchange_flags.h"

namespace tarn::screens::test {

void PollingMainWindow::PollAlarmStatus()
{
    // Recorded in the same call list the recording main window keeps, so tests can see that a poll
    // happened next to the other window calls.
    calls.append(QStringLiteral("PollAlarmStatus"));
    // Waits for the ">" prompt within the status timeout from the timing table.
    const tarn::link::ExchangeReply reply = exchange_.SendCommand(QStringLiteral("STATUS"), QStringLiteral(">"),
                                                                  tarn::timing().StatusTimeoutMs);
    tarn::link::NoteAlarmPoll(state_, reply);
}

QString RoutinesConnection::QueryAccessLevel()
{
    return tarn::link::QueryAccessLevel(exchange_, state_);
}

void ScreensTest::SetUp()
{
    // Every timing is shortened to 0.4 of its value for the tests; TearDown restores 1.0 so later
    // tests see normal timings.
    tarn::setTimeScale(0.4);
    tarn::link::ApplyDefaultSettings(state.UnitSettings);
    // Read only after the time scale is set.
    state.ReplyTimeoutMs = tarn::timing().ReplyTimeoutMs;
    state.EditsEnabled = true;
    // The order the screens are added in is the order the screen set holds them.
    for (ScreenController* controller :
         std::initializer_list<ScreenController*>{&systemConfig, &adjustments, &controlGain, &protection})
        screens.AddScreen(*controller);
}

void ScreensTest::TearDown()
{
    // The port is released before the simulator behind it is destroyed.
    holder.release();
    sim.reset();
    tarn::setTimeScale(1.0);
}

void ScreensTest::start(tarn::test::RegSimOptions options)
{
    // A second start in the same test drops the old port and simulator first, so only one
    // simulator runs at a time.
    holder.release();
    sim.reset();
    sim = std::make_unique<tarn::test::RegSim>(options);
    ASSERT_TRUE(sim->isRunning()) << sim->errorText().toStdString();
    holder.port().setCommPort(sim->port());
    // With the default options this is the baud rate followed by ",N,8,1".
    ASSERT_TRUE(holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(options.baud)));
    ASSERT_EQ(holder.port().open(), tarn::serial::OpenResult::Ok) << holder.port().errorText().toStdString();
    // Leaves the state a logon leaves: port open and edits on; an offline test clears CommPortOpen
    // after calling this.
    state.CommPortOpen = true;
    state.EditsEnabled = true;
}

void ScreensTest::show(ScreenController& controller)
{
    mainWindow.currentScreenTag = controller.ThisScreen();
    mainWindow.currentScreenName = controller.FormName();
    mainWindow.currentScreenIndex = controller.ThisScreen();
}

void ScreensTest::enter(ScreenController& controller, int box, const QString& text)
{
    // FocusIn must come before the new text and Enter, since the controller keys a refusal to the
    // value the box held when it was entered.
    controller.FocusIn(box);
    controller.View().SetBoxText(box, text);
    controller.KeyPress(box, KeyEnter);
}

QStringList ScreensTest::heardLines() const
{
    // Before start there is no simulator, so offline tests get an empty list and can check that
    // nothing was sent.
    if (!sim)
        return {};
    return sim->heardLines();
}

} // namespace tarn::screens::test
