// The logon read of all settings against the simulator in its own process at 4800, 9600
// and 19200 baud, median of 5 runs. The time comes from the simulator's wire log (first
// byte received to the last byte of the last reply), set against the time its bytes
// need on the line (ten bit times per byte, both directions, one after the other) plus
// the pauses the read prescribes (none). Goals: at most 1.03 at 4800, 1.05 at 19200.
#include "bench/support/bench_stats.h"
#include "bench/support/wire_replay.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/logon_read.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/link/wait_box.h"
#include "tests/support/regsim_process.h"

#include <QApplication>
#include <QTextStream>

namespace {

using namespace tarn::link;

constexpr int kRuns = 5;

class QuietWindow : public MainWindowServices {
public:
    void ShowScreen(Screen) override {}
    void ShowCurrentScreen() override {}
    std::optional<Screen> CurrentScreenTag() const override { return Screen::SystemConfig; }
    QString CurrentScreenName() const override { return QStringLiteral("ORVA00"); }
    Screen CurrentScreenIndex() const override { return Screen::SystemConfig; }
    void ApplyConnectionMenus(bool) override {}
    void SetBootLoadEnabled(bool) override {}
    void SetScreenBarEnabled(bool) override {}
    void SetFactoryMenuVisible(bool) override {}
    void EnableMeteringControls(bool) override {}
    void ToggleMetering() override {}
    QString MeteringEnableCaption() const override { return {}; }
    void SetMeteringEnableCaption(const QString&) override {}
    void RunStepResponseMetering() override {}
    void StopAnalysisTimer() override {}
    void DisableAnalysisStatusLabels() override {}
    void RefreshMeteringSetpointBoxes() override {}
    int AnalysisTab() const override { return 0; }
    void PollAlarmStatus() override {}
    void ShowDisconnectedVersion() override {}
    void ClearFailedBox() override {}
    WindowPlacement Placement() const override { return {}; }
    void SetPosition(int, int) override {}
    std::array<QString, 4> BuildInfo() const override { return {}; }
    std::optional<QString> ShowOpenDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> ShowSaveDialog(const FileDialogRequest&) override { return std::nullopt; }
};

class NoConnectionControl : public ConnectionControl {
public:
    void CloseCommunications() override {}
    QString QueryAccessLevel() override { return QStringLiteral("GLOBAL"); }
};

bool measure(int baud, QTextStream& out)
{
    tarn::test::RegSimOptions options;
    options.port = 5;
    options.baud = baud;
    tarn::test::RegSim sim(options);
    if (!sim.isRunning()) {
        out << "simulator: " << sim.errorText() << Qt::endl;
        return false;
    }
    LinkState state;
    ApplyDefaultSettings(state.UnitSettings);
    PortHolder holder;
    RegulatorLink exchange(state, holder);
    QuietWindow window;
    WaitBox waitBox;
    NoConnectionControl connection;
    TransferContext context{state, holder, exchange, window, waitBox, connection};
    holder.port().setCommPort(sim.port());
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud));
    if (holder.port().open() != tarn::serial::OpenResult::Ok) {
        out << "port: " << holder.port().errorText() << Qt::endl;
        return false;
    }
    state.CommPortOpen = true;

    // Every read and the one correction edit wait for the prompt; nothing pauses.
    const tarn::bench::StepFor steps = [](int, const QByteArray&) {
        return tarn::bench::Step{tarn::bench::After::ReplyEnd, 0, tarn::bench::commandReplyEnd(Prompt)};
    };
    std::vector<tarn::bench::WireFigures> runs;
    for (int run = 0; run < kRuns; ++run) {
        const qsizetype from = sim.wireLog().size();
        if (!ReadAllSettings(context)) {
            out << "the read did not complete" << Qt::endl;
            return false;
        }
        const QList<tarn::test::WireEntry> log = sim.wireLog();
        runs.push_back(tarn::bench::measureSpan(log, from, log.size(), steps));
        if (!runs.back().ok()) {
            out << runs.back().error << Qt::endl;
            return false;
        }
    }
    tarn::bench::keepWireLog(sim, QStringLiteral("logon-read-%1").arg(baud));
    out << tarn::bench::describe(QStringLiteral("logon read"), baud, runs) << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return tarn::bench::RunAtEachBaud(argc, argv, measure);
}
