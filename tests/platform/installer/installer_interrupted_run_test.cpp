// A run killed after it changed the product's registration (registered a new product,
// unregistered a removed one): what a query reads is the product as the run found it,
// because the query first finishes or rolls back the runs that died.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "package_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::entriesUnder;

const QString Demo = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

// The files under the machine root with their bytes (a roll-back may leave the folders
// it found made).
QMap<QString, QByteArray> filesUnder(const QString& root)
{
    QMap<QString, QByteArray> files = entriesUnder(root);
    files.removeIf([](const auto& entry) { return entry.value() == "<folder>"; });
    return files;
}

class InstallerInterruptedRunTest : public testing::MachineRootFixture {
protected:
    // Runs one installation in its own process, killed at the first message that
    // contains `text`; true when it died by the kill.
    static bool runKilled(const QString& package, const QString& text, const QStringList& properties)
    {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral(TARN_INSTALLER_RUNNER), QStringList{package, text, QStringLiteral("1")} + properties);
        return runner.waitForFinished(120000) && runner.exitStatus() == QProcess::CrashExit;
    }

    QStringList journalFolders() const
    {
        return QDir(root.path()).entryList({QStringLiteral(".installer-rollback-*")}, QDir::Dirs | QDir::Hidden);
    }
};

TEST_F(InstallerInterruptedRunTest, AQueryReadsTheProductAsARunKilledAfterItsRegistrationFoundIt)
{
    const QString demo = buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(demo.isEmpty());
    const QMap<QString, QByteArray> pristine = filesUnder(root.path());

    // A first installation killed after it registered the product: not installed, and
    // its files are gone again.
    ASSERT_TRUE(runKilled(demo, QStringLiteral("InstallFinalize"), {QStringLiteral("ADDLOCAL=ALL")}));
    ASSERT_EQ(journalFolders().size(), 1);
    EXPECT_EQ(Installer::productInfo(Demo, QStringLiteral("ProductName")), QString());
    EXPECT_EQ(Installer::queryProductState(Demo), state::Unknown);
    EXPECT_TRUE(journalFolders().isEmpty());
    EXPECT_EQ(filesUnder(root.path()), pristine);

    // A removal killed after it unregistered the product: still installed, whole.
    Installer installer;
    ASSERT_EQ(installer.installProduct(demo, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    const QMap<QString, QByteArray> installed = filesUnder(root.path());
    ASSERT_TRUE(runKilled(demo, QStringLiteral("InstallFinalize"), {QStringLiteral("REMOVE=ALL")}));
    ASSERT_EQ(journalFolders().size(), 1);
    EXPECT_EQ(Installer::queryProductState(Demo), state::Installed);
    EXPECT_EQ(Installer::productInfo(Demo, QStringLiteral("ProductName")), QStringLiteral("Demo Product"));
    EXPECT_TRUE(journalFolders().isEmpty());
    EXPECT_EQ(filesUnder(root.path()), installed);
}

} // namespace
} // namespace tarn::installer
