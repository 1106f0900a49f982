// TarnQ750 and Quillon keep their settings in the machine's registry: one that cannot be
// used is said at once, naming the file and the reason, and the program does not start.
#include "configurator/link/common/registry_check.h"
#include "tests/support/scripted_answerer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tarn::link {
namespace {

// TARN_ROOT points each test at its own empty folder, so the check works on the file
// registryFile() names.
class RegistryCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // This is set before any check runs. TearDown unsets it so that later tests do not reach
        // into the removed folder.
        qputenv("TARN_ROOT", root.path().toUtf8());
    }
    void TearDown() override { qunsetenv("TARN_ROOT"); }

    QString registryFile() const { return root.filePath(QStringLiteral("registry.db")); }

    QTemporaryDir root;
};

TEST_F(RegistryCheckTest, ADamagedRegistryIsNamedWithTheLibrarysReasonAndStopsTheStart)
{
    QFile damaged(registryFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 8192 bytes of one repeated letter do not form a database, so opening the file must fail with
    // the library's own reason.
    ASSERT_TRUE(damaged.write(QByteArray(8192, 'x')) == 8192);
    damaged.close();
    ui::ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("The registry cannot be used: registry database %1: file is not a database")
                     .arg(registryFile()),
                 QStringLiteral("TarnQ750"));
    EXPECT_FALSE(CheckRegistryAtStart(QStringLiteral("TarnQ750")));
}

TEST_F(RegistryCheckTest, ALinkInTheRegistrysPlaceIsNotFollowed)
{
    const QString target = root.filePath(QStringLiteral("elsewhere.db"));
    // The registry's path becomes a symbolic link to a file that does not exist yet.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(registryFile()).constData()), 0);
    ui::ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("The registry cannot be used: registry database %1: it is a symbolic link, which is "
                                "not followed")
                     .arg(registryFile()),
                 QStringLiteral("Quillon"));
    EXPECT_FALSE(CheckRegistryAtStart(QStringLiteral("Quillon")));
    // The target still does not exist, so the check neither opened nor created anything through
    // the link.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(RegistryCheckTest, ASoundRegistryLetsTheProgramStartWithoutABox)
{
    // No box is scripted, because a sound start shows none.
    ui::ScriptedAnswerer boxes;
    EXPECT_TRUE(CheckRegistryAtStart(QStringLiteral("TarnQ750")));
    // No registry existed before the check, so the check itself leaves a plain registry file
    // behind.
    EXPECT_TRUE(QFileInfo(registryFile()).isFile());
}

} // namespace
} // namespace tarn::link
