// A file another program puts where a run has placed (or is about to place) one of its
// own, or where it took one away: the run's roll-back, at a failure, a cancel or after a
// kill, removes only the file the run made and puts back only what it finds room for,
// and the trace log says which file it left and why. The gap between the
// journal's line and the name itself is held open by running the installer under
// ptrace, stopped at the call that names the file.
//
// The other program's file is made in the gap, so it is made just after the run's own:
// had the run's file no name of its own by then, a kill would free it and the system
// could give its inode to the other program's file (the recovery would then take it
// for the run's).
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "naming_call_stop.h"
#include "package_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::native;
using testing::readAll;
using testing::writeAll;

const QString Demo = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

// Another program's file, put at the path in one rename, as a program that saves a
// file whole does: a new file, never the one the run made written over.
void putOthersFile(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".other");
    ASSERT_TRUE(writeAll(temp, bytes));
    ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

const char* const OtherApp = "the other program's app.txt";
const char* const OtherTool = "the other program's tool.bin";

class InstallerRacingFileTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        demo = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(demo.isEmpty());
        trace = work.filePath(QStringLiteral("trace.log"));
        app = native("C:\\Program Files\\Demo\\app.txt");
        tool = native("C:\\Program Files\\Demo\\tool.bin");
    }

    // The trace log's line that names the file as left, or empty.
    QString leftLine(const QString& path) const
    {
        for (const QString& line : QString::fromUtf8(readAll(trace)).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("The file %1 is left where it is: ").arg(path)))
                return line;
        return {};
    }

    // Where the trace log says the file the run had kept aside stays, as another file
    // stands at its name; empty when it says nothing of that.
    QString keptBeside(const QString& path) const
    {
        const QRegularExpression said(QStringLiteral("The file %1 is not put back: another file now stands at its "
                                                     "name and stays as it is\\. The file as it was before the run "
                                                     "is kept beside it as (.+)\\.$")
                                          .arg(QRegularExpression::escape(path)));
        for (const QString& line : QString::fromUtf8(readAll(trace)).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = said.match(line); m.hasMatch())
                return m.captured(1);
        return {};
    }

    QStringList journalFolders() const
    {
        return QDir(root.path()).entryList({QStringLiteral(".installer-rollback-*")}, QDir::Dirs | QDir::Hidden);
    }

    QString demo, trace, app, tool;
};

// The run placed app.txt (written from memory) and tool.bin (unpacked from the cabinet);
// another program then put its own files at both names, and the run ends without
// being kept.
TEST_F(InstallerRacingFileTest, TheRollBackAtAFailureOrACancelLeavesTheOtherProgramsFiles)
{
    struct Case {
        const char* how;
        unsigned code;
    };
    for (const Case& c : {Case{"failure", result::InstallFailure}, Case{"cancel", result::UserExit}}) {
        SCOPED_TRACE(c.how);
        QFile::remove(trace);
        const bool failure = c.code == result::InstallFailure;
        const QString readme = native("C:\\Program Files\\Demo\\docs\\readme.txt");
        Installer installer;
        installer.enableLog(trace);
        installer.setExternalUi(
            [&](unsigned type, const QString& text) {
                if (type != message::ActionData || !text.startsWith(QLatin1String("File: readme.txt")))
                    return IdOk;
                putOthersFile(app, OtherApp);
                putOthersFile(tool, OtherTool);
                // A folder where the next file goes: it cannot be replaced, and the run fails.
                if (failure) {
                    EXPECT_TRUE(QDir().mkpath(readme));
                }
                return failure ? IdOk : IdCancel;
            },
            0x7FDF);
        EXPECT_EQ(installer.installProduct(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), c.code);
        EXPECT_EQ(readAll(app), OtherApp);
        EXPECT_EQ(readAll(tool), OtherTool);
        EXPECT_TRUE(leftLine(app).contains(QLatin1String("it is not the file the run made there"))) << leftLine(app).toStdString();
        EXPECT_FALSE(leftLine(tool).isEmpty());
        EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);
        EXPECT_TRUE(journalFolders().isEmpty());
        QDir(native("C:\\Program Files\\Demo")).removeRecursively();
    }
}

// The run was killed after it placed both files; another program then put its own at
// their names. The next run's recovery removes what the dead run made and nothing else.
TEST_F(InstallerRacingFileTest, TheRecoveryAfterAKillLeavesTheOtherProgramsFiles)
{
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(QStringLiteral(TARN_INSTALLER_RUNNER),
                 {demo, QStringLiteral("File: readme.txt"), QStringLiteral("1"), QStringLiteral("ADDLOCAL=ALL")});
    ASSERT_TRUE(runner.waitForFinished(120000));
    ASSERT_EQ(runner.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(journalFolders().size(), 1);
    ASSERT_TRUE(QFileInfo::exists(app));
    putOthersFile(app, OtherApp);
    putOthersFile(tool, OtherTool);

    Installer installer;
    installer.enableLog(trace);
    EXPECT_EQ(installer.installProduct(work.filePath(QStringLiteral("none.msi")), {}), result::PackageOpenFailed);
    EXPECT_TRUE(journalFolders().isEmpty());
    EXPECT_EQ(readAll(app), OtherApp);
    EXPECT_EQ(readAll(tool), OtherTool);
    EXPECT_TRUE(leftLine(app).contains(QLatin1String("it is not the file the run made there"))) << leftLine(app).toStdString();
    EXPECT_FALSE(leftLine(tool).isEmpty());
    EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);
}

