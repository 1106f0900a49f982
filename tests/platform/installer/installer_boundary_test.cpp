// Packages that reach out of the machine root, or name registry keys the registry
// cannot hold, are refused before anything is installed; a machine root's own path is
// no part of what a package names.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "run_fixtures.h"

#include <QDirIterator>
#include <QFileInfo>

namespace tarn::installer {
namespace {

using testing::Product;
using testing::registryKeys;

// Every folder and file of the machine root (the registry aside).
QStringList entriesUnder(const QString& folder)
{
    QStringList out;
    // Hidden and system entries are listed too, so no stray file escapes the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(folder).relativeFilePath(it.next());
        // Every name starting "registry.db" is skipped; the registry is compared on its own
        // through registryKeys().
        if (!rel.startsWith(QLatin1String("registry.db")))
            out.append(rel);
    }
    // Sorting makes the lists comparable whatever order the iterator walks in.
    out.sort();
    return out;
}

// The demo run fixture supplies root, package, installer, errors and changePackage.
class InstallerBoundaryTest : public testing::ChangedDemoRun {};

TEST_F(InstallerBoundaryTest, FoldersAndPropertiesOutsideTheMachineRootAreRefusedNamingTheRow)
{
    struct Case {
        const char* what;
        QString sql;
        Record values;
        PropertyList properties;
        QString named; // in the error
    };
    const QList<Case> cases = {
        {"a property given to the run", {}, {}, {{QStringLiteral("INSTALLDIR"), outsideWindows()}},
         QStringLiteral("INSTALLDIR")},
        {"the package's Property table",
         QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"),
         Record::of({QStringLiteral("INSTALLDIR"), outsideWindows()}), {}, QStringLiteral("INSTALLDIR")},
        {"a folder that climbs out of its drive",
         QStringLiteral("UPDATE `Directory` SET `DefaultDir` = ? WHERE `Directory` = ?"),
         Record::of({QStringLiteral("..\\..\\..\\..\\.."), QStringLiteral("DocDir")}), {}, QStringLiteral("DocDir")},
    };
    // The snapshots taken before the run are what every case must leave unchanged.
    const QStringList rootBefore = entriesUnder(root.path());
    const QStringList keysBefore = registryKeys();
    const QString pristine = package + QStringLiteral(".pristine");
    // A pristine copy lets each case start from the unchanged package.
    ASSERT_TRUE(QFile::copy(package, pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::copy does not overwrite an existing file, so the changed package is removed
        // first.
        QFile::remove(package);
        ASSERT_TRUE(QFile::copy(pristine, package));
        // The first case leaves the package as it is and sends the bad folder in as a run
        // property.
        if (!c.sql.isEmpty()) {
            ASSERT_TRUE(changePackage(c.sql, c.values));
        }
        // Cleared per case, so the count below is this case's errors alone.
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, c.properties), result::InstallFailure);
        // Exactly one error: the refusal stops the run at the first bad row.
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].contains(c.named)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("outside the machine root"))
                    || errors[0].contains(QLatin1String("names no place")))
            << errors[0].toStdString();
        // The product must stay unknown, so a refused run records no install.
        EXPECT_FALSE(QFileInfo::exists(outside()));
        EXPECT_EQ(entriesUnder(root.path()), rootBefore);
        EXPECT_EQ(registryKeys(), keysBefore);
        EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
    }
}

