/*
 * Gives each test a fresh machine root in its own temporary folder and a copy of the suite's setup
 * media, and points TARN_ROOT at that root for the object's lifetime. Programs go through run(),
 * which keeps their merged output for output(). The uninstall registration is read through
 * uninstallString(), which runUninstallString() splits and passes to run(). The destructor puts
 * TARN_ROOT back as it was.
 */
#include "tests/setup/suite/suite_machine.h"

#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/process/windows_command_line.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

// The old TARN_ROOT is kept before the constructor replaces it, so the destructor can restore it.
SuiteMachine::SuiteMachine() : m_previousRoot(qgetenv("TARN_ROOT"))
{
    QDir().mkpath(root());
    QDir().mkpath(setupDir());
    qputenv("TARN_ROOT", QFile::encodeName(root()));
    for (const char* name : {"setup", "libvaq.so", "setup.res", "setup.msi"}) {
        const QString from = QStringLiteral(TARN_SUITE_DIST "/") + QLatin1String(name);
        const QString to = setupDir() + u'/' + QLatin1String(name);
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString() << " (build the suite_setup target)";
        // The copy takes its source's permissions, so the copied setup can still be run.
        QFile::setPermissions(to, QFile::permissions(from));
    }
    // The media's data folder with its source marker.
    QDir().mkpath(setupDir() + QStringLiteral("/data"));
    // Each file of the media's data folder is copied; a failed copy is recorded as a test failure
    // but does not stop the constructor.
    for (const QString& name : QDir(QStringLiteral(TARN_SUITE_DIST "/data")).entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARN_SUITE_DIST "/data/") + name, setupDir() + QStringLiteral("/data/") + name));
}

SuiteMachine::~SuiteMachine()
{
    // A TARN_ROOT that was set but empty counts as never set, so it ends up unset.
    if (m_previousRoot.isEmpty())
        qunsetenv("TARN_ROOT");
    else
        qputenv("TARN_ROOT", m_previousRoot);
}

QProcessEnvironment SuiteMachine::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARN_ROOT"), root());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int SuiteMachine::run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                      int timeoutMs)
{
    QProcess process;
    // The default empty environment stands for this machine's environment(). A caller's
    // environment is used exactly as given, so it must name TARN_ROOT itself.
    process.setProcessEnvironment(environment.isEmpty() ? this->environment() : environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    m_output = QString::fromLocal8Bit(process.readAll());
    EXPECT_TRUE(ended) << program.toStdString() << " did not end: " << m_output.toStdString();
    // A timeout or a crash gives -1, and a timeout is also recorded as a failure; any other exit
    // code, non-zero included, is returned as it is.
    return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QSet<QString> SuiteMachine::files() const
{
    QSet<QString> out;
    const QDir base(root());
    QDirIterator it(root(), QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = base.relativeFilePath(it.next());
        // The machine's registry is no file of the suite: what the suite keeps there is
        // checked key by key.
        if (!name.startsWith(QLatin1String("registry.db")))
            out.insert(name);
    }
    return out;
}

QString SuiteMachine::uninstallString() const
{
    using tarn::registry::Root;
    tarn::registry::Registry reg;
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SuiteTitle;
    // When both registrations exist, the machine's is returned before the user's.
    for (Root root : {Root::LocalMachine, Root::CurrentUser})
        if (const auto value = reg.value(root, key, QStringLiteral("UninstallString")))
            return value->text;
    return {};
}

int SuiteMachine::runUninstallString(const QStringList& extraArguments)
{
    // An empty uninstall string splits into no words and ends with a recorded failure and -1.
    const QStringList words = tarn::process::SplitWindowsCommandLine(uninstallString());
    if (words.isEmpty()) {
        ADD_FAILURE() << "the suite has no uninstall registration";
        return -1;
    }
    return run(tarn::paths::toNative(words.first()), words.mid(1) + extraArguments);
}

} // namespace tarn::setup::testing
