// Runs that die, roots that move, and packages as wixl writes them: the installer
// leaves nothing behind and finds its products wherever their machine root is.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::buildPackage;
using testing::entriesUnder;
using testing::readAll;

const QString Demo = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString nativeOf(const char* windowsPath)
{
    return paths::toNative(QString::fromUtf8(windowsPath));
}

// Every file under a folder with its bytes (the registry aside).
QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(folder).relativeFilePath(path);
        if (!rel.startsWith(QLatin1String("registry.db")))
            out.insert(rel, readAll(path));
    }
    return out;
}


class InstallerRecoveryTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        demo = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(demo.isEmpty());
    }

    // Runs one installation in its own process, killed at the `occurrence`-th message
    // that contains `text`. True when it died by the kill.
    bool runKilled(const QString& package, const QString& text, int occurrence, const QStringList& properties)
    {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral(TARN_INSTALLER_RUNNER),
                     QStringList{package, text, QString::number(occurrence)} + properties);
        if (!runner.waitForFinished(120000))
            return false;
        return runner.exitStatus() == QProcess::CrashExit;
    }

    // A run of any kind starts by recovering what dead runs left.
    void runNext()
    {
        EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
                  result::PackageOpenFailed);
    }

    QStringList journalFolders() const
    {
        return QDir(root.path()).entryList({QStringLiteral(".installer-rollback-*")}, QDir::Dirs | QDir::Hidden);
    }

    QString demo;
    Installer installer;
};

TEST_F(InstallerRecoveryTest, AFirstInstallationKilledAnywhereIsRolledBackByTheNextRun)
{
    const QMap<QString, QByteArray> before = filesUnder(root.path());
    // From the first file written to the last chance to cancel.
    const QList<QPair<QString, int>> kills = {
        {QStringLiteral("File: app.txt"), 1},   {QStringLiteral("File: tool.bin"), 1},
        {QStringLiteral("File: readme.txt"), 1}, {QStringLiteral("Key: "), 2},
        {QStringLiteral("RegisterProduct"), 1},  {QStringLiteral("InstallFinalize"), 1},
    };
    for (const auto& [text, occurrence] : kills) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(runKilled(demo, text, occurrence, {QStringLiteral("ADDLOCAL=ALL")}));
        EXPECT_EQ(journalFolders().size(), 1);
        runNext();
        EXPECT_EQ(filesUnder(root.path()), before);
        EXPECT_TRUE(journalFolders().isEmpty());
        EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);
        registry::Registry reg;
        EXPECT_FALSE(reg.keyExists(Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Demo")));
    }
}

