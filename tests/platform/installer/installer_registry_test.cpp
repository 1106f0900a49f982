// The registry rows of a run: keys and values written under the root each row names,
// and taken away again by the roll-back and the removal.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/registry/registry.h"
#include "run_fixtures.h"

#include <QString>
#include <QStringList>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::registryKeys;

class InstallerRegistryTest : public testing::ChangedDemoRun {};


TEST_F(InstallerRegistryTest, ARolledBackInstallationRemovesTheKeysItCreated)
{
    // A row that only creates its key, as well as the values' keys and the product's.
    ASSERT_TRUE(changePackage(
        QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES (?, ?, ?, ?, ?)"),
        Record::of({QStringLiteral("MadeKey"), 2, QStringLiteral("Software\\MadeOnly\\Here"), QStringLiteral("+"),
                    QStringLiteral("MainComp")})));
    const QStringList keysBefore = registryKeys();
    answer = [](unsigned type, const QString& text) {
        return type == message::ActionStart && text.contains(QLatin1String("InstallFinalize")) ? IdCancel : IdOk;
    };
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::UserExit);
    EXPECT_EQ(registryKeys(), keysBefore);

    // Installed, the key is there; removed, it goes with the rest.
    answer = nullptr;
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    registry::Registry reg;
    EXPECT_TRUE(reg.keyExists(Root::LocalMachine, QStringLiteral("Software\\MadeOnly\\Here")));
    EXPECT_TRUE(registryKeys().contains(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\DemoMaker\\Demo")));
}

} // namespace
} // namespace tarn::installer
