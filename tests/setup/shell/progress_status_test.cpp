/*
 * Tests ProgressStatus, a progress entry that SetProgressStatus writes and snapshot reads,
 * together with a cancel state behind a question that a worker thread can wait on. The tests trace
 * which marker texts and numbers change the entry, check that a confirmed cancel lasts until
 * clearCancel, check that snapshots never mix two writes from different threads, and check that
 * AwaitCancelAnswer blocks until endCancelQuestion gives an answer.
 */
#include "setup/shell/progress_status.h"

#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace tarn::setup;

// Traced steps: $IGNORE$ keeps the text but takes the numbers, and a position of -1 takes the text
// but keeps all three numbers. $QOPF$ changes nothing, an empty text with zeros clears everything,
// and values above the 32-bit range are kept whole.
TEST(ProgressStatus, MarkersKeepTextOrNumbers)
{
    ProgressStatus p;
    p.SetProgressStatus("Copying", 10, 100, 0);
    struct Step {
        QString text;
        qint64 position, maximum, minimum;
        ProgressStatus::Snapshot expected;
    } steps[] = {
        {"$IGNORE$", 40, 200, 5, {"Copying", 40, 200, 5}},
        {"Next file", -1, 999, 999, {"Next file", 40, 200, 5}},
        {"$QOPF$", 1, 2, 3, {"Next file", 40, 200, 5}},
        {"", 0, 0, 0, {"", 0, 0, 0}},
        {"Big", 5000000000LL, 5000000000LL, 0, {"Big", 5000000000LL, 5000000000LL, 0}},
    };
    for (const Step& s : steps) {
        p.SetProgressStatus(s.text, s.position, s.maximum, s.minimum);
        const auto now = p.snapshot();
        EXPECT_EQ(now.text, s.expected.text) << s.text.toStdString();
        EXPECT_EQ(now.position, s.expected.position) << s.text.toStdString();
        EXPECT_EQ(now.maximum, s.expected.maximum) << s.text.toStdString();
        EXPECT_EQ(now.minimum, s.expected.minimum) << s.text.toStdString();
    }
}

// 1 means not cancelled and -1 a confirmed cancel. Reading the state does not reset it, and with
// no open question AwaitCancelAnswer returns the stored answer at once.
TEST(ProgressStatus, AConfirmedCancelStaysUntilCleared)
{
    ProgressStatus p;
    EXPECT_EQ(p.GetCancelState(), 1);
    p.beginCancelQuestion();
    p.endCancelQuestion(false);
    EXPECT_EQ(p.GetCancelState(), 1) << "a cancel the user declined";
    p.beginCancelQuestion();
    p.endCancelQuestion(true);
    EXPECT_EQ(p.GetCancelState(), -1);
    EXPECT_EQ(p.GetCancelState(), -1);
    EXPECT_TRUE(p.AwaitCancelAnswer());
    p.clearCancel();
    EXPECT_EQ(p.GetCancelState(), 1);
}

TEST(ProgressStatus, WritersOnManyThreadsNeverTearAnEntry)
{
    ProgressStatus p;
    std::vector<std::thread> writers;
    // Each writer sets all three numbers to its own t, so a snapshot whose numbers differ could
    // only come from parts of two different writes.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&p, t] {
            for (int i = 0; i < 2000; ++i)
                p.SetProgressStatus(QString::number(t), t, t, t);
        });
    for (int i = 0; i < 2000; ++i) {
        const auto s = p.snapshot();
        ASSERT_EQ(s.position, s.maximum);
        ASSERT_EQ(s.position, s.minimum);
    }
    for (auto& w : writers)
        w.join();
}

TEST(ProgressStatus, AWorkerWaitsForTheAnswerToTheCancelQuestion)
{
    for (const bool yes : {false, true}) {
        ProgressStatus p;
        p.beginCancelQuestion();
        std::future<bool> cancelled = std::async(std::launch::async, [&] { return p.AwaitCancelAnswer(); });
        // However long the user takes, the worker does not pass the open question.
        EXPECT_EQ(cancelled.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        p.endCancelQuestion(yes);
        EXPECT_EQ(cancelled.get(), yes);
        EXPECT_EQ(p.GetCancelState(), yes ? -1 : 1);
    }
}
