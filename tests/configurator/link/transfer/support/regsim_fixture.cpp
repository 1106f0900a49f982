#include "tests/configurator/link/transfer/support/regsim_fixture.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/connection/access_level.h"

namespace tarn::link::test {

QString RoutinesConnection::QueryAccessLevel()
{
    return tarn::link::QueryAccessLevel(exchange_, state_);
}

void RegsimTransferTest::SetUp()
{
    // Short enough to keep the runs of time-outs quick, long enough for the simulator's
    // replies at 4800 baud.
    tarn::setTimeScale(0.4);
    ApplyDefaultSettings(state.UnitSettings);
    state.ReplyTimeoutMs = tarn::timing().ReplyTimeoutMs;
}

void RegsimTransferTest::TearDown()
{
    holder.release();
    sim.reset();
    tarn::setTimeScale(1.0);
}

void RegsimTransferTest::start(tarn::test::RegSimOptions options)
{
    holder.release();
    sim.reset(); // the old simulator puts the machine root back when it goes
    sim = std::make_unique<tarn::test::RegSim>(options);
    ASSERT_TRUE(sim->isRunning()) << sim->errorText().toStdString();
    holder.port().setCommPort(sim->port());
    ASSERT_TRUE(holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(options.baud)));
    ASSERT_EQ(holder.port().open(), tarn::serial::OpenResult::Ok) << holder.port().errorText().toStdString();
    state.CommPortOpen = true;
    state.EditsEnabled = true;
}

QStringList RegsimTransferTest::heardLines() const
{
    return sim->heardLines();
}

} // namespace tarn::link::test
