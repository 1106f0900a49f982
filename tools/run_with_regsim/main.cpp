// run-with-regsim: the configurator against the regulator simulator, for a first look
// without a regulator. Arguments are passed on to TarnQ750.
#include "platform/paths/paths.h"
#include "tools/run_with_regsim/launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (const std::optional<QString> missing =
            tarn::runwithregsim::MissingDisplayText(QProcessEnvironment::systemEnvironment())) {
        QTextStream(stderr) << *missing << '\n';
        return 2;
    }
    const QDir bin(QCoreApplication::applicationDirPath());
    tarn::runwithregsim::LaunchPlan plan;
    plan.regsim = bin.filePath(QStringLiteral("regsim"));
    plan.configurator = bin.filePath(QStringLiteral("TarnQ750"));
    plan.root = tarn::paths::machineRoot();
    // The configurator and the password file below resolve inside this root.
    qputenv("TARN_ROOT", QFile::encodeName(plan.root));
    if (const std::optional<QString> note = tarn::runwithregsim::EnsureInstalledPasswordFile())
        QTextStream(stderr) << "run-with-regsim: " << *note << '\n';
    plan.configuratorArguments = QCoreApplication::arguments().mid(1);
    return tarn::runwithregsim::Run(plan);
}
