#include "tools/run_with_regsim/launcher.h"

#include "configurator/link/connection/password_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/types.h>

#include <gtest/gtest.h>

using namespace tarn::runwithregsim;

namespace {

struct DisplayCase {
    const char* name;
    const char* value;
    bool missing;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, AWindowNeedsADisplayOrANamedPlatform)
{
    const DisplayCase dc = GetParam();
    QProcessEnvironment environment;
    if (*dc.name)
        environment.insert(QString::fromLatin1(dc.name), QString::fromLatin1(dc.value));
    const std::optional<QString> text = MissingDisplayText(environment);
    EXPECT_EQ(text.has_value(), dc.missing);
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayTest,
                         ::testing::Values(DisplayCase{"", "", true}, DisplayCase{"DISPLAY", ":0", false},
                                           DisplayCase{"WAYLAND_DISPLAY", "wayland-0", false},
                                           DisplayCase{"QT_QPA_PLATFORM", "offscreen", false},
                                           DisplayCase{"DISPLAY", "", true}));

// Start-up and shut-down of the three programs (the configurator under the sanitizers)
// on a machine whose other cores are busy: far beyond what they take; a passing run
// never waits for it.
constexpr int LoadedMachineWaitMs = 90000;

QString binDir()
{
    return qEnvironmentVariable("TARN_BIN_DIR");
}

// A configurator stand-in: notes whether COM1 is served while it runs, then ends
// with status 3.
QString writeStub(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("TarnQ750"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n"
                   "if [ -L \"$TARN_ROOT/dosdevices/com1\" ]; then echo linked > \"$TARN_ROOT/seen\"; fi\n"
                   "echo \"$@\" >> \"$TARN_ROOT/seen\"\n"
                   "exit 3\n");
        file.close();
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(LauncherTest, TheSimulatorServesComOneWhileTheConfiguratorRunsAndStopsAfterIt)
{
    QTemporaryDir root;
    QTemporaryDir stubs;
    LaunchPlan plan;
    plan.regsim = QDir(binDir()).filePath(QStringLiteral("regsim"));
    ASSERT_TRUE(QFileInfo(plan.regsim).isExecutable()) << plan.regsim.toStdString();
    plan.configurator = writeStub(stubs);
    plan.root = root.path();
    plan.configuratorArguments = {QStringLiteral("--hello")};
    EXPECT_EQ(tarn::runwithregsim::Run(plan), 3);
    QFile seen(root.filePath(QStringLiteral("seen")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), QByteArray("linked\n--hello\n"));
    EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("dosdevices/com1"))).isSymLink());
}

TEST(LauncherTest, AMissingConfiguratorStartsNothing)
{
    QTemporaryDir root;
    LaunchPlan plan;
    plan.regsim = QDir(binDir()).filePath(QStringLiteral("regsim"));
    plan.configurator = root.filePath(QStringLiteral("nothing-here"));
    plan.root = root.path();
    EXPECT_EQ(tarn::runwithregsim::Run(plan), 2);
    EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("dosdevices/com1"))).exists());
}

// The processes whose parent is `pid`.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (list.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : list.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                children << child.trimmed().toLongLong();
        }
    }
    return children;
}

// The program a process runs now: a child forked but not yet started still runs the
// launcher (and has its handlers).
QString programOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// True once the process has its own handler for the signal (its SigCgt mask).
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

bool processGone(qint64 pid)
{
    // A child that ended before the launcher reaped it is gone as well.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// The real launcher, simulator and configurator (offscreen); a signal to the launcher
// ends all three: the configurator as its File > Exit does, then the simulator, which
// removes its COM1 link; the launcher ends with the status of a program that signal
// ended.
TEST(LauncherTest, ASignalToTheLauncherEndsTheConfiguratorAndTheSimulatorAndWaitsForThem)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        QTemporaryDir root;
        QProcess launcher;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARN_ROOT"), root.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        launcher.setProcessEnvironment(environment);
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(QDir(binDir()).filePath(QStringLiteral("run-with-regsim")), {});
        ASSERT_TRUE(launcher.waitForStarted(LoadedMachineWaitMs)) << launcher.errorString().toStdString();
        // Both children started and ready for the signal.
        QList<qint64> children;
        const auto ready = [&] {
            children = childrenOf(launcher.processId());
            const QString launcherProgram = programOf(launcher.processId());
            const auto started = [&](qint64 child) {
                const QString program = programOf(child);
                return !program.isEmpty() && program != launcherProgram && catches(child, signalNumber);
            };
            return children.size() == 2 && started(children[0]) && started(children[1]);
        };
        const QDeadlineTimer deadline(LoadedMachineWaitMs);
        bool wasReady = false;
        while (!(wasReady = ready()) && !deadline.hasExpired())
            launcher.waitForReadyRead(50);
        ASSERT_TRUE(wasReady) << launcher.readAll().constData();
        ::kill(pid_t(launcher.processId()), signalNumber);
        ASSERT_TRUE(launcher.waitForFinished(LoadedMachineWaitMs)) << launcher.readAll().constData();
        EXPECT_EQ(launcher.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launcher.exitCode(), 128 + signalNumber) << launcher.readAll().constData();
        for (const qint64 child : children)
            EXPECT_TRUE(processGone(child)) << child;
        EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("dosdevices/com1"))).isSymLink());
    }
}

TEST(PasswordFileTest, AnEmptyRootGetsTheInstalledPasswordAndAnExistingFileStays)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    const std::optional<QString> note = EnsureInstalledPasswordFile();
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains(InstalledPassword));
    const tarn::link::PasswordFileRead read = tarn::link::ReadPasswordFile(tarn::link::PasswordFilePath());
    ASSERT_EQ(read.status, tarn::link::PasswordFileRead::Status::Ok);
    EXPECT_TRUE(read.stored.Matches(InstalledPassword));

    // A password the user has changed since is never reset.
    QFile file(tarn::link::PasswordFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tarn::link::EncodeInstalledLayout(tarn::link::StoredPasswordForm(QStringLiteral("OTHER"))));
    file.close();
    EXPECT_FALSE(EnsureInstalledPasswordFile().has_value());
    EXPECT_TRUE(tarn::link::ReadPasswordFile(tarn::link::PasswordFilePath()).stored.Matches(QStringLiteral("OTHER")));
}

} // namespace
