// The loader's exchange and probe against the simulator on a pseudo-terminal.
#include "loader/loader_exchange.h"
#include "loader/loader_timing.h"
#include "tests/loader/loader_regsim_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace tarn::loader;
using tarn::loader::test::LoaderOnRegsim;
using tarn::loader::test::simOptions;

namespace {

// One probe scenario. bootLoader starts the simulator at the boot loader, faults are simulator
// fault rules, and unitMode is the UnitMode the probe should leave in the context. A unitMode of 0
// means no prompt was seen, and only then is ProbeUnit expected to return false.
struct ProbeCase {
    const char* name;
    bool bootLoader;
    QStringList faults;
    int unitMode;
};

} // namespace

// A test's scale shortens the pauses only; the waits the unit's answer has to beat keep
// their length (or grow), so a late but sound answer still counts.
TEST(LoaderTimingScale, ShortensPausesAndNeverTheWaitsForAnAnswer)
{
    // Each row holds a pointer to a LoaderTiming field with its expected values at scale 0.5 and
    // at scale 2.0, so one loop can check every field.
    struct Row {
        const char* name;
        int LoaderTiming::*entry;
        int atHalf;
        int atDouble;
    };
    const Row rows[] = {
        {"probeSettleMs", &LoaderTiming::probeSettleMs, 125, 250},
        {"beforeTransferMs", &LoaderTiming::beforeTransferMs, 750, 1500},
        {"probeAnswerMs", &LoaderTiming::probeAnswerMs, 1000, 2000},
        {"identityTimeoutMs", &LoaderTiming::identityTimeoutMs, 1000, 2000},
        {"newIdentityTimeoutMs", &LoaderTiming::newIdentityTimeoutMs, 2000, 4000},
        {"drainSlackMs", &LoaderTiming::drainSlackMs, 5000, 10000},
    };
    // Pauses and waits move differently here. probeSettleMs is expected to read 125 at 0.5 and 250
    // at 2.0. probeAnswerMs, a wait for an answer, must still read 1000 at 0.5.
    for (const double scale : {0.5, 2.0}) {
        // The time scale is global state. It is set before loaderTiming() is read, so the struct
        // reflects this scale. A failing EXPECT does not leave the loop, so the reset below still
        // runs.
        tarn::setTimeScale(scale);
        const LoaderTiming timing = loaderTiming();
        for (const Row& row : rows)
            EXPECT_EQ(timing.*row.entry, scale < 1 ? row.atHalf : row.atDouble) << row.name << " at " << scale;
    }
    // Puts the scale back to 1.0 so later tests see unscaled timing.
    tarn::setTimeScale(1.0);
}

TEST(LoaderProbe, TellsTheTwoPromptsAndSilenceApart)
{
    const ProbeCase rows[] = {
        {"application prompt", false, {}, 1},
        {"application answers with a refusal", false, {QStringLiteral("mode=reject;match=*")}, 1},
        {"boot loader banner", true, {}, 2},
        {"silence", false, {QStringLiteral("mode=silent;match=*")}, 0},
    };
    for (const ProbeCase& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh simulator and port, so one row's fault rules never reach the next
        // row.
        LoaderOnRegsim rig(simOptions(row.bootLoader, row.faults));
        ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
        ASSERT_EQ(rig.context.SerialLink.open(), tarn::serial::OpenResult::Ok);
        LoaderExchange exchange(rig.context);
        // A refusal still counts as the application prompt: the "reject" row expects true and
        // UnitMode 1.
        EXPECT_EQ(exchange.ProbeUnit(), row.unitMode != 0);
        EXPECT_EQ(rig.context.UnitMode, row.unitMode);
        rig.context.SerialLink.close();
        // In every case, including the boot-loader banner and silence, the probe puts exactly two
        // bare CRs on the wire.
        EXPECT_EQ(rig.heard(), QByteArray("\r\r"));
    }
}

