#include "tools/regsim/paced_queue.h"

#include <gtest/gtest.h>

using namespace tarn::regsim;

namespace {

// At 10000 baud a byte takes exactly 1000 microseconds: easy times to read.
constexpr double kByteUs = 1000.0;

TEST(PacedQueue, ByteTimeIsTenBitTimes)
{
    EXPECT_DOUBLE_EQ(byteMicroseconds(4800), 1e7 / 4800);
    EXPECT_DOUBLE_EQ(byteMicroseconds(9600), 1e7 / 9600);
}

TEST(PacedQueue, BytesLeaveOnlyOnceTheyHaveCrossedTheLine)
{
    PacedQueue q;
    EXPECT_EQ(q.push(Piece{"abcd"}, 10000, kByteUs), 10000);
    EXPECT_EQ(q.nextDueUs(), 11000);
    // Within the tolerance before its time a byte counts as due.
    EXPECT_EQ(q.takeDue(10400).bytes, "");
    EXPECT_EQ(q.takeDue(11000 - PacedQueue::kToleranceUs).bytes, "a");
    EXPECT_EQ(q.takeDue(12999).bytes, "bc");
    EXPECT_EQ(q.nextDueUs(), 14000);
    EXPECT_EQ(q.takeDue(20000).bytes, "d");
    EXPECT_TRUE(q.isEmpty());
    EXPECT_FALSE(q.nextDueUs().has_value());
}

TEST(PacedQueue, ALateTakeGivesEachByteTheTimeItCrossed)
{
    PacedQueue q;
    q.push(Piece{"ab"}, 0, kByteUs);
    q.push(Piece{"c", 3}, 0, kByteUs); // 5000..6000
    // Taken long after: the times are those of the line, not of the take.
    const PacedQueue::Released r = q.takeDue(90000);
    EXPECT_EQ(r.bytes, "abc");
    EXPECT_EQ(r.crossedUs, (std::vector<qint64>{1000, 2000, 6000}));
}

TEST(PacedQueue, PiecesFollowEachOtherAfterTheirPauses)
{
    PacedQueue q;
    q.push(Piece{"ab"}, 0, kByteUs);                       // 0..2000
    EXPECT_EQ(q.push(Piece{"cd", 5}, 500, kByteUs), 7000); // after the first, then 5 ms quiet
    EXPECT_EQ(q.takeDue(2000).bytes, "ab");
    EXPECT_EQ(q.takeDue(7400).bytes, "");
    EXPECT_EQ(q.takeDue(9000).bytes, "cd");
    // An idle line starts a new piece at once.
    EXPECT_EQ(q.push(Piece{"e"}, 50000, kByteUs), 50000);
    EXPECT_EQ(q.takeDue(51000).bytes, "e");
}

TEST(PacedQueue, SpeedChangeIsReportedWhenItsPieceHasGone)
{
    PacedQueue q;
    q.push(Piece{"ok", 0, 9600}, 0, kByteUs);
    q.push(Piece{"", 3, 0}, 0, kByteUs);
    PacedQueue::Released r = q.takeDue(1000);
    EXPECT_EQ(r.bytes, "o");
    EXPECT_TRUE(r.baudSwitches.empty());
    r = q.takeDue(2000);
    EXPECT_EQ(r.bytes, "k");
    EXPECT_EQ(r.baudSwitches, std::vector<int>{9600});
    // An empty piece waits for its pause all the same.
    EXPECT_EQ(q.nextDueUs(), 5000);
    q.clear();
    EXPECT_TRUE(q.isEmpty());
    // A cleared line is free at once.
    EXPECT_EQ(q.push(Piece{"x"}, 2500, kByteUs), 2500);
}

} // namespace