TEST_F(InstallerRecoveryTest, AKilledRepairNeverLeavesAFileMissingAndIsRolledBack)
{
    ASSERT_EQ(installer.installProduct(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    const QString app = nativeOf("C:\\Program Files\\Demo\\app.txt");
    const QString tool = nativeOf("C:\\Program Files\\Demo\\tool.bin");
    const QByteArray original = readAll(app);
    ASSERT_TRUE(writeAll(app, "changed by the user"));
    const QMap<QString, QByteArray> changed = filesUnder(root.path());

    // Killed after app.txt was repaired (the mode puts back every file, the user's
    // change too), while the next file is being put in place.
    ASSERT_TRUE(runKilled(demo, QStringLiteral("File: tool.bin"), 1,
                          {QStringLiteral("REINSTALL=ALL"), QStringLiteral("REINSTALLMODE=vamus")}));
    EXPECT_EQ(readAll(app), original);
    EXPECT_EQ(readAll(tool), changed.value(QDir(root.path()).relativeFilePath(tool)));
    EXPECT_EQ(Installer::queryProductState(Demo), state::Installed);

    // The next run puts back what the dead one changed, and its folder goes.
    runNext();
    EXPECT_TRUE(journalFolders().isEmpty());
    EXPECT_EQ(filesUnder(root.path()), changed);

    ASSERT_EQ(installer.installProduct(demo, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                              {QStringLiteral("REINSTALLMODE"), QStringLiteral("amus")}}),
              result::Success);
    EXPECT_EQ(readAll(app), original);
    EXPECT_TRUE(journalFolders().isEmpty());
}

// A kill between any two messages of a first installation or of a repair: the next run
// puts the root back as the dead run found it (or finishes a run that had committed),
// and the removal after it leaves the root as it was before the product came: no file
// the dead run was writing stays behind.
TEST_F(InstallerRecoveryTest, AKillAtAnyMessageLeavesNothingAfterTheNextRunAndTheRemoval)
{
    const QString small = buildPackage(QStringLiteral("small"), work.path());
    ASSERT_FALSE(small.isEmpty());
    const QString product = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E22}");
    const PropertyList remove = {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}};
    // Once installed and removed, the root holds the folders every run makes.
    ASSERT_EQ(installer.installProduct(small, {}), result::Success);
    ASSERT_EQ(installer.installProduct(small, remove), result::Success);
    const QMap<QString, QByteArray> pristine = entriesUnder(root.path());
    ASSERT_EQ(installer.installProduct(small, {}), result::Success);
    const QMap<QString, QByteArray> installed = entriesUnder(root.path());
    ASSERT_EQ(installer.installProduct(small, remove), result::Success);

    for (const bool repair : {false, true}) {
        const QStringList properties = repair ? QStringList{QStringLiteral("REINSTALL=ALL"), QStringLiteral("REINSTALLMODE=vomus")}
                                              : QStringList{};
        if (repair) {
            ASSERT_EQ(installer.installProduct(small, {}), result::Success);
        }
        bool killed = true;
        for (int message = 1; killed; ++message) {
            SCOPED_TRACE((repair ? "repair, killed at message " : "first installation, killed at message ")
                         + std::to_string(message));
            // Every message contains the empty text.
            killed = runKilled(small, QString(), message, properties);
            runNext();
            EXPECT_TRUE(journalFolders().isEmpty());
            const int state = Installer::queryProductState(product);
            EXPECT_EQ(entriesUnder(root.path()), state == state::Installed ? installed : pristine);
            if (repair) {
                EXPECT_EQ(state, state::Installed); // a repair never loses the product
                continue;
            }
            ASSERT_EQ(installer.installProduct(small, remove), result::Success);
            EXPECT_EQ(entriesUnder(root.path()), pristine);
        }
        // The repaired product leaves nothing either.
        ASSERT_EQ(installer.installProduct(small, remove), result::Success);
        EXPECT_EQ(entriesUnder(root.path()), pristine);
        EXPECT_EQ(Installer::queryProductState(product), state::Unknown);
    }
}

