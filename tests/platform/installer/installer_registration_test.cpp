// The product's record: what a later run of the installed product reads from it.
#include "platform/installer/installer.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"

#include <QString>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::edit;

// Each test uses the `installer` and `work` members of the `testing::TablesPackageRun` fixture.
class InstallerRegistrationTest : public testing::TablesPackageRun {};

TEST_F(InstallerRegistrationTest, ARepairOrChangeKeepsThePropertiesTheProductWasInstalledWith)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // Adds a Registry row whose value is the formatted "[P7_1]" under root 2, the machine root, so
    // the written value shows which P7_1 the run saw.
    edit(package, {{QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {"Queued", 2, "Software\\DemoMaker\\Tables", "Queued", "[P7_1]", "MainComp"}}});
    registry::Registry reg;
    auto queued = [&] {
        const auto v = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Tables"),
                                 QStringLiteral("Queued"));
        // An absent value reads as "<unset>", so a missing write fails the comparison instead of
        // reading through an empty optional.
        return v ? v->text : QStringLiteral("<unset>");
    };
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("P7_1"), QStringLiteral("first")}}), result::Success);
    EXPECT_EQ(queued(), QStringLiteral("first"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                                 {QStringLiteral("REINSTALLMODE"), QStringLiteral("vomus")}}),
              result::Success);
    // The repair passes no P7_1 and still writes "first", so the value given at installation is
    // kept for later runs.
    EXPECT_EQ(queued(), QStringLiteral("first"));
    // Given anew, a value replaces the kept one, for this run and the next.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                                 {QStringLiteral("P7_1"), QStringLiteral("second")}}),
              result::Success);
    // This run passes no P7_1 and writes "second", so the value given in the run before replaced
    // the kept one.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(queued(), QStringLiteral("second"));
}

} // namespace
} // namespace tarn::installer
