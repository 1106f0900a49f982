// Shortcuts: desktop entries in the machine root that start what their row names.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "desktop_tools.h"
#include "package_fixture.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tarn::installer {
namespace {

class InstallerShortcutsTest : public testing::ChangedDemoRun {};

TEST_F(InstallerShortcutsTest, AShortcutToALiteralPathInsideTheRootStartsThatProgram)
{
    ASSERT_TRUE(changePackage(QStringLiteral("UPDATE `Shortcut` SET `Target` = ? WHERE `Shortcut` = ?"),
                              Record::of({QStringLiteral("C:\\Program Files\\Demo\\tool.bin"),
                                          QStringLiteral("AppShortcut")})));
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join(QLatin1Char('\n')).toStdString();
    QFile entry(paths::toNative(paths::specialFolderWindows(paths::SpecialFolder::Programs)
                                + QStringLiteral("\\Demo Product\\Demo App.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains(QFile::encodeName(paths::toNative(QStringLiteral("C:\\Program Files\\Demo\\tool.bin")))))
        << text.toStdString();
    EXPECT_FALSE(text.contains("app.txt")) << text.toStdString();
}

// The applications folder's cache lists only the entries that declare file types, which
// a shortcut's does not: an install that exports only shortcuts leaves the cache as it
// is, and a run that takes an exported entry away (whatever it declared) builds it again.
TEST_F(InstallerShortcutsTest, OnlyARunThatMayChangeWhatOpensAFileTypeBuildsTheApplicationsCache)
{
    const QString log = work.filePath(QStringLiteral("cache-tool.log"));
    const testing::StandInTool tool(work.filePath(QStringLiteral("tools")), QStringLiteral("update-desktop-database"),
                                    "echo \"$@\" >> \"" + QFile::encodeName(log) + "\"\n");
    ASSERT_TRUE(tool.written());
    const QString data = work.filePath(QStringLiteral("data")); // no other test's exports
    const testing::ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    const QString applications = data + QStringLiteral("/applications");

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QDir(applications).entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(log)) << testing::readAll(log).toStdString();

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QDir(applications).entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty());
    EXPECT_EQ(testing::readAll(log), "-- " + QFile::encodeName(applications) + "\n");
}

} // namespace
} // namespace tarn::installer
