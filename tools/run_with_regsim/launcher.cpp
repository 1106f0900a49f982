#include "tools/run_with_regsim/launcher.h"

#include "platform/files/whole_file.h"
#include "configurator/link/connection/password_file.h"
#include "tools/regsim/device_link.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace tarn::runwithregsim {

namespace {

constexpr int SimulatorStartMs = 10000;
constexpr int SimulatorStopMs = 5000;

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

void stopSimulator(QProcess& simulator)
{
    if (simulator.state() == QProcess::NotRunning)
        return;
    simulator.terminate(); // the simulator removes its COM1 link on SIGTERM
    if (!simulator.waitForFinished(SimulatorStopMs)) {
        simulator.kill();
        simulator.waitForFinished(SimulatorStopMs);
    }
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

    QProcess simulator;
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
    configurator.setProcessEnvironment(environment);
    configurator.setProcessChannelMode(QProcess::ForwardedChannels);
    configurator.start(plan.configurator, plan.configuratorArguments);
    if (!configurator.waitForStarted(SimulatorStartMs)) {
        err() << "run-with-regsim: cannot start TarnQ750: " << configurator.errorString() << '\n';
        err().flush();
        stopSimulator(simulator);
        return 2;
    }
    configurator.waitForFinished(-1);
    stopSimulator(simulator);
    if (configurator.exitStatus() != QProcess::NormalExit)
        return 1;
    return configurator.exitCode();
}

} // namespace tarn::runwithregsim