TEST_F(InstallerRecoveryTest, TheProductFollowsItsMachineRootWhenMovedOrCopied)
{
    ASSERT_EQ(installer.installProduct(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    const QString localPackage = Installer::productInfo(Demo, QStringLiteral("LocalPackage"));
    ASSERT_TRUE(localPackage.startsWith(QLatin1String("C:\\"))) << localPackage.toStdString();
    const QString original = root.path();
    const QString moved = work.filePath(QStringLiteral("moved"));
    const QString copy = work.filePath(QStringLiteral("copy"));
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), original, copy});
    ASSERT_TRUE(cp.waitForFinished(60000) && cp.exitCode() == 0);
    ASSERT_TRUE(QDir().rename(original, moved));
    const QString app = QStringLiteral("/drive_c/Program Files/Demo/app.txt");

    // Removed in the copy: the moved original keeps its files, package and product.
    qputenv("TARN_ROOT", copy.toUtf8());
    EXPECT_EQ(installer.installProduct(demo, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_FALSE(QFileInfo::exists(copy + app));
    EXPECT_FALSE(QFileInfo::exists(paths::toNative(localPackage)));
    EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);

    qputenv("TARN_ROOT", moved.toUtf8());
    EXPECT_TRUE(QFileInfo::exists(moved + app));
    EXPECT_EQ(Installer::queryProductState(Demo), state::Installed);
    const QString local = paths::toNative(localPackage);
    EXPECT_TRUE(local.startsWith(moved + QLatin1Char('/'))) << local.toStdString();
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(installer.installProduct(demo, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_FALSE(QFileInfo::exists(moved + app));
    EXPECT_FALSE(QFileInfo::exists(local));
    ASSERT_TRUE(QDir().rename(moved, original)); // for the fixture's clean-up
}

TEST_F(InstallerRecoveryTest, PackagesAsWixlWritesThemInstallAndRemoveExactly)
{
    const QString tester = buildPackage(QStringLiteral("tester"), work.path());
    ASSERT_FALSE(tester.isEmpty());
    const QMap<QString, QByteArray> before = filesUnder(root.path());
    ASSERT_EQ(installer.installProduct(tester, {}), result::Success);
    registry::Registry reg;
    // Keys that wixl writes with a closing backslash hold their values; HKMU is the
    // user's root for a per-user installation.
    EXPECT_EQ(reg.value(Root::LocalMachine, QStringLiteral("Software\\Tester\\Mini"), QStringLiteral("Version")),
              registry::Value::fromString(QStringLiteral("1.0.0")));
    EXPECT_EQ(reg.value(Root::CurrentUser, QStringLiteral("Software\\Tester\\Either"), QStringLiteral("Count")),
              registry::Value::fromDWord(7));

    // The shortcut's arguments quoted and escaped, its working folder kept.
    const QString folder = nativeOf("C:\\Program Files\\Tester\\");
    QByteArray expectedExec = "\nExec=\"" + (folder + QStringLiteral("mini.sh")).toUtf8()
                              + "\" --title \"50%% done\" \"C:\\\\\\\\x\"\n";
    const QString programs = paths::toNative(paths::specialFolderWindows(paths::SpecialFolder::Programs)
                                             + QStringLiteral("\\Tester\\Tester.desktop"));
    const QByteArray text = readAll(programs);
    EXPECT_TRUE(text.contains(expectedExec)) << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=" + folder.toUtf8() + "\n")) << text.toStdString();

    ASSERT_EQ(installer.installProduct(tester, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(filesUnder(root.path()), before);
    EXPECT_FALSE(reg.keyExists(Root::LocalMachine, QStringLiteral("Software\\Tester")));
    EXPECT_FALSE(reg.keyExists(Root::CurrentUser, QStringLiteral("Software\\Tester")));
}

TEST_F(InstallerRecoveryTest, AReinstallKeepsTheComponentsStateUnlessTheyAreTransitive)
{
    const QString tester = buildPackage(QStringLiteral("tester"), work.path());
    ASSERT_FALSE(tester.isEmpty());
    const QString chosen = nativeOf("C:\\Program Files\\Tester\\chosen.txt");
    const QString fallback = nativeOf("C:\\Program Files\\Tester\\fallback.txt");
    for (const bool transitive : {false, true}) {
        SCOPED_TRACE(transitive ? "transitive" : "plain");
        {
            std::unique_ptr<Database> db = Database::open(tester, Database::Mode::Direct);
            ASSERT_TRUE(db);
            const int attributes = transitive ? 0x40 : 0;
            ASSERT_TRUE(db->execute(QStringLiteral("UPDATE `Component` SET `Condition` = ?, `Attributes` = ? WHERE `Component` = ?"),
                                    Record::of({QStringLiteral("CHOICE=\"A\""), attributes, QStringLiteral("ChosenComp")})));
            ASSERT_TRUE(db->execute(QStringLiteral("UPDATE `Component` SET `Condition` = ?, `Attributes` = ? WHERE `Component` = ?"),
                                    Record::of({QStringLiteral("NOT CHOICE=\"A\""), attributes, QStringLiteral("FallbackComp")})));
            ASSERT_TRUE(db->commit());
        }
        ASSERT_EQ(installer.installProduct(tester, {{QStringLiteral("CHOICE"), QStringLiteral("A")}}), result::Success);
        EXPECT_TRUE(QFileInfo::exists(chosen));
        EXPECT_FALSE(QFileInfo::exists(fallback));
        // A repair that queues another value (one that gives none keeps the installation's).
        ASSERT_EQ(installer.installProduct(tester, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                                    {QStringLiteral("REINSTALLMODE"), QStringLiteral("vomus")},
                                                    {QStringLiteral("CHOICE"), QStringLiteral("B")}}),
                  result::Success);
        EXPECT_EQ(QFileInfo::exists(chosen), !transitive);
        EXPECT_EQ(QFileInfo::exists(fallback), transitive);
        ASSERT_EQ(installer.installProduct(tester, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
        EXPECT_FALSE(QFileInfo::exists(chosen) || QFileInfo::exists(fallback));
    }
}

} // namespace
} // namespace tarn::installer
