// What a run refuses before it changes anything, naming what stands in the way: a
// launch condition that fails, tables it does not carry out, and rows that would act
// outside the machine root.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <unistd.h>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::CreateDuplicateFile;
using testing::CreateIniFile;
using testing::CreateMoveFile;
using testing::CreateRemoveIniFile;
using testing::edit;
using testing::entriesUnder;
using testing::InsertMoveFile;
using testing::InsertRemoveFile;
using testing::native;
using testing::Statement;
using testing::Tables;
using testing::writeAll;

// Runs packages whose tables were changed in ways the installer must refuse, and checks that each
// refusal happens before anything changes. Each test builds a package from a fixture and rewrites
// its tables with SQL statements through edit. It then runs installProduct with properties that
// steer the rows and expects InstallFailure. It checks that the collected errors name the launch
// condition, table or row and the reason. Snapshots of the machine root taken with entriesUnder
// before and after each run, and the product state, show that nothing was installed or left
// behind.
class InstallerRefusalsTest : public testing::TablesPackageRun {};

TEST_F(InstallerRefusalsTest, AFailedLaunchConditionInstallsNothingAndSaysWhy)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    // Setting VersionNT to 400 overrides the system's value so that the package's launch condition
    // fails. The expected text is the message the package gives for that condition.
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("VersionNT"), QStringLiteral("400")}}),
              result::InstallFailure);
    EXPECT_TRUE(errors.contains(QStringLiteral("This product needs a newer system."))) << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), before);
    // The same package then installs with no override, so the refused run left nothing behind that
    // blocks a later run.
    EXPECT_EQ(installer.installProduct(package, {}), result::Success);
}

TEST_F(InstallerRefusalsTest, TablesItDoesNotCarryOutRefuseThePackageBeforeAnythingIsInstalled)
{
    // Rows on the main component (always installed) refuse the package, naming the
    // table; the same rows on the documents' component (not installed at level 1) do not.
    const struct {
        // The create and insert statements add one row of the table under test. named is the text
        // that the refusal must contain.
        const char* create;
        const char* insert;
        // The placeholder "%1" stands for the component key and "%2" for the file key. For the
        // installed case, {"%2", "Tarn Sans"} becomes {"AppTxt", "Tarn Sans"}.
        QVariantList values;
        const char* named;
    } cases[] = {
        {"CREATE TABLE `Font` (`File_` CHAR(72) NOT NULL, `FontTitle` CHAR(128) PRIMARY KEY `File_`)",
         "INSERT INTO `Font` (`File_`, `FontTitle`) VALUES (?, ?)",
         {"%2", "Tarn Sans"},
         "Font table"},
        {"CREATE TABLE `TypeLib` (`LibID` CHAR(38) NOT NULL, `Language` SHORT NOT NULL, `Component_` CHAR(72) NOT "
         "NULL, `Version` LONG, `Description` CHAR(128), `Directory_` CHAR(72), `Feature_` CHAR(38) NOT NULL, `Cost` "
         "LONG PRIMARY KEY `LibID`, `Language`, `Component_`)",
         "INSERT INTO `TypeLib` (`LibID`, `Language`, `Component_`, `Feature_`) VALUES (?, ?, ?, ?)",
         {"{11111111-2222-3333-4444-555555555555}", 0, "%1", "Main"},
         "TypeLib table"},
        {"CREATE TABLE `MsiAssembly` (`Component_` CHAR(72) NOT NULL, `Feature_` CHAR(38) NOT NULL, `File_Manifest` "
         "CHAR(72), `File_Application` CHAR(72), `Attributes` SHORT PRIMARY KEY `Component_`)",
         "INSERT INTO `MsiAssembly` (`Component_`, `Feature_`) VALUES (?, ?)",
         {"%1", "Main"},
         "assembly Tarn.Meters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        for (const bool installed : {true, false}) {
            const QString component = installed ? QStringLiteral("MainComp") : QStringLiteral("DocComp");
            const QString file = installed ? QStringLiteral("AppTxt") : QStringLiteral("ReadmeTxt");
            // Each case and component gets a fresh package in its own temporary folder, so rows
            // added by an earlier edit never reach a later run.
            QTemporaryDir folder;
            const QString package = buildPackage(QStringLiteral("demo"), folder.path());
            ASSERT_FALSE(package.isEmpty());
            QVariantList values;
            // Only string values are substituted. Numbers such as the TypeLib Language 0 pass
            // through unchanged.
            for (const QVariant& v : c.values)
                values.append(v.typeId() == QMetaType::QString
                                  ? QVariant(v.toString().replace(QLatin1String("%1"), component).replace(QLatin1String("%2"), file))
                                  : v);
            QList<Statement> statements = {{QString::fromLatin1(c.create), {}}, {QString::fromLatin1(c.insert), values}};
            // The assembly case also needs an MsiAssemblyName row. Its Name value, Tarn.Meters, is
            // what the refusal names, which is why named reads "assembly Tarn.Meters".
            if (QByteArray(c.named).startsWith("assembly"))
                statements += {{QStringLiteral("CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` "
                                               "CHAR(255) NOT NULL, `Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, "
                                               "`Name`)"),
                                {}},
                               {QStringLiteral("INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES (?, ?, ?)"),
                                {component, "Name", "Tarn.Meters"}}};
            edit(package, statements);
            const QMap<QString, QByteArray> before = entriesUnder(root.path());
            // The list is cleared so that the check on the refusal sees only this run's messages.
            errors.clear();
            // On the documents' component the rows are never acted on, so the package installs. It
            // is then removed so the next case starts without the product.
            if (!installed) {
                EXPECT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
                EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                          result::Success);
                continue;
            }
            EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
            EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.named))) << errors.join('\n').toStdString();
            // The root must match its snapshot from just before the run: the refusal came before
            // any change.
            EXPECT_EQ(entriesUnder(root.path()), before);
        }
    }
}

