#include "setup/media/download_progress.h"

#include <gtest/gtest.h>

using namespace tarn::setup;

TEST(FormatThousands, GroupsDigitsByThreeFromTheRight)
{
    const struct {
        qint64 number;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
        {5000000000LL, "5,000,000,000"}, {-1234, "-1,234"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.number), QString::fromLatin1(c.text)) << c.number;
}

TEST(DownloadProgressMeter, KnownTotalShowsPercentageFromOneToAHundred)
{
    DownloadProgressMeter meter(QStringLiteral("bytes received"));
    meter.setTotal(2000);
    meter.addBlock(1);
    EXPECT_EQ(meter.percentage(), 1);
    meter.addBlock(999);
    EXPECT_EQ(meter.percentage(), 51);
    EXPECT_EQ(meter.text(), QStringLiteral("1,000 bytes received, 51% complete"));
    meter.addBlock(1000);
    EXPECT_EQ(meter.percentage(), 100); // 101 is held at 100
}

TEST(DownloadProgressMeter, UnknownTotalStepsByOnePerBlockAndWraps)
{
    DownloadProgressMeter meter(QStringLiteral("octets reçus"));
    for (int block = 0; block < 100; ++block)
        meter.addBlock(10);
    EXPECT_EQ(meter.percentage(), 100);
    EXPECT_EQ(meter.text(), QStringLiteral("1,000 octets reçus"));
    meter.addBlock(10);
    EXPECT_EQ(meter.percentage(), 0);
    meter.addBlock(10);
    EXPECT_EQ(meter.percentage(), 1);
}
