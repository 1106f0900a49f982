// Back-to-back command exchanges ("Read cnf 11=") with the simulator in its own process,
// at 4800, 9600 and 19200 baud, median of 5 runs of 40 exchanges each. The time comes
// from the simulator's wire log: the first byte it received to the last byte of the last
// reply, against the line time of the bytes that crossed (the exchanges prescribe no
// pauses). Goals: at most 1.03 at 4800, at most 1.05 at 19200.
#include "bench/support/bench_stats.h"
#include "bench/support/wire_replay.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "tests/support/regsim_process.h"

#include <QApplication>
#include <QTextStream>

namespace {

using namespace tarn;

constexpr int kRuns = 5;
constexpr int kExchanges = 40;

bool measure(int baud, QTextStream& out)
{
    test::RegSimOptions options;
    options.port = 4;
    options.baud = baud;
    test::RegSim sim(options);
    if (!sim.isRunning()) {
        out << "simulator: " << sim.errorText() << Qt::endl;
        return false;
    }
    link::LinkState state;
    link::PortHolder holder;
    link::RegulatorLink exchange(state, holder);
    holder.port().setCommPort(sim.port());
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud));
    if (holder.port().open() != serial::OpenResult::Ok) {
        out << "port: " << holder.port().errorText() << Qt::endl;
        return false;
    }
    state.CommPortOpen = true;

    const QString command = link::ReadLine(QStringLiteral("cnf"), 11);
    const bench::StepFor steps = [](int, const QByteArray&) {
        return bench::Step{bench::After::ReplyEnd, 0, bench::commandReplyEnd(link::Prompt)};
    };
    exchange.SendCommand(command, link::Prompt, state.ReplyTimeoutMs); // warm up
    std::vector<bench::WireFigures> runs;
    for (int run = 0; run < kRuns; ++run) {
        const qsizetype from = sim.wireLog().size();
        for (int i = 0; i < kExchanges; ++i) {
            const QString reply = exchange.SendCommand(command, link::Prompt, state.ReplyTimeoutMs).text;
            if (!reply.endsWith(link::CommandEndMark(link::Prompt))) {
                out << "bad reply: " << reply << Qt::endl;
                return false;
            }
        }
        const QList<test::WireEntry> log = sim.wireLog();
        runs.push_back(bench::measureSpan(log, from, log.size(), steps));
        if (!runs.back().ok()) {
            out << runs.back().error << Qt::endl;
            return false;
        }
    }
    tarn::bench::keepWireLog(sim, QStringLiteral("link-exchange-%1").arg(baud));
    out << bench::describe(QStringLiteral("%1 exchanges").arg(kExchanges), baud, runs) << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return tarn::bench::RunAtEachBaud(argc, argv, measure);
}
