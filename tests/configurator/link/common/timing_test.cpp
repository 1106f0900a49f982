#include "configurator/link/common/timing.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>
#include <limits>

namespace {

// Restores the scale a test changed, so tests stay independent.
class TimingTest : public ::testing::Test {
protected:
    void TearDown() override { tarn::setTimeScale(saved_); }

private:
    double saved_ = tarn::timeScale();
};

struct Entry {
    const char* name;
    int tarn::Timing::*member;
    int ms;
};

} // namespace

TEST_F(TimingTest, DefaultsAreTheLinksOwnFigures)
{
    tarn::setTimeScale(1.0);
    const Entry entries[] = {
        {"ReplyTimeoutMs", &tarn::Timing::ReplyTimeoutMs, 1500},
        {"StatusTimeoutMs", &tarn::Timing::StatusTimeoutMs, 1000},
        {"ShortEditTimeoutMs", &tarn::Timing::ShortEditTimeoutMs, 500},
        {"BaudProbeWaitMs", &tarn::Timing::BaudProbeWaitMs, 100},
        {"IdentityProbeWaitMs", &tarn::Timing::IdentityProbeWaitMs, 1000},
        {"LineSettleMs", &tarn::Timing::LineSettleMs, 100},
        {"FactoryCommandPauseMs", &tarn::Timing::FactoryCommandPauseMs, 50},
        {"VersionQueryLeadMs", &tarn::Timing::VersionQueryLeadMs, 200},
        {"VersionQueryTrailMs", &tarn::Timing::VersionQueryTrailMs, 100},
        {"OpenSettleMs", &tarn::Timing::OpenSettleMs, 10},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(tarn::timing().*e.member, e.ms) << e.name;
}

TEST_F(TimingTest, ScaleShrinksEveryPauseAndKeepsAtLeastOneMillisecond)
{
    tarn::setTimeScale(0.05);
    EXPECT_EQ(tarn::timing().LineSettleMs, 5);
    EXPECT_EQ(tarn::timing().VersionQueryLeadMs, 10);
    EXPECT_EQ(tarn::timing().FactoryCommandPauseMs, 3); // 2.5 rounds up
    EXPECT_EQ(tarn::timing().OpenSettleMs, 1);          // 0.5 never becomes "no wait"
    EXPECT_EQ(tarn::scaledMs(2000), 100);

    tarn::setTimeScale(1.0);
    EXPECT_EQ(tarn::timing().LineSettleMs, 100);
    EXPECT_EQ(tarn::scaledMs(2000), 2000);

    // A scale that gives the answers more time leaves the pauses as they are.
    tarn::setTimeScale(5.0);
    EXPECT_EQ(tarn::timing().LineSettleMs, 100);
    EXPECT_EQ(tarn::scaledMs(2000), 2000);
}

// A test that shortens the pauses does not make the regulator's answers late: a reply
// a loaded machine delivers in time in use is in time under the scale as well.
TEST_F(TimingTest, ScaleNeverShortensAReplyTimeoutButMayLengthenIt)
{
    const Entry timeouts[] = {
        {"ReplyTimeoutMs", &tarn::Timing::ReplyTimeoutMs, 1500},
        {"StatusTimeoutMs", &tarn::Timing::StatusTimeoutMs, 1000},
        {"ShortEditTimeoutMs", &tarn::Timing::ShortEditTimeoutMs, 500},
        {"BaudProbeWaitMs", &tarn::Timing::BaudProbeWaitMs, 100},
        {"IdentityProbeWaitMs", &tarn::Timing::IdentityProbeWaitMs, 1000},
    };
    for (const double scale : {0.05, 0.4, 2.0}) {
        tarn::setTimeScale(scale);
        for (const Entry& e : timeouts)
            EXPECT_EQ(tarn::timing().*e.member, scale < 1 ? e.ms : int(e.ms * scale)) << e.name << " at " << scale;
    }
}

TEST_F(TimingTest, NonsenseScaleMeansUnscaled)
{
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        tarn::setTimeScale(bad);
        EXPECT_EQ(tarn::timeScale(), 1.0) << bad;
        EXPECT_EQ(tarn::timing().ReplyTimeoutMs, 1500) << bad;
    }
}

TEST(TimingEnvironmentDeathTest, ScaleComesFromTheEnvironmentAtFirstUse)
{
    // The child runs in a fresh process, where the table is built on first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qputenv("TARN_TIME_SCALE", "0.1");
    EXPECT_EXIT(
        {
            const bool scaled = tarn::timeScale() == 0.1 && tarn::timing().LineSettleMs == 10;
            std::exit(scaled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv("TARN_TIME_SCALE");
}
