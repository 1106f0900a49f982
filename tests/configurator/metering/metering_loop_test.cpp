/*
 * Runs MeteringLoop::RunMetering against a simulated regulator and checks three things: the
 * requests each cycle puts on the wire, what the recording view is left showing, and the fail
 * count and connection flags afterwards. Every test calls start() or startWithFault() first, then
 * switchOn(). The loop would otherwise keep going, so each test ends it in one of three ways: by
 * clearing MeteringOn from the view's onCycleEnd hook, from a QTimer, or by letting failed
 * exchanges close the connection. The count of heard lines is taken just before RunMetering, so
 * heardSince compares only the loop's own traffic.
 */
#include "configurator/metering/metering_loop.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/connection/connection_routines.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/metering/support/metering_fixture.h"

#include <QTimer>

namespace tarn::metering::test {
namespace {

// Adds a recording view and a loop built on the fixture's context, so each test can read back what
// the loop drew.
class MeteringLoopTest : public MeteringRegsimTest {
protected:
    // Sets both metering flags and the current screen that RunMetering looks at before it starts;
    // RefusedStartLeavesNothingRaised changes the screen name after this to see the start refused.
    void switchOn()
    {
        state.MeteringOn = true;
        state.MeteringEnabled = true;
        window.currentScreenName = MeteringScreenName;
        window.currentScreenTag = tarn::link::Screen::Metering;
    }
    RecordingMeteringView view;
    // Declared after view because members are built in declaration order, and the loop takes view
    // by reference when it is built.
    MeteringLoop loop{context, view};
};

TEST_F(MeteringLoopTest, SteadyCyclePutsItsSequenceOnTheWire)
{
    start();
    ASSERT_TRUE(sim->setMeteringRecord({1234, 4800, 4800, 4800, 2500, 1000, 850, 527, 850, 600, 4800, 2500, 1500,
                                        24000, 0, 0, 0, 12, 0, 101}));
    ASSERT_TRUE(sim->setStatus(3));
    switchOn();
    // Clearing MeteringOn when the first cycle ends makes RunMetering return after that one cycle,
    // so the wire holds a single sequence.
    view.onCycleEnd = [this] { state.MeteringOn = false; };
    // Lines heard while start() set up the regulator are counted here and left out of the
    // comparison.
    const qsizetype before = heardLines().size();
    loop.RunMetering();

    EXPECT_EQ(heardSince(before),
              (QStringList{"PCMT", "STATUS", "Read sys 5=", "Read sys 6=", "Read sys 9=", "Read sys 14=",
                           "Read sys 17="}));
    // Once the loop has returned, MeteringRunning is false again and no exchange has counted as a
    // failure.
    EXPECT_FALSE(state.MeteringRunning);
    EXPECT_EQ(metering.MeterFailCount, 0);
    EXPECT_EQ(view.labels[8], QStringLiteral("12"));
    EXPECT_EQ(view.signalLamps[5], LampColour::Red);
    EXPECT_EQ(view.signalLamps[6], LampColour::Red);
    EXPECT_EQ(view.captions[12], QStringLiteral("52 JK switch closed"));
    EXPECT_EQ(view.captions[14], QStringLiteral("VM switch open"));
    EXPECT_EQ(view.captions[13], QStringLiteral("52 LM switch closed"));
    EXPECT_EQ(view.meteringSignal, LampColour::Yellow);
}

// A regulator that ends its metering record with ">" alone sends nothing after it: each
// record reads as one with the whole prompt line, and the cycle's requests follow it
// as they follow a whole line, none of them lost or sent again. That the next command
// goes out at once is the link's to show (RegulatorLinkTest).
TEST_F(MeteringLoopTest, ARecordEndingAtThePromptMarkAloneReadsAsAWholeLine)
{
    tarn::test::RegSimOptions options;
    options.meteringPromptOnly = true;
    start(options);
    ASSERT_TRUE(sim->setMeteringRecord({1234, 4800, 4800, 4800, 2500, 1000, 850, 527, 850, 600, 4800, 2500, 1500,
                                        24000, 0, 0, 0, 12, 0, 101}));
    ASSERT_TRUE(sim->setStatus(3));
    switchOn();
    int cycles = 0;
    // Three cycles each send the whole seven-line sequence, so a record that ends at the bare
    // prompt mark neither drops nor repeats a request.
    view.onCycleEnd = [&] {
        if (++cycles == 3)
            state.MeteringOn = false;
    };
    const qsizetype before = heardLines().size();
    loop.RunMetering();
    ASSERT_EQ(cycles, 3);
    EXPECT_EQ(metering.MeterFailCount, 0);
    // TimeoutCount at zero shows that no reply had to be waited out.
    EXPECT_EQ(state.TimeoutCount, 0);
    EXPECT_EQ(view.labels[8], QStringLiteral("12"));
    EXPECT_EQ(view.captions[12], QStringLiteral("52 JK switch closed"));
    const QStringList cycle{"PCMT", "STATUS", "Read sys 5=", "Read sys 6=", "Read sys 9=", "Read sys 14=", "Read sys 17="};
    EXPECT_EQ(heardSince(before), cycle + cycle + cycle);
}

TEST_F(MeteringLoopTest, SwitchWordOutsideTheTableWorksNoControl)
{
    start();
    ASSERT_TRUE(sim->setMeteringRecord({4800, 4800, 4800, 4800, 2500, 1000, 850, 527, 850, 600, 4800, 2500, 1500,
                                        24000, 0, 0, 0, 0, 0, 1000}));
    switchOn();
    int cycles = 0;
    // The loop runs two cycles, giving any Edit line two chances to appear.
    view.onCycleEnd = [this, &cycles] {
        if (++cycles == 2)
            state.MeteringOn = false;
    };
    const qsizetype before = heardLines().size();
    loop.RunMetering();
    // No line that starts with Edit, in either letter case, may go out, and no caption may be set.
    for (const QString& line : heardSince(before))
        EXPECT_FALSE(line.startsWith(QLatin1String("Edit"), Qt::CaseInsensitive)) << line.toStdString();
    EXPECT_TRUE(view.captions.empty());
}

TEST_F(MeteringLoopTest, RefusedStartLeavesNothingRaised)
{
    start();
    switchOn();
    // Any screen name other than the metering one makes RunMetering refuse to start. The refusal
    // still resets the stale fail count of 5 to 0 and sends nothing.
    window.currentScreenName = QStringLiteral("ORVA00");
    metering.MeterFailCount = 5;
    const qsizetype before = heardLines().size();
    loop.RunMetering();
    EXPECT_FALSE(state.MeteringRunning);
    EXPECT_EQ(metering.MeterFailCount, 0);
    EXPECT_TRUE(heardSince(before).isEmpty());
}

TEST_F(MeteringLoopTest, StopEndsWithinOneExchange)
{
    // Every PCMT goes unanswered, so the loop sits waiting on its first request when MeteringOn is
    // cleared.
    startWithFault(QStringLiteral("mode=silent;match=PCMT"));
    switchOn();
    // Switched off while the loop waits for a reply that never comes.
    QTimer::singleShot(tarn::scaledMs(700), [this] { state.MeteringOn = false; });
    loop.RunMetering();
    // One request went out and the loop ended without another: within one exchange,
    // however long a loaded machine made it.
    EXPECT_EQ(heardLines().count(QStringLiteral("PCMT")), 1);
}

TEST_F(MeteringLoopTest, BusyWaitEndsWhenTheConnectionCloses)
{
    start();
    switchOn();
    state.DeviceBusy = true; // its holder never comes back
    // Clearing CommPortOpen after 300 scaled ms is what ends the busy wait here, and the loop has
    // to return without ever sending PCMT.
    QTimer::singleShot(tarn::scaledMs(300), [this] { state.CommPortOpen = false; });
    loop.RunMetering();
    EXPECT_FALSE(state.MeteringRunning);
    EXPECT_FALSE(heardLines().contains(QStringLiteral("PCMT")));
}

TEST_F(MeteringLoopTest, SevenFailedExchangesCloseAndAReconnectWorks)
{
    // Every PCMT times out, so failures pile up until the loop gives up on the connection.
    startWithFault(QStringLiteral("mode=silent;match=PCMT"));
    switchOn();
    {
        // Both message boxes are expected: the lost-data notice and the terminated notice. The
        // block closes the answerer before the second run, which must raise no box.
        tarn::ui::ScriptedAnswerer boxes;
        boxes.expect(MeteringLoop::LostDataText(), QStringLiteral("Communication Error"));
        boxes.expect(tarn::link::ConnectionRoutines::TerminatedText(), QStringLiteral("Comm Closed"));
        loop.RunMetering();
    }
    // Seven PCMT requests, one per failed exchange, then the port is closed in both the state flag
    // and the holder, and the fail count is back to 0.
    EXPECT_EQ(heardLines().count(QStringLiteral("PCMT")), 7);
    EXPECT_FALSE(state.CommPortOpen);
    EXPECT_FALSE(holder.isOpen());
    EXPECT_FALSE(state.MeteringRunning);
    EXPECT_EQ(metering.MeterFailCount, 0);

    // After the faults are cleared and the port is reopened by hand, a single cycle fills
    // MeterText, so nothing left over from the failed run blocks the next one.
    ASSERT_TRUE(sim->clearFaults());
    ASSERT_EQ(holder.port().open(), tarn::serial::OpenResult::Ok);
    state.CommPortOpen = true;
    switchOn();
    view.onCycleEnd = [this] { state.MeteringOn = false; };
    loop.RunMetering();
    EXPECT_FALSE(metering.MeterText[0].isEmpty());
    EXPECT_EQ(metering.MeterFailCount, 0);
}

TEST_F(MeteringLoopTest, ErrorRestartsTheCount)
{
    // Six time-outs, then a refusal counts as one failure, not seven: the six time-outs
    // after it make seven.
    startWithFault(QStringLiteral("mode=silent;count=6;match=PCMT"));
    switchOn();
    // The view's cycle-end hook also runs after failed cycles, so this counter counts exchanges.
    // After cycle 6 the next PCMT is refused once, and from cycle 7 on every PCMT is silent again.
    int cycles = 0;
    view.onCycleEnd = [this, &cycles] {
        ++cycles;
        if (cycles == 6)
            sim->setFault(QStringLiteral("mode=reject;count=1;match=PCMT"));
        if (cycles == 7)
            sim->setFault(QStringLiteral("mode=silent;match=PCMT"));
    };
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(MeteringLoop::LostDataText(), QStringLiteral("Communication Error"));
    boxes.expect(tarn::link::ConnectionRoutines::TerminatedText(), QStringLiteral("Comm Closed"));
    loop.RunMetering();
    // 13 PCMT requests: 6 time-outs, 1 refusal and 6 more time-outs. Had the refusal not restarted
    // the count, the loop would have closed at the seventh.
    EXPECT_EQ(heardLines().count(QStringLiteral("PCMT")), 13);
}

} // namespace
} // namespace tarn::metering::test
