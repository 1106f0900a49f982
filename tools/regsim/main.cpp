// regsim: the regulator simulator. Plays the regulator on a pseudo-terminal registered
// as COMn of the machine root until it is told to quit or gets SIGINT, SIGTERM, SIGHUP
// or SIGQUIT.
#include "platform/process/end_signals.h"
#include "tools/regsim/simulator.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    bool help = false;
    const auto options = tarn::regsim::parseSimulatorArguments(app.arguments().mid(1), &error, &help);
    if (help) {
        out << tarn::regsim::simulatorUsage();
        return 0;
    }
    if (!options) {
        err << "regsim: " << error << "\n" << tarn::regsim::simulatorUsage();
        return 2;
    }

    // Every signal that asks a process to end and can be caught ends the simulator as
    // "quit" does, removing its port link (SIGQUIT as well: it is a test peer).
    tarn::process::EndSignals signalWatch;
    std::vector<int> endSignals = tarn::process::EndRequests();
    endSignals.push_back(SIGQUIT);
    if (!signalWatch.install(endSignals, &error)) {
        err << "regsim: " << error << "\n";
        return 1;
    }
    tarn::regsim::Simulator simulator(*options);
    QObject::connect(&signalWatch, &tarn::process::EndSignals::signalled, &app, &QCoreApplication::quit);
    QObject::connect(&simulator, &tarn::regsim::Simulator::quitRequested, &app, &QCoreApplication::quit);
    if (!simulator.start(&error)) {
        err << "regsim: " << error << "\n";
        return 1;
    }
    // Launchers wait for this line: by now the port link and the control socket exist.
    out << "regsim listening: port=COM" << options->port << " device=" << simulator.linkPath()
        << " pty=" << simulator.slavePath() << " baud=" << simulator.baud()
        << " control=" << simulator.controlPath() << " wirelog=" << simulator.wireLogPath() << "\n";
    out.flush();
    return app.exec();
}