TEST(LoaderExchange, ReplyRefusalSilenceAndRawReads)
{
    // Only "Read cnf 1=" is silenced; every other command gets the simulator's normal answer.
    LoaderOnRegsim rig(simOptions(false, {QStringLiteral("mode=silent;match=Read cnf 1=")}));
    ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
    ASSERT_EQ(rig.context.SerialLink.open(), tarn::serial::OpenResult::Ok);
    LoaderExchange exchange(rig.context);

    // With ">" expected, the reply comes back as one line with CR and LF removed. The echoed "VER"
    // therefore runs straight into "Model: ...". The surrounding spaces are trimmed before
    // sending.
    const QString identity = exchange.SendLoaderCommand(QStringLiteral(" VER "), QStringLiteral(">"), 1000);
    EXPECT_TRUE(identity.startsWith(QLatin1String("VERModel: Tarn Q750"))) << identity.toStdString();
    EXPECT_TRUE(identity.contains(QLatin1String("Boot VER 1.00>"))) << identity.toStdString();
    EXPECT_FALSE(identity.contains(QLatin1Char('\r')) || identity.contains(QLatin1Char('\n')));

    // The expected text only picks the way of waiting; its content is not compared.
    EXPECT_EQ(exchange.SendLoaderCommand(QStringLiteral("BOGUS"), QStringLiteral("anything"), 1000), QString());
    // A silent command waited on with ">" returns the literal "TIMEOUT" once the 300 ms run out.
    EXPECT_EQ(exchange.SendLoaderCommand(QStringLiteral("Read cnf 1="), QStringLiteral(">"), 300),
              QStringLiteral("TIMEOUT"));

    // An empty expected text returns the raw bytes, CR LF included.
    const QString raw = exchange.SendLoaderCommand(QStringLiteral("VER"), QString(), 1000);
    EXPECT_TRUE(raw.contains(QLatin1String("\r\nModel: Tarn Q750\r\n"))) << raw.toStdString();

    // A silent command with an empty expected text gives what arrived: nothing.
    EXPECT_EQ(exchange.SendLoaderCommand(QStringLiteral("Read cnf 1="), QString(), 300), QString());

    // "P" alone goes out bare; anything else, a lower-case p too, with CR.
    exchange.SendLoaderCommand(QStringLiteral("  P "), QString(), 100);
    // The bare "P" and this "p\r" reach the wire back to back, giving "Pp\r" at the end of the
    // expected bytes.
    exchange.SendLoaderCommand(QStringLiteral("p"), QString(), 300);
    rig.context.SerialLink.close();
    // The expected bytes are written with " VER" and then rewritten to "VER". This shows the first
    // command went out trimmed, followed by each later command in order.
    EXPECT_EQ(rig.heard(), QByteArray(" VER\rBOGUS\rRead cnf 1=\rVER\rRead cnf 1=\rPp\r").replace(" VER", "VER"));
}

TEST(LoaderExchange, PortLostInAWaitEndsTheFlowWithAReason)
{
    LoaderOnRegsim rig(simOptions(false, {QStringLiteral("mode=silent;match=*")}));
    ASSERT_TRUE(rig.running()) << rig.sim->errorText().toStdString();
    ASSERT_EQ(rig.context.SerialLink.open(), tarn::serial::OpenResult::Ok);
    // When the port closes unexpectedly, linkLost is cancelled. The test expects that cancellation
    // to end the pending wait with a LinkFailure. linkLost is also the connection's context, so
    // the connection lives no longer than it.
    QObject::connect(&rig.context.SerialLink, &tarn::serial::SerialPort::closedUnexpectedly, &rig.context.linkLost,
                     [&rig] { rig.context.linkLost.cancel(); });
    LoaderExchange exchange(rig.context);
    // The simulator is stopped 200 ms into the wait. The timer can fire only if the wait keeps the
    // Qt event loop running.
    QTimer::singleShot(200, [&rig] { rig.sim->stop(); });
    try {
        // Every command is silenced and the wait is 20 s, so a quick return can only come from the
        // lost port.
        exchange.SendLoaderCommand(QStringLiteral("VER"), QStringLiteral(">"), 20000);
        ADD_FAILURE() << "the exchange went on without its port";
    } catch (const LinkFailure& failure) {
        EXPECT_TRUE(failure.message.startsWith(QLatin1String("The serial port failed"))) << failure.message.toStdString();
    }
}