// A removal takes the files away and a repair replaces them, each kept aside for the
// roll-back; another program then puts its own file at app.txt (free during the
// removal, the run's new file during the repair), and the run is cancelled, or killed
// and recovered by the next run. Each kept file goes back only where its name is free:
// the other program's file stays, and the earlier app.txt is kept beside it, where the
// trace log says.
TEST_F(InstallerRacingFileTest, APutBackNeverReplacesTheOtherProgramsFile)
{
    {
        Installer installer;
        ASSERT_EQ(installer.installProduct(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
                  result::Success);
    }
    const QByteArray shippedApp = readAll(app), shippedTool = readAll(tool);
    const PropertyList removal{{QStringLiteral("REMOVE"), QStringLiteral("ALL")}};
    const PropertyList repair{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                              {QStringLiteral("REINSTALLMODE"), QStringLiteral("amus")}};
    for (const PropertyList& properties : {removal, repair}) {
        for (const bool kill : {false, true}) {
            SCOPED_TRACE(std::string(properties == removal ? "removal" : "repair") + (kill ? ", killed" : ", cancelled"));
            QFile::remove(trace);
            if (kill) {
                QProcess runner;
                runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                QStringList arguments{demo, QStringLiteral("InstallFinalize"), QStringLiteral("1")};
                for (const auto& [name, value] : properties)
                    arguments.append(name + QLatin1Char('=') + value);
                runner.start(QStringLiteral(TARN_INSTALLER_RUNNER), arguments);
                ASSERT_TRUE(runner.waitForFinished(120000));
                ASSERT_EQ(runner.exitStatus(), QProcess::CrashExit);
                putOthersFile(app, OtherApp);
                Installer installer;
                installer.enableLog(trace);
                EXPECT_EQ(installer.installProduct(work.filePath(QStringLiteral("none.msi")), {}),
                          result::PackageOpenFailed);
            } else {
                Installer installer;
                installer.enableLog(trace);
                installer.setExternalUi(
                    [&](unsigned type, const QString& text) {
                        if (type != message::ActionStart || !text.contains(QLatin1String("InstallFinalize")))
                            return IdOk;
                        putOthersFile(app, OtherApp);
                        return IdCancel;
                    },
                    0x7FDF);
                EXPECT_EQ(installer.installProduct(demo, properties), result::UserExit);
            }
            EXPECT_EQ(readAll(app), OtherApp);
            const QString kept = keptBeside(app);
            EXPECT_EQ(kept, app + QStringLiteral(".kept")) << readAll(trace).toStdString();
            EXPECT_EQ(readAll(kept), shippedApp);
            EXPECT_EQ(readAll(tool), shippedTool);
            EXPECT_TRUE(journalFolders().isEmpty());
            EXPECT_EQ(Installer::queryProductState(Demo), state::Installed);
            // As installed again, for the next case.
            ASSERT_TRUE(QFile::remove(app));
            ASSERT_TRUE(QFile::rename(kept, app));
        }
    }
}

// The run has journalled the file it is about to name and is held at the call that
// names it, when another program puts its own file there: the run fails on the name
// taken, and its roll-back leaves the other program's file. Killed in that gap instead,
// the next run's recovery leaves it too. app.txt is written from memory, tool.bin
// unpacked from the cabinet.
TEST_F(InstallerRacingFileTest, AFileThatTakesTheNameInTheGapBeforeTheRunsOwnSurvives)
{
    for (const char* name : {"app.txt", "tool.bin"}) {
        for (const bool kill : {false, true}) {
            SCOPED_TRACE(std::string(name) + (kill ? ", killed in the gap" : ", failed on the name"));
            const QString path = native("C:\\Program Files\\Demo\\") + QLatin1String(name);
            const testing::HeldRun run = testing::RunHeldAtNaming(
                QStringLiteral(TARN_INSTALLER_RUNNER),
                {demo, QStringLiteral("no such message"), QStringLiteral("1"), QStringLiteral("ADDLOCAL=ALL")}, name,
                [&] { putOthersFile(path, OtherApp); }, kill);
            ASSERT_TRUE(run.held) << "the run never named " << name;
            if (kill) {
                EXPECT_TRUE(run.killed);
                QFile::remove(trace);
                Installer installer;
                installer.enableLog(trace);
                EXPECT_EQ(installer.installProduct(work.filePath(QStringLiteral("none.msi")), {}),
                          result::PackageOpenFailed);
                EXPECT_TRUE(leftLine(path).contains(QLatin1String("it is not the file the run made there")))
                    << readAll(trace).toStdString();
            } else {
                EXPECT_EQ(run.exitCode, 1) << "the name was taken: the run fails";
            }
            EXPECT_EQ(readAll(path), OtherApp);
            EXPECT_TRUE(journalFolders().isEmpty());
            EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);
            QDir(native("C:\\Program Files\\Demo")).removeRecursively();
        }
    }
}

} // namespace
} // namespace tarn::installer
