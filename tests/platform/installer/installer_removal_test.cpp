// What a run takes away: the older product a newer version of it replaces.
#include "platform/installer/installer.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::edit;
using testing::entriesUnder;
using testing::native;
using testing::readAll;

class InstallerRemovalTest : public testing::TablesPackageRun {};

const QString UpgradeOne = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F41}");
const QString UpgradeTwo = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F42}");

QString upgradeVersionValue()
{
    registry::Registry reg;
    const auto v = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Upgrade Demo"),
                             QStringLiteral("Version"));
    return v ? v->text : QStringLiteral("<none>");
}

// A newer version of the same upgrade code replaces the older product (its files, values
// and kept package go), and a cancelled or killed upgrade puts the older one back; the older
// package is refused over the newer one, with the package's own reason or, where it
// has none, the installer's, and changes nothing.
TEST_F(InstallerRemovalTest, ANewerVersionReplacesTheOlderProductAndAnOlderOneIsRefused)
{
    const QString one = buildPackage(QStringLiteral("upgrade1"), work.path());
    const QString two = buildPackage(QStringLiteral("upgrade2"), work.path());
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    const QString folder = native("C:\\Program Files\\Upgrade Demo");
    const QString keptOne = native("C:\\Windows\\Installer\\") + UpgradeOne + QStringLiteral(".msi");
    ASSERT_EQ(installer.installProduct(one, {}), result::Success) << errors.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/old.txt")));
    ASSERT_TRUE(QFileInfo::exists(keptOne));
    const QMap<QString, QByteArray> withOne = entriesUnder(root.path());

    Installer cancelling;
    cancelling.setExternalUi(
        [](unsigned type, const QString& text) {
            return type == message::ActionStart && text.contains(QLatin1String("RegisterProduct")) ? IdCancel : IdOk;
        },
        0x7FDF);
    EXPECT_EQ(cancelling.installProduct(two, {}), result::UserExit);
    EXPECT_EQ(entriesUnder(root.path()), withOne);
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Installed);
    EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Unknown);
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("1.0.0"));
    // Killed at its end, the upgrade is rolled back by the next run, the older product with it.
    ASSERT_TRUE(runKilled(two, QStringLiteral("RegisterProduct"), {}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), withOne);
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Installed);
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("1.0.0"));

    ASSERT_EQ(installer.installProduct(two, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Unknown);
    EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Installed);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/old.txt")));
    EXPECT_FALSE(QFileInfo::exists(keptOne));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/new.txt")));
    EXPECT_EQ(readAll(folder + QStringLiteral("/app.txt")),
              readAll(testing::fixtureFolder() + QStringLiteral("/files/app_v2.txt")));
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("2.0.0"));
    const QMap<QString, QByteArray> withTwo = entriesUnder(root.path());

    const struct {
        const char* name;
        bool ownCondition; // the package's launch condition on the newer version it finds
        const char* reason;
    } cases[] = {
        {"own", true, "A newer version of Upgrade Demo is installed."},
        {"bare", false, "A newer version of the product is installed (Upgrade Demo 2.0.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString older = QDir(work.path()).filePath(QString::fromLatin1(c.name) + QStringLiteral(".msi"));
        ASSERT_TRUE(QFile::copy(one, older));
        if (!c.ownCondition)
            edit(older, {{QStringLiteral("DELETE FROM `LaunchCondition`"), {}}});
        errors.clear();
        EXPECT_EQ(installer.installProduct(older, {}), result::InstallFailure);
        EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.reason))) << errors.join('\n').toStdString();
        EXPECT_EQ(entriesUnder(root.path()), withTwo);
        EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Unknown);
        EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Installed);
        EXPECT_EQ(upgradeVersionValue(), QStringLiteral("2.0.0"));
    }
}

} // namespace
} // namespace tarn::installer