// An administrator installs into a machine root whose drive C: is opened to another
// account; the rows' folders come from properties that a caller or a script may set to
// any place. Every
// row that would act outside the root is refused before anything is done, naming it,
// at installation, repair and removal alike.
TEST_F(InstallerRefusalsTest, RowsThatWouldActOutsideTheMachineRootAreRefusedNamingTheRow)
{
    // chown to another account, done below, works only for the superuser.
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing as root into a folder of a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("r"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    ASSERT_TRUE(QDir().mkpath(native("C:\\incoming")));
    // Both drive_c and incoming go to the second account, which is the setting the comment above
    // describes.
    for (const char* folder : {"/drive_c", "/drive_c/incoming"})
        ASSERT_EQ(::chown(QFile::encodeName(root.path() + QLatin1String(folder)).constData(), owner.uid(), owner.gid()), 0);
    ASSERT_TRUE(writeAll(native("C:\\incoming\\c.txt"), "c"));
    // The host's files the rows name, through Z:.
    const QString outside = QDir(work.path()).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("victim.log")), "log"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("host.ini")), "[S]\r\nK=host\r\n"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("data.txt")), "data"));
    // The trailing backslash makes the property read as a folder, so rows that join a file name to
    // HOST land inside outside.
    const QString host = paths::toWindows(outside) + QLatin1Char('\\');

    const QString iniFile = QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, "
                                           "`Key`, `Value`, `Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QString removeIniFile = QStringLiteral("INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, "
                                                 "`DirProperty`, `Section`, `Key`, `Action`, `Component_`) VALUES "
                                                 "(?, ?, ?, ?, ?, ?, ?)");
    const QString duplicateFile = QStringLiteral("INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, "
                                                 "`DestName`, `DestFolder`) VALUES (?, ?, ?, ?, ?)");
    // what labels the trace, row is the statement and its values, and named and reason are the two
    // texts the single refusal must contain.
    struct Case {
        const char* what;
        Statement row;
        QString named; // table and row, in the refusal
        QString reason;
    };
    const QString out = QStringLiteral("outside the machine root");
    const QString notPlain = QStringLiteral("not a plain file name");
    // Each row either points a folder property at HOST or HOSTFILE, or uses a name with "..\\",
    // such as "..\\..\\c.txt". The first kind must give out and the second notPlain.
    const QList<Case> cases = {
        {"files deleted outside", {InsertRemoveFile, {"Wipe", "MainComp", "*.log", "HOST", 1}}, "RemoveFile row Wipe", out},
        {"a folder removed outside", {InsertRemoveFile, {"Rmdir", "MainComp", QVariant(), "HOST", 1}}, "RemoveFile row Rmdir", out},
        {"files moved in from outside", {InsertMoveFile, {"Steal", "MainComp", "*.txt", QVariant(), "HOST", "INSIDE", 1}},
         "MoveFile row Steal", out},
        {"a file named by its source property", {InsertMoveFile, {"Named", "MainComp", QVariant(), QVariant(), "HOSTFILE", "INSIDE", 1}},
         "MoveFile row Named", out},
        {"a file moved out", {InsertMoveFile, {"Plant", "MainComp", "c.txt", QVariant(), "INSIDE", "HOST", 1}},
         "MoveFile row Plant", out},
        {"a moved file's new name climbing", {InsertMoveFile, {"Climb", "MainComp", "c.txt", "..\\..\\c.txt", "INSIDE", "INSIDE", 0}},
         "MoveFile row Climb", notPlain},
        {"an INI file written outside", {iniFile, {"HostIni", "host.ini", "HOST", "S", "K", "V", 0, "MainComp"}},
         "IniFile row HostIni", out},
        {"an INI file's name climbing", {iniFile, {"ClimbIni", "..\\..\\x.ini", "INSIDE", "S", "K", "V", 0, "MainComp"}},
         "IniFile row ClimbIni", notPlain},
        {"an INI line removed outside", {removeIniFile, {"HostRm", "host.ini", "HOST", "S", "K", 2, "MainComp"}},
         "RemoveIniFile row HostRm", out},
        {"a copy put outside", {duplicateFile, {"CopyOut", "MainComp", "AppTxt", "copy.txt", "HOST"}},
         "DuplicateFile row CopyOut", out},
        {"a folder made outside",
         {QStringLiteral("INSERT INTO `CreateFolder` (`Directory_`, `Component_`) VALUES (?, ?)"), {"HOST", "MainComp"}},
         "CreateFolder row HOST", out},
    };
    // HOST and HOSTFILE lead outside the root, while INSIDE is the folder opened to the other
    // account, inside it.
    const PropertyList properties = {{QStringLiteral("HOST"), host},
                                     {QStringLiteral("HOSTFILE"), host + QStringLiteral("data.txt")},
                                     {QStringLiteral("INSIDE"), QStringLiteral("C:\\incoming\\")}};
    // Both snapshots are taken once. Every case is refused before acting, so none may drift from
    // them.
    const QMap<QString, QByteArray> hostBefore = entriesUnder(outside);
    const QMap<QString, QByteArray> rootBefore = entriesUnder(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = buildPackage(QStringLiteral("tables"), work.path());
        ASSERT_FALSE(package.isEmpty());
        // The four tables the rows may use are created first and the case's row is inserted last.
        // RemoveFile and CreateFolder rows go straight in, with no create of their own.
        edit(package, {{CreateMoveFile, {}}, {CreateDuplicateFile, {}}, {CreateIniFile, {}}, {CreateRemoveIniFile, {}},
                       c.row});
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, properties), result::InstallFailure);
        // Exactly one error: the refusal names just the offending row and stops there.
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(c.named) && errors[0].contains(c.reason)) << errors[0].toStdString();
        EXPECT_EQ(entriesUnder(outside), hostBefore);
        EXPECT_EQ(entriesUnder(root.path()), rootBefore);
        // A refused installation never registers the product.
        EXPECT_EQ(Installer::queryProductState(Tables), state::Unknown);
    }

    // A row that acts at repair and removal too (install mode 3) is held to the root
    // with the folder each run gives it; the product stays as it was until a run gives
    // a folder inside.
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // The row's folder comes from LOGS, so each later run can point it elsewhere.
    edit(package, {{InsertRemoveFile, {"Logs", "MainComp", "*.log", "LOGS", 3}}});
    // A log inside the root lets the first installation show that the row really deletes files
    // when its folder is inside.
    ASSERT_TRUE(writeAll(native("C:\\logs\\run.log"), "run"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("LOGS"), QStringLiteral("C:\\logs\\")}}),
              result::Success)
        << errors.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(native("C:\\logs\\run.log")));
    // Repair and removal each run with LOGS set to the host folder, appended after the run's own
    // property.
    for (const PropertyList& run : {PropertyList{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}},
                                    PropertyList{{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}}) {
        SCOPED_TRACE(run.first().first.toStdString());
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, run + PropertyList{{QStringLiteral("LOGS"), host}}),
                  result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("RemoveFile row Logs")) && errors[0].contains(out))
            << errors[0].toStdString();
        EXPECT_EQ(entriesUnder(outside), hostBefore);
        // The refused repair or removal leaves the product installed, not half removed.
        EXPECT_EQ(Installer::queryProductState(Tables), state::Installed);
    }
    // A removal that does not set LOGS succeeds, and the host's files still match their snapshot.
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(entriesUnder(outside), hostBefore);
}

} // namespace
} // namespace tarn::installer
