// The logon read of all settings against the simulator at 4800 and 9600 baud, set
// against the time its bytes need on the line (ten bit times per byte, both
// directions, one after the other) plus the pauses the read itself prescribes (none).
// Goal: a ratio of at most 1.05.
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/transfer/logon_read.h"
#include "configurator/screens/screen_boxes.h"
#include "configurator/link/transfer/transfer_context.h"
#include "configurator/link/wait_box.h"
#include "tools/regsim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace tarn::link;

constexpr int kPort = 5;
constexpr int kRounds = 3;

class QuietWindow : public MainWindowServices {
public:
    void ShowScreen(int) override {}
    void ShowCurrentScreen() override {}
    int CurrentScreenTag() const override { return 0; }
    QString CurrentScreenName() const override { return QStringLiteral("ORVA00"); }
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

class NoBoxes : public tarn::screens::ScreenBoxes {
public:
    bool HasBox(int, int) const override { return false; }
    QString BoxText(int, int) const override { return {}; }
    void SetBoxText(int, int, const QString&) override {}
    void FocusBox(int, int) override {}
    void RefreshTextBoxes(int) override {}
    int ActiveBoxIndex() const override { return 0; }
    void SetActiveBoxIndex(int) override {}
};

// Bytes that crossed the line in both directions since `fromMs` (simulator time).
qint64 lineBytes(const QString& wireLog, double fromMs, double* lastMs)
{
    QFile file(wireLog);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 bytes = 0;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        const QString dir = entry.value("dir").toString();
        const double time = entry.value("time").toDouble();
        if (time < fromMs || entry.value("dropped").toBool() || (dir != "rx" && dir != "tx"))
            continue;
        bytes += entry.value("text").toString().toLatin1().size();
        *lastMs = time;
    }
    return bytes;
}

double lastLogTime(const QString& wireLog)
{
    double last = 0;
    lineBytes(wireLog, 0, &last);
    return last;
}

bool measure(int baud, QTextStream& out)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", root.path().toLocal8Bit());
    tarn::regsim::SimulatorOptions options;
    options.port = kPort;
    options.baud = baud;
    options.root = root.path();
    tarn::regsim::Simulator simulator(options);
    QString error;
    if (!simulator.start(&error)) {
        out << "simulator: " << error << Qt::endl;
        return false;
    }
    LinkState state;
    ApplyDefaultSettings(state.UnitSettings);
    PortHolder holder;
    RegulatorLink exchange(state, holder);
    QuietWindow window;
    WaitBox waitBox;
    NoConnectionControl connection;
    NoBoxes boxes;
    TransferContext context{state, holder, exchange, window, waitBox, connection, boxes};
    holder.port().setCommPort(kPort);
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud));
    if (holder.port().open() != tarn::serial::OpenResult::Ok) {
        out << "port: " << holder.port().errorText() << Qt::endl;
        return false;
    }
    state.CommPortOpen = true;

    double measuredMs = 0;
    qint64 bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double from = lastLogTime(simulator.wireLogPath()) + 0.001;
        QElapsedTimer clock;
        clock.start();
        if (!ReadAllSettings(context)) {
            out << "the read did not complete" << Qt::endl;
            return false;
        }
        measuredMs += clock.nsecsElapsed() / 1e6;
        double last = 0;
        bytes += lineBytes(simulator.wireLogPath(), from, &last);
    }
    measuredMs /= kRounds;
    const double lineMs = double(bytes) / kRounds * 10.0 * 1000.0 / baud;
    const double prescribedMs = 0;
    out << QStringLiteral("%1 baud: logon read %2 ms, line time %3 ms + prescribed pauses %4 ms, ratio %5")
               .arg(baud)
               .arg(measuredMs, 0, 'f', 1)
               .arg(lineMs, 0, 'f', 1)
               .arg(prescribedMs, 0, 'f', 1)
               .arg(measuredMs / (lineMs + prescribedMs), 0, 'f', 3)
        << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    bool ok = true;
    for (const int baud : {4800, 9600})
        ok = measure(baud, out) && ok;
    return ok ? 0 : 1;
}
