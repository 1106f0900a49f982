// Which features and components a run installs: by their level, INSTALLLEVEL, ADDLOCAL
// and REMOVE, added to and taken from an installed product.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "run_fixtures.h"

#include <QFileInfo>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::DemoKey;
using testing::installed;

class InstallerComponentsTest : public testing::DemoPackageRun {};

TEST_F(InstallerComponentsTest, FeaturesFollowTheLevelAddLocalAndRemove)
{
    // Docs has level 3: not installed at the default level 1.
    ASSERT_EQ(installer.installProduct(package, {}), result::Success);
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("docs\\readme.txt"))));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("Docs")}}),
              result::Success);
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("docs\\readme.txt"))));
    EXPECT_TRUE(reg->value(Root::LocalMachine, DemoKey + QStringLiteral("\\Docs"), QStringLiteral("Installed")));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("Docs")}}),
              result::Success);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("docs\\readme.txt"))));
    EXPECT_FALSE(reg->value(Root::LocalMachine, DemoKey + QStringLiteral("\\Docs"), QStringLiteral("Installed")));
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));

    // INSTALLLEVEL 3 chooses Docs on a first installation; a chosen folder is honoured.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("INSTALLLEVEL"), QStringLiteral("3")},
                                                 {QStringLiteral("INSTALLDIR"), QStringLiteral("C:\\Tools\\Demo")}}),
              result::Success);
    EXPECT_TRUE(QFileInfo::exists(paths::toNative(QStringLiteral("C:\\Tools\\Demo\\docs\\readme.txt"))));

    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("NoSuchFeature")}}),
              result::InstallFailure);
}

} // namespace
} // namespace tarn::installer
