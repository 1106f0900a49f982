// Shortcuts: desktop entries in the machine root that start what their row names.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "run_fixtures.h"

#include <QFile>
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

} // namespace
} // namespace tarn::installer
