#include "tools/run_with_regsim/launcher.h"

#include "platform/files/whole_file.h"
#include "configurator/link/connection/password_file.h"
#include "tools/regsim/device_link.h"

#include "platform/process/end_signals.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tarn::runwithregsim {

namespace {

// Bounds for a simulator that hangs, not for a slow one: each wait ends the moment the
// program is up or gone, and a machine whose cores are busy may need many seconds.
constexpr int SimulatorStartMs = 60000;
constexpr int SimulatorStopMs = 30000;

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Ends the simulator with `signalNumber` (SIGTERM unless the launcher was sent another
// one); it removes its COM1 link on each of them.
void stopSimulator(QProcess& simulator, int signalNumber = SIGTERM)
{
    if (simulator.state() == QProcess::NotRunning)
        return;
    if (simulator.processId() > 0)
        ::kill(pid_t(simulator.processId()), signalNumber);
    if (!simulator.waitForFinished(SimulatorStopMs)) {
        simulator.kill();
        simulator.waitForFinished(SimulatorStopMs);
    }
}

// The children get their own process group: Ctrl+C at the terminal reaches the
// launcher alone, which passes it on in order (the configurator, which still talks to
// the simulator while it logs off, then the simulator).
void OwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

} // namespace

std::optional<QString> MissingDisplayText(const QProcessEnvironment& environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return std::nullopt;
    return QStringLiteral(
        "TarnQ750 needs a display, and none was found (DISPLAY and WAYLAND_DISPLAY are not set).\n"
        "Run it from a desktop session, or under a virtual display: xvfb-run -a scripts/tarn run\n"
        "To run it without any window, set QT_QPA_PLATFORM=offscreen.");
}

std::optional<QString> EnsureInstalledPasswordFile()
{
    const QString path = tarn::link::PasswordFilePath();
    if (QFileInfo::exists(path))
        return std::nullopt;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!tarn::files::WriteWholeFile(
            path, tarn::link::EncodeInstalledLayout(tarn::link::StoredPasswordForm(InstalledPassword)), &error))
        return QStringLiteral("cannot write the password file %1: %2").arg(path, error);
    return QStringLiteral("no installation in this machine root: the logon password is the installed one, %1")
        .arg(InstalledPassword);
}

int Run(const LaunchPlan& plan)
{
    for (const QString& program : {plan.regsim, plan.configurator}) {
        if (!QFileInfo(program).isExecutable()) {
            err() << "run-with-regsim: " << program << " is not built yet (build first: scripts/tarn build)\n";
            err().flush();
            return 2;
        }
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARN_ROOT"), plan.root);

    // A COM1 link that a killed simulator left behind points at a pseudo-terminal
    // number the kernel may have given to another program: it goes before anything
    // starts. A link the user made stays.
    tarn::regsim::removeLeftoverLink(tarn::regsim::portFilesOf(plan.root, 1));

    // Signals that ask the launcher to end go to its children, which it then waits for.
    tarn::process::EndSignals endSignals;
    QString signalError;
    if (!endSignals.install(tarn::process::EndRequests(), &signalError)) {
        err() << "run-with-regsim: " << signalError << '\n';
        err().flush();
        return 2;
    }
    int passedSignal = 0;

    QProcess simulator;
    OwnProcessGroup(simulator);
    simulator.setProcessEnvironment(environment);
    simulator.setProcessChannelMode(QProcess::SeparateChannels);
    simulator.start(plan.regsim, {QStringLiteral("--port"), QStringLiteral("1")});
    if (!simulator.waitForStarted(SimulatorStartMs)) {
        err() << "run-with-regsim: cannot start the simulator: " << simulator.errorString() << '\n';
        err().flush();
        return 2;
    }
    // The simulator says so once COM1 is linked and it answers.
    QByteArray announced;
    const QDeadlineTimer deadline(SimulatorStartMs);
    while (!announced.contains('\n')) {
        if (simulator.state() != QProcess::Running || deadline.hasExpired() ||
            !simulator.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            err() << "run-with-regsim: the simulator did not start: "
                  << QString::fromLocal8Bit(simulator.readAllStandardError()).trimmed() << '\n';
            err().flush();
            stopSimulator(simulator);
            return 2;
        }
        announced += simulator.readAllStandardOutput();
    }
    err() << "run-with-regsim: " << QString::fromLocal8Bit(announced).trimmed() << " (machine root " << plan.root
          << ")\n";
    err().flush();

    QProcess configurator;
    OwnProcessGroup(configurator);
    configurator.setProcessEnvironment(environment);
    configurator.setProcessChannelMode(QProcess::ForwardedChannels);
    configurator.start(plan.configurator, plan.configuratorArguments);
    if (!configurator.waitForStarted(SimulatorStartMs)) {
        err() << "run-with-regsim: cannot start TarnQ750: " << configurator.errorString() << '\n';
        err().flush();
        stopSimulator(simulator);
        return 2;
    }
    QEventLoop running;
    QObject::connect(&configurator, &QProcess::finished, &running, &QEventLoop::quit);
    QObject::connect(&endSignals, &tarn::process::EndSignals::signalled, &running, [&](int signalNumber) {
        passedSignal = signalNumber;
        if (configurator.processId() > 0)
            ::kill(pid_t(configurator.processId()), signalNumber);
    });
    if (configurator.state() != QProcess::NotRunning)
        running.exec();
    stopSimulator(simulator, passedSignal != 0 ? passedSignal : SIGTERM);
    if (configurator.exitStatus() != QProcess::NormalExit)
        return passedSignal != 0 ? tarn::process::ExitStatusFor(passedSignal) : 1;
    return configurator.exitCode();
}

} // namespace tarn::runwithregsim
