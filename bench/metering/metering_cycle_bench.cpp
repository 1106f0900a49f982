// Metering cycles per second against the simulator at 4800 baud, set against the cycle
// time the loop's own pauses and the line allow: the pause before each request, the
// pause before each of the five setting reads, and ten bit times for every byte that
// crossed the line. Goal: a ratio of at least 0.95.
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
#include <QElapsedTimer>
#include <QTextStream>

namespace {

using namespace tarn::link;

constexpr int kCycles = 8;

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    tarn::test::RegSimOptions options;
    options.port = 6;
    tarn::test::RegSim sim(options);
    if (!sim.isRunning()) {
        out << "simulator did not start: " << sim.errorText() << "\n";
        return 1;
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
    TransferContext transfer{state, holder, exchange, window, waitBox, connection, screens};
    ConnectionState connectionState;
    tarn::metering::MeteringState metering;
    tarn::metering::test::RecordingMeteringView view;
    tarn::metering::MeteringLoop loop{{transfer, connectionState, metering}, view};

    holder.port().setCommPort(sim.port());
    holder.port().setSettings(QStringLiteral("4800,N,8,1"));
    if (holder.port().open() != tarn::serial::OpenResult::Ok) {
        out << "port did not open\n";
        return 1;
    }
    state.CommPortOpen = true;
    state.MeteringOn = true;
    state.MeteringEnabled = true;

    int cycles = 0;
    view.onCycleEnd = [&] {
        if (++cycles == kCycles)
            state.MeteringOn = false;
    };
    const qsizetype logBefore = sim.wireLog().size();
    QElapsedTimer clock;
    clock.start();
    loop.RunMetering();
    const double elapsedMs = double(clock.elapsed()) - tarn::metering::metering_timing::EndSettleMs();

    qint64 bytes = 0;
    const auto log = sim.wireLog();
    for (qsizetype i = logBefore; i < log.size(); ++i) {
        if (log[i].dir != QLatin1String("event"))
            bytes += log[i].text.size();
    }
    // The last pass only finds metering off after its pause: one pause more than cycles.
    const double pausesMs = double(kCycles + 1) * tarn::metering::metering_timing::CycleDelayMs() +
                            double(kCycles) * 5 * transfer_timing::MeteringReadPauseMs();
    const double lineMs = double(bytes) * 10.0 * 1000.0 / 4800.0;
    const double idealMs = pausesMs + lineMs;
    out << "cycles: " << cycles << "  elapsed ms: " << elapsedMs << "  ideal ms: " << idealMs << "\n";
    out << "cycles per second: " << cycles * 1000.0 / elapsedMs << "  ratio to ideal: " << idealMs / elapsedMs
        << " (goal >= 0.95)\n";
    out.flush();
    return 0;
}
