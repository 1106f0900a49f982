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
// a shortcut's does not: a run builds it again only when it may change what the cache
// lists. An install that exports only shortcuts leaves it as it is; so do a repair that
// rewrites them and a removal that takes them away, unless the cache lists one of them
// (a user made it open a type) or cannot be read.
TEST_F(InstallerShortcutsTest, OnlyARunThatMayChangeWhatOpensAFileTypeBuildsTheApplicationsCache)
{
    const QString log = work.filePath(QStringLiteral("cache-tool.log"));
    const testing::StandInTool tool(work.filePath(QStringLiteral("tools")), QStringLiteral("update-desktop-database"),
                                    "echo \"$@\" >> \"" + QFile::encodeName(log) + "\"\n");
    ASSERT_TRUE(tool.written());
    const QString data = work.filePath(QStringLiteral("data")); // no other test's exports
    const testing::ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    const QString applications = data + QStringLiteral("/applications");
    const QString cache = applications + QStringLiteral("/mimeinfo.cache");
    const QByteArray toolRan = "-- " + QFile::encodeName(applications) + "\n";
    const PropertyList repair{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}};
    const PropertyList removal{{QStringLiteral("REMOVE"), QStringLiteral("ALL")}};

    // The cache as the step finds it ("%1": the name of the product's exported entry).
    const struct {
        const char* what;
        PropertyList step;
        const char* cache; // nullptr: none
        bool builds;
    } rows[] = {
        {"a repair without a cache", repair, nullptr, false},
        {"a repair, the cache listing other entries", repair, "[MIME Cache]\ntext/x-other=other.desktop;\n", false},
        {"a repair, the cache listing the export", repair, "[MIME Cache]\ntext/x-demo=other.desktop;%1;\n", true},
        {"a repair, the cache in no form the tool writes", repair, "text/x-other=other.desktop;\n", true},
        {"a removal without a cache", removal, nullptr, false},
        {"a removal, the cache listing other entries", removal, "[MIME Cache]\ntext/x-other=other.desktop;\n", false},
        {"a removal, the cache listing the export", removal, "[MIME Cache]\ntext/x-demo=%1;\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(log);
        QFile::remove(cache);
        ASSERT_EQ(installer.installProduct(package, {}), result::Success)
            << errors.join(QLatin1Char('\n')).toStdString();
        const QStringList exported = QDir(applications).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        ASSERT_FALSE(exported.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(log)) << testing::readAll(log).toStdString();
        if (row.cache) {
            QFile out(cache);
            const QByteArray text = QString::fromLatin1(row.cache).replace(QStringLiteral("%1"), exported.first()).toUtf8();
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
        }

        ASSERT_EQ(installer.installProduct(package, row.step), result::Success)
            << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(testing::readAll(log), row.builds ? toolRan : QByteArray("<missing>"));
        if (row.step == removal)
            EXPECT_TRUE(QDir(applications).entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty());
        else
            ASSERT_EQ(installer.installProduct(package, removal), result::Success);
    }
}

} // namespace
} // namespace tarn::installer
