#include "platform/ui/canceller.h"
#include "platform/ui/wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

using namespace tarn::ui;

namespace {

// Upper bounds are generous: a loaded machine may run late, never early.
constexpr qint64 kSlackMs = 5000;

} // namespace

TEST(WaitUntil, EndsWhenAnEventMakesTheConditionTrue)
{
    bool replied = false;
    QTimer::singleShot(20, [&] { replied = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(WaitUntil([&] { return replied; }, 30000), WaitEnd::Condition);
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(WaitUntil, ConditionAlreadyTrueEndsAtOnceEvenWithAnExpiredDeadline)
{
    EXPECT_EQ(WaitUntil([] { return true; }, 0), WaitEnd::Condition);
}

TEST(WaitUntil, EndsAtTheDeadlineAndNotBefore)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(WaitUntil([] { return false; }, 150), WaitEnd::Deadline);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 150 + kSlackMs);
}

TEST(WaitUntil, UnrelatedEventsDoNotEndItEarly)
{
    // Other timers keep firing during the wait; each wakes the loop, none ends it.
    QTimer noise;
    noise.start(5);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Delay(120), WaitEnd::Deadline);
    EXPECT_GE(clock.elapsed(), 120);
}

TEST(WaitUntil, SleepsBetweenEventsInsteadOfSpinning)
{
    // With nothing happening, the condition is looked at only when something wakes the
    // loop: a handful of times, not thousands.
    int checks = 0;
    EXPECT_EQ(WaitUntil([&] { return ++checks < 0; }, 300), WaitEnd::Deadline);
    EXPECT_LT(checks, 50);
}

TEST(WaitUntil, CancellerEndsItAndStaysCancelledUntilReset)
{
    Canceller canceller;
    QTimer::singleShot(20, &canceller, &Canceller::cancel);
    EXPECT_EQ(WaitUntil([] { return false; }, 30000, &canceller), WaitEnd::Cancelled);

    // Later waits on the same canceller end at once until it is reset.
    EXPECT_EQ(Delay(30000, &canceller), WaitEnd::Cancelled);
    canceller.reset();
    EXPECT_EQ(Delay(10, &canceller), WaitEnd::Deadline);
}

TEST(WaitUntil, ConditionWinsOverCancellerAndDeadline)
{
    // A reply that arrived completes its exchange even when the connection is being
    // closed at the same moment.
    Canceller canceller;
    canceller.cancel();
    EXPECT_EQ(WaitUntil([] { return true; }, 0, &canceller), WaitEnd::Condition);
}

TEST(WaitUntil, NegativeTimeoutWaitsForTheConditionOnly)
{
    bool done = false;
    QTimer::singleShot(200, [&] { done = true; });
    EXPECT_EQ(WaitUntil([&] { return done; }, -1), WaitEnd::Condition);
}

TEST(WaitUntil, SurvivesItsCancellerBeingDeletedDuringTheWait)
{
    auto* canceller = new Canceller;
    QTimer::singleShot(10, [&] { delete canceller; });
    EXPECT_EQ(Delay(100, canceller), WaitEnd::Deadline);
}

TEST(NestedWaits, InnerWaitEndsOnItsOwnDeadlineThenTheOuterEndsOnItsOwn)
{
    // The outer wait's deadline passes while a handler runs a longer inner wait: the
    // inner one is not cut short, and the outer ends as soon as control returns to it.
    std::optional<WaitEnd> inner;
    qint64 innerElapsed = 0;
    QTimer::singleShot(10, [&] {
        QElapsedTimer clock;
        clock.start();
        inner = Delay(400);
        innerElapsed = clock.elapsed();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Delay(100), WaitEnd::Deadline);
    ASSERT_TRUE(inner.has_value());
    EXPECT_EQ(*inner, WaitEnd::Deadline);
    EXPECT_GE(innerElapsed, 400);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 410 + kSlackMs);
}

TEST(NestedWaits, OuterWaitContinuesAfterAShortInnerWait)
{
    // The inner wait ends first; the outer one keeps waiting for its own condition.
    bool outerReady = false;
    std::optional<WaitEnd> inner;
    QTimer::singleShot(10, [&] { inner = Delay(50); });
    QTimer::singleShot(200, [&] { outerReady = true; });
    EXPECT_EQ(WaitUntil([&] { return outerReady; }, 30000), WaitEnd::Condition);
    EXPECT_EQ(inner, WaitEnd::Deadline);
}

TEST(NestedWaits, OneCancellerEndsEveryWaitThatWatchesIt)
{
    // Closing a connection ends the exchange in the handler and the one it interrupted.
    Canceller connection;
    std::optional<WaitEnd> inner;
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(20, &connection, &Canceller::cancel);
        inner = WaitUntil([] { return false; }, 30000, &connection);
    });
    EXPECT_EQ(WaitUntil([] { return false; }, 30000, &connection), WaitEnd::Cancelled);
    EXPECT_EQ(inner, WaitEnd::Cancelled);
}

TEST(NestedWaits, InnerConditionSetByTheOuterWaitsEventsStillEnds)
{
    // Data for the outer exchange and a timer for the inner one interleave.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    std::optional<WaitEnd> inner;
    QTimer::singleShot(10, [&] { inner = WaitUntil([&] { return ticks >= 10; }, 30000); });
    EXPECT_EQ(WaitUntil([&] { return inner.has_value() && ticks >= 12; }, 30000), WaitEnd::Condition);
    EXPECT_EQ(inner, WaitEnd::Condition);
}