TEST_F(InstallerBoundaryTest, HostileFileNamesAndNulKeysAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        QString sql;
        QString value, row;
        QStringList named; // all in the error
    };
    // Each case sets one column of one row; the new value is bound first and the row's key second.
    const QString fileSql = QStringLiteral("UPDATE `File` SET `FileName` = ? WHERE `File` = ?");
    const QString shortcutSql = QStringLiteral("UPDATE `Shortcut` SET `Target` = ? WHERE `Shortcut` = ?");
    // "[~]" in a formatted value stands for a NUL character, which the registry cannot hold in a
    // key or value name. "Main" as a Target names a feature, which makes the shortcut advertised.
    const QList<Case> cases = {
        {"a file name that climbs", fileSql, QStringLiteral("..\\..\\..\\..\\escape.txt"), QStringLiteral("AppTxt"),
         {QStringLiteral("AppTxt"), QStringLiteral("escape.txt"), QStringLiteral("not a plain file name")}},
        {"a file name with a folder", fileSql, QStringLiteral("sub/inner.txt"), QStringLiteral("ToolBin"),
         {QStringLiteral("ToolBin"), QStringLiteral("sub/inner.txt"), QStringLiteral("not a plain file name")}},
        {"a registry key holding a NUL",
         QStringLiteral("UPDATE `Registry` SET `Key` = ? WHERE `Component_` = ?"),
         QStringLiteral("Software\\DemoMaker\\Cut[~]Here"), QStringLiteral("DocComp"),
         {QStringLiteral("key name holds a NUL character")}},
        // A colon is no separator in a file name: the name is refused whole, not cut.
        {"a file name holding a colon", fileSql, QStringLiteral("a:b.txt"), QStringLiteral("AppTxt"),
         {QStringLiteral("AppTxt"), QStringLiteral("a:b.txt"), QStringLiteral("not a plain file name")}},
        {"a registry value name holding a NUL",
         QStringLiteral("UPDATE `Registry` SET `Name` = ? WHERE `Component_` = ?"), QStringLiteral("Cut[~]Here"),
         QStringLiteral("DocComp"), {QStringLiteral("registry row"), QStringLiteral("value name holds a NUL character")}},
        // A Target that names no feature is a path, literal or formatted alike.
        {"a shortcut to a literal path outside", shortcutSql, QStringLiteral("Z:\\usr\\bin\\xterm"),
         QStringLiteral("AppShortcut"), {QStringLiteral("shortcut AppShortcut"), QStringLiteral("outside the machine root")}},
        {"an advertised shortcut whose component has no key file", shortcutSql, QStringLiteral("Main"),
         QStringLiteral("AppShortcut"), {QStringLiteral("shortcut AppShortcut"), QStringLiteral("no key file")}},
    };
    const QStringList rootBefore = entriesUnder(root.path());
    const QStringList keysBefore = registryKeys();
    const QString pristine = package + QStringLiteral(".pristine");
    ASSERT_TRUE(QFile::copy(package, pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(package);
        ASSERT_TRUE(QFile::copy(pristine, package));
        ASSERT_TRUE(changePackage(c.sql, Record::of({c.value, c.row})));
        errors.clear();
        // ADDLOCAL=ALL puts every feature in the run, so the changed row is reached whichever
        // feature it belongs to.
        EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
                  result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        // Each listed part must appear, so the error names both the row and the reason.
        for (const QString& part : c.named)
            EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString();
        // Nothing is written to the machine root or the registry before the refusal.
        EXPECT_EQ(entriesUnder(root.path()), rootBefore);
        EXPECT_EQ(registryKeys(), keysBefore);
    }
}

// A machine root in a folder whose name holds a backslash installs and removes as any
// other: the root's own path is no part of the Windows paths the package names.
TEST_F(InstallerBoundaryTest, AMachineRootWhosePathHoldsABackslashInstallsAndRemoves)
{
    // The backslash here is a plain character in a Linux folder name, not a separator.
    const QString odd = root.filePath(QStringLiteral("odd\\root"));
    // TARN_ROOT moves the machine root into the odd folder for both runs below.
    qputenv("TARN_ROOT", odd.toUtf8());
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join(QLatin1Char('\n')).toStdString();
    // Windows C: maps to drive_c under the machine root.
    const QString installed = odd + QStringLiteral("/drive_c/Program Files/Demo/app.txt");
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    // REMOVE=ALL takes the product back off through the same package.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed));
    // After removal the product reads Unknown again, the same as one never installed.
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
}

} // namespace
} // namespace tarn::installer
