#include "platform/timing/precise_timer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using tarn::timing::PreciseTimer;

namespace {

// Far beyond what a loaded machine adds; only a timer that never fires reaches it.
constexpr int kGuardMs = 30000;

// Runs events until `timer` fires or the guard runs out; the count of firings.
int runUntilFired(PreciseTimer& timer, int& fired)
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &PreciseTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(kGuardMs);
    loop.exec();
    return fired;
}

} // namespace

TEST(PreciseTimer, FiresOnceAndNeverBeforeItsTime)
{
    PreciseTimer timer;
    int fired = 0;
    QObject::connect(&timer, &PreciseTimer::timeout, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    timer.startAfterNs(30'000'000);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(runUntilFired(timer, fired), 1);
    EXPECT_GE(clock.nsecsElapsed(), 30'000'000);
    EXPECT_FALSE(timer.isActive());
}

TEST(PreciseTimer, ANewStartReplacesTheOneBefore)
{
    PreciseTimer timer;
    int fired = 0;
    QObject::connect(&timer, &PreciseTimer::timeout, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    timer.startAfterNs(qint64(kGuardMs) * 2 * 1'000'000);
    timer.startAfterNs(20'000'000);
    EXPECT_EQ(runUntilFired(timer, fired), 1);
    EXPECT_GE(clock.nsecsElapsed(), 20'000'000);
    EXPECT_LT(clock.elapsed(), kGuardMs);
    EXPECT_FALSE(timer.isActive());
}

TEST(PreciseTimer, ZeroOrLessFiresAtOnceAndStopKeepsItFromFiring)
{
    PreciseTimer timer;
    int fired = 0;
    QObject::connect(&timer, &PreciseTimer::timeout, [&] { ++fired; });
    timer.startAfterNs(-5);
    EXPECT_EQ(runUntilFired(timer, fired), 1);

    timer.startAfterNs(10'000'000);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    // A later timer of Qt's own: by the time it fires, the stopped one would have.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 1);
}
