// The firmware loader's dialogue with the simulator: probe, identity, restart into the
// boot loader, erase, program with a small S-record image, reboot.
#include "tests/support/regsim_process.h"
#include "tests/tools/regsim/line_client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using tarn::test::LineClient;
using tarn::test::RegSim;

namespace {

// The application's prompt, which ends each of its answers.
const QByteArray kPrompt("> \n\r");
const QByteArray kBootBanner("(E)rase or (P)rogram");
// The boot loader's answer to "P", awaited before the image is streamed.
const QByteArray kReady("Ready for S-records\r\n");
constexpr int kTimeoutMs = 4000;
// The second read of a probe always waits this long, so it bounds each probe.
constexpr int kProbeMs = 400;

// Five records, of which the state dump later counts two as data records holding 18 bytes.
const QByteArray kImage =
    "S00D000068656C6C6F20202020203E\r\n"
    "S1130000285F245F2212226A000424290008237C2A\r\n"
    "S1050010AABB85\r\n"
    "S5030003F9\r\n"
    "S9030000FC\r\n";

class SimulatorBootLoader : public ::testing::Test {
protected:
    // Each test starts its own simulator, in the boot loader when asked, and opens its device at
    // 4800 baud.
    void start(bool inBootLoader = false)
    {
        tarn::test::RegSimOptions options;
        options.bootLoader = inBootLoader;
        sim_ = std::make_unique<RegSim>(options);
        ASSERT_TRUE(sim_->isRunning()) << sim_->errorText().toStdString();
        ASSERT_TRUE(client_.open(sim_->devicePath(), 4800));
    }

    // A CR, a pause, then another CR: what answers tells the application from the boot
    // loader.
    QByteArray probe()
    {
        // The answer to the first CR is drained and thrown away, so only the answer to the second
        // CR is returned.
        client_.write("\r");
        client_.readFor(kProbeMs / 2);
        client_.discard();
        client_.write("\r");
        return client_.readFor(kProbeMs);
    }

    // The image file as the loader streams it: line by line, each with CR LF.
    void streamImage()
    {
        // The image goes through a real file. Each line is trimmed and re-ended with CR LF, so the
        // line ends sent are always CR LF.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath("tiny.s19"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kImage);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Records are written back to back without waiting for any answer between them.
        while (!file.atEnd())
            client_.write(file.readLine().trimmed() + "\r\n");
    }

    // stop must succeed even after a failed test.
    void TearDown() override
    {
        client_.close();
        // sim_ stays null when a test never called start.
        if (sim_) {
            EXPECT_TRUE(sim_->stop()) << sim_->errorText().toStdString();
        }
    }

    std::unique_ptr<RegSim> sim_;
    LineClient client_;
};

TEST_F(SimulatorBootLoader, UpgradeDialogueFromTheRunningApplication)
{
    start();
    EXPECT_TRUE(probe().contains('>'));
    EXPECT_TRUE(client_.exchange("VER", kPrompt, kTimeoutMs).contains("Model: Tarn Q750"));

    client_.discard();
    client_.write("FLASH\r");
    // The application echoes FLASH and prompts before it restarts.
    EXPECT_EQ(client_.readUntil(kPrompt, kTimeoutMs), "FLASH\r\n" + kPrompt);
    // The boot loader then announces itself with its banner and no prompt.
    const QByteArray restart = client_.readUntil(kBootBanner + "\r\n", kTimeoutMs);
    EXPECT_TRUE(restart.endsWith(kBootBanner + "\r\n"));
    EXPECT_FALSE(restart.contains('>'));

    const QByteArray banner = probe();
    EXPECT_TRUE(banner.contains(kBootBanner));
    EXPECT_FALSE(banner.contains('>'));
    EXPECT_FALSE(banner.contains('?'));

    // The erase ends with ">\r\n", not with the application prompt.
    const QByteArray erase = client_.exchange("E", ">\r\n", kTimeoutMs);
    EXPECT_TRUE(erase.contains("Flash erased")) << erase.constData();
    client_.write("P");
    // "P" goes without a CR and is echoed with CR LF before the ready line.
    EXPECT_TRUE(client_.readUntil(kReady, kTimeoutMs).startsWith("P\r\n"));
    client_.discard();
    streamImage();
    // A good image is followed by the application's port banner and prompt.
    const QByteArray programmed = client_.readUntil("FRONT RS-232 PORT\r\n" + kPrompt, kTimeoutMs);
    EXPECT_TRUE(programmed.contains("Programming complete")) << programmed.constData();
    EXPECT_FALSE(programmed.contains("ERROR"));

    const QByteArray identity = client_.exchange("VER", kPrompt, kTimeoutMs);
    EXPECT_TRUE(identity.contains("\r\nModel: Tarn Q750\r\n"));

    const QJsonObject state = sim_->dumpState();
    EXPECT_EQ(state.value("mode").toString(), "application");
    const QJsonObject loader = state.value("bootLoader").toObject();
    EXPECT_EQ(loader.value("imagesProgrammed").toInt(), 1);
    // All five lines count as records, including the header and the S5 record.
    EXPECT_EQ(loader.value("records").toInt(), 5);
    EXPECT_EQ(loader.value("dataRecords").toInt(), 2);
    EXPECT_EQ(loader.value("dataBytes").toInt(), 18);
}

TEST_F(SimulatorBootLoader, WaitingBootLoaderTakesTheImageAtOnce)
{
    start(true);
    EXPECT_TRUE(probe().contains(kBootBanner));
    client_.discard();
    streamImage();
    EXPECT_TRUE(client_.readUntil("FRONT RS-232 PORT\r\n" + kPrompt, kTimeoutMs).contains("Programming complete"));
    // The reprogrammed application answers reads with its stored values.
    EXPECT_EQ(client_.exchange("Read cnf 11=", kPrompt, kTimeoutMs), "Read cnf 11=1200\r\n" + kPrompt);
}

TEST_F(SimulatorBootLoader, BadRecordReportsAnErrorAndPowerUpStaysInTheBootLoader)
{
    start();
    // Used only to wait for the boot banner, so the answer is not checked.
    client_.exchange("FLASH", kBootBanner + "\r\n", kTimeoutMs);
    client_.exchange("E", ">\r\n", kTimeoutMs);
    client_.write("P");
    client_.readUntil(kReady, kTimeoutMs);
    client_.discard();
    client_.write("S1050010AABB86\r\n");
    // The record's checksum is wrong, and its answer is a single line starting with ERROR.
    EXPECT_TRUE(client_.readUntil("\r\n", kTimeoutMs).startsWith("ERROR"));

    // The failed image must keep the simulator in the boot loader even across a power cycle.
    ASSERT_TRUE(sim_->powerCycle());
    EXPECT_TRUE(probe().contains(kBootBanner));
    EXPECT_EQ(sim_->dumpState().value("mode").toString(), "bootLoader");
}

// A fault on one record: the loader must see "ERROR" with the answer to that line.
TEST_F(SimulatorBootLoader, InjectedErrorOnTheLastRecord)
{
    start(true);
    // The rule matches only the end record and replaces its answer with ERROR.
    ASSERT_TRUE(sim_->setFault("mode=reply;text=ERROR\\r\\n;match=S9*"));
    client_.discard();
    streamImage();
    // The last seven bytes received must be the ERROR line itself.
    EXPECT_EQ(client_.readUntil("ERROR\r\n", kTimeoutMs).right(7), "ERROR\r\n");
}

} // namespace
