// Metering cycles against the simulator in its own process at 4800, 9600 and 19200 baud,
// median of 5 runs of 4 cycles. The time comes from the simulator's wire log (first byte
// received to the last byte of the last reply), set against what the loop's own pauses
// and the line allow: the pause before each request after the first, the pause before
// each of the five setting reads, and ten bit times for every byte that crossed the
// line. Goal: the bound at least 0.99 of the measured time. Each speed runs against both
// ways a regulator ends its metering record: the whole prompt line, and ">" alone.
#include "bench/support/bench_stats.h"
#include "bench/support/wire_replay.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/transfer_timing.h"
#include "configurator/metering/metering_loop.h"
#include "configurator/metering/metering_timing.h"
#include "tests/configurator/link/fakes/recording_main_window.h"
#include "tests/configurator/link/transfer/support/fake_screen_boxes.h"
#include "tests/configurator/link/transfer/support/recording_wait_box.h"
#include "tests/configurator/metering/support/recording_views.h"
#include "tests/support/regsim_process.h"

#include <QApplication>
#include <QTextStream>

namespace {

using namespace tarn::link;

constexpr int kRuns = 5;
constexpr int kCycles = 4;
// "PCMT", the alarm poll and five setting reads.
constexpr int kWritesPerCycle = 7;

class Connection : public ConnectionControl {
public:
    void CloseCommunications() override {}
    QString QueryAccessLevel() override { return {}; }
};

class PollingWindow : public fakes::RecordingMainWindow {
public:
    explicit PollingWindow(RegulatorLink& exchange, LinkState& state) : exchange_(exchange), state_(state) {}
    void PollAlarmStatus() override { exchange_.SendCommand(QStringLiteral("STATUS"), Prompt, state_.ReplyTimeoutMs); }

private:
    RegulatorLink& exchange_;
    LinkState& state_;
};

bool measureOne(int baud, bool promptOnly, QTextStream& out)
{
    tarn::test::RegSimOptions options;
    options.port = 6;
    options.baud = baud;
    options.meteringPromptOnly = promptOnly;
    tarn::test::RegSim sim(options);
    if (!sim.isRunning()) {
        out << "simulator did not start: " << sim.errorText() << Qt::endl;
        return false;
    }
    LinkState state;
    ApplyDefaultSettings(state.UnitSettings);
    PortHolder holder;
    RegulatorLink exchange{state, holder};
    PollingWindow window{exchange, state};
    window.currentScreenName = tarn::metering::MeteringScreenName;
    test::RecordingWaitBox waitBox;
    test::FakeScreenBoxes screens;
    Connection connection;
    TransferContext link{state, holder, exchange, window, waitBox, connection};
    tarn::screens::ScreenTraffic transfer{link, screens};
    ConnectionState connectionState;
    tarn::metering::MeteringState metering;
    tarn::screens::ScreenTabs tabs;
    tarn::metering::test::RecordingMeteringView view;
    tarn::metering::MeteringLoop loop{{transfer, connectionState, metering, tabs}, view};

    holder.port().setCommPort(sim.port());
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud));
    if (holder.port().open() != tarn::serial::OpenResult::Ok) {
        out << "port did not open: " << holder.port().errorText() << Qt::endl;
        return false;
    }
    state.CommPortOpen = true;

    // The loop's own pauses: one before each request, one before each setting read.
    const tarn::bench::StepFor steps = [](int, const QByteArray& text) {
        using tarn::bench::After;
        using tarn::bench::Step;
        if (text.startsWith("PCMT"))
            return Step{After::ReplyEnd, double(tarn::metering::metering_timing::CycleDelayMs()),
                        tarn::bench::meteringReplyEnd(Prompt)};
        const double pause = text.startsWith("Read ") ? transfer_timing::MeteringReadPauseMs() : 0.0;
        return Step{After::ReplyEnd, pause, tarn::bench::commandReplyEnd(Prompt)};
    };
    std::vector<tarn::bench::WireFigures> runs;
    std::vector<double> cyclesPerSecond;
    for (int run = 0; run < kRuns; ++run) {
        state.MeteringOn = true;
        state.MeteringEnabled = true;
        int cycles = 0;
        view.onCycleEnd = [&] {
            if (++cycles == kCycles)
                state.MeteringOn = false;
        };
        const qsizetype from = sim.wireLog().size();
        loop.RunMetering();
        const QList<tarn::test::WireEntry> log = sim.wireLog();
        tarn::bench::WireFigures figures = tarn::bench::measureSpan(log, from, log.size(), steps);
        if (!figures.ok() || cycles != kCycles || figures.writes != kCycles * kWritesPerCycle) {
            out << "the run did not meter " << kCycles << " whole cycles: " << figures.error << " (" << figures.writes
                << " writes)" << Qt::endl;
            return false;
        }
        // The span runs from the first request to the last reply: the pause before the
        // first request lies outside it, on both sides.
        cyclesPerSecond.push_back(kCycles * 1000.0 / (figures.measuredMs + tarn::metering::metering_timing::CycleDelayMs()));
        runs.push_back(figures);
    }
    const tarn::bench::WireFigures m = tarn::bench::medianRun(runs);
    const QString ending = promptOnly ? QStringLiteral("records ending at \">\"") : QStringLiteral("records ending with the prompt line");
    tarn::bench::keepWireLog(sim, QStringLiteral("metering-%1%2").arg(baud).arg(promptOnly ? "-prompt-only" : ""));
    out << tarn::bench::describe(QStringLiteral("%1 metering cycles, %2").arg(kCycles).arg(ending), baud, runs)
        << Qt::endl;
    out << QStringLiteral("  %1 cycles per second; share of the bound the pauses and the line allow: %2 (goal >= 0.99)")
               .arg(tarn::bench::median(cyclesPerSecond), 0, 'f', 3)
               .arg(m.idealMs / m.measuredMs, 0, 'f', 3)
        << Qt::endl;
    return true;
}

bool measure(int baud, QTextStream& out)
{
    return measureOne(baud, false, out) && measureOne(baud, true, out);
}

} // namespace

int main(int argc, char** argv)
{
    return tarn::bench::RunAtEachBaud(argc, argv, measure);
}
