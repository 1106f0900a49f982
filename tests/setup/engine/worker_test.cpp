/*
 * Runs Worker subclasses through RunWorker under an EngineContext and checks the wait in silent
 * and interactive mode, on cancel, and when Execute throws. CountingWorker counts up with a short
 * sleep per step until it reaches its goal, checking terminated() on every step. Both workers wait
 * for their thread in the destructor. CancellingServices changes its cancel state on the third
 * call, and RunWorker answers by asking the worker to terminate.
 */
#include "setup/engine/engine_context.h"
#include "setup/engine/worker.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace tarn::setup;

namespace {

// Counts until it is told to stop or reaches its goal.
class CountingWorker : public Worker {
public:
    explicit CountingWorker(int goal) : m_goal(goal) {}
    // Waiting here keeps Execute from still running on its thread while the object's members are
    // destroyed.
    ~CountingWorker() override { waitUntilFinished(); }
    // These are atomic because Execute writes them on the worker thread while the test reads them
    // on its own.
    std::atomic<int> count{0};
    std::atomic<bool> sawTerminate{false};

protected:
    void Execute() override
    {
        while (count < m_goal) {
            if (terminated()) {
                sawTerminate = true;
                return;
            }
            ++count;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

private:
    int m_goal;
};

class ThrowingWorker : public Worker {
public:
    ~ThrowingWorker() override { waitUntilFinished(); }

protected:
    void Execute() override { throw std::runtime_error("broken"); }
};

class CancellingServices : public EngineServices {
public:
    int passes = 0;
    // Returns 1 on the first two calls and -1 from the third call on.
    int GetCancelState() override { return ++passes >= 3 ? -1 : 1; }
};

} // namespace

TEST(Workers, ASilentWaitEndsWithTheThreadAndHandlesNoWindowMessage)
{
    EngineContext ctx;
    ctx.run.SilentMode = true;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    CountingWorker worker(200);
    int passes = 0;
    RunWorker(ctx, worker, true, [&] { ++passes; });
    EXPECT_TRUE(worker.done());
    EXPECT_EQ(worker.count, 200);
    EXPECT_EQ(passes, 1) << "one silent wait lasts until the thread has ended";
    // The timer queued before the run has not fired, so the silent wait dispatched no events; it
    // fires on the next processEvents.
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(ctx.busy);
    QCoreApplication::processEvents();
    EXPECT_TRUE(timerRan);
}

TEST(Workers, AnInteractiveWaitKeepsTheEventLoopRunning)
{
    EngineContext ctx;
    ctx.run.SilentMode = false;
    bool timerRan = false;
    bool busyDuringWait = false;
    QTimer::singleShot(0, [&] {
        timerRan = true;
        // Reading busy inside the timer shows the context stays marked busy while events are
        // dispatched during the wait.
        busyDuringWait = ctx.busy;
    });
    CountingWorker worker(2000);
    RunWorker(ctx, worker, false);
    EXPECT_TRUE(worker.done());
    EXPECT_EQ(worker.count, 2000);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(busyDuringWait);
}

TEST(Workers, CancelAsksTheWorkerToStopAndItStillEnds)
{
    for (bool silent : {false, true}) {
        CancellingServices services;
        EngineContext ctx(&services);
        ctx.run.SilentMode = silent;
        // The interactive goal lies far beyond what the run reaches, so it ends only through the
        // cancel. The silent case gets a small goal and checks only that the worker ends.
        CountingWorker worker(silent ? 100 : 100000000);
        RunWorker(ctx, worker, true);
        EXPECT_TRUE(worker.done());
        if (!silent) {
            EXPECT_TRUE(worker.terminated());
            EXPECT_TRUE(worker.sawTerminate);
        }
    }
}

TEST(Workers, AWorkerThatFailsStillSetsItsDoneFlag)
{
    EngineContext ctx;
    ctx.run.SilentMode = true;
    ThrowingWorker worker;
    // The exception from Execute must not escape RunWorker, and done() must still turn true.
    RunWorker(ctx, worker, false);
    EXPECT_TRUE(worker.done());
}
