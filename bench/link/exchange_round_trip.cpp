// One exchange round trip against the simulator at 4800 and 9600 baud, against the
// time its bytes need on the line (ten bit times per byte, both directions).
// Goal: the exchange adds less than 5 % to the line time.
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "tools/regsim/simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kPort = 4;
constexpr int kRounds = 40;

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
    tarn::link::LinkState state;
    tarn::link::PortHolder holder;
    tarn::link::RegulatorLink link(state, holder);
    holder.port().setCommPort(kPort);
    holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud));
    if (holder.port().open() != tarn::serial::OpenResult::Ok) {
        out << "port: " << holder.port().errorText() << Qt::endl;
        return false;
    }
    state.CommPortOpen = true;

    const QString command = tarn::link::ReadLine(QStringLiteral("cnf"), 11);
    const QByteArray line = tarn::link::CommandLineBytes(command);
    link.SendCommand(command, QStringLiteral(">"), 1500); // warm up
    qint64 bytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kRounds; ++round) {
        const QString reply = link.SendCommand(command, QStringLiteral(">"), 1500);
        if (!reply.endsWith(tarn::link::CommandEndMark(QStringLiteral(">")))) {
            out << "bad reply: " << reply << Qt::endl;
            return false;
        }
        bytes += line.size() + reply.size();
    }
    const double measuredMs = clock.nsecsElapsed() / 1e6 / kRounds;
    const double lineMs = double(bytes) / kRounds * 10.0 * 1000.0 / baud;
    out << QStringLiteral("%1 baud: round trip %2 ms, line time %3 ms, ratio %4 (overhead %5 %)")
               .arg(baud)
               .arg(measuredMs, 0, 'f', 2)
               .arg(lineMs, 0, 'f', 2)
               .arg(measuredMs / lineMs, 0, 'f', 3)
               .arg((measuredMs / lineMs - 1.0) * 100.0, 0, 'f', 1)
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
