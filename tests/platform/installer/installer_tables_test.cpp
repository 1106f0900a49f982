// The rows beside a package's files: file commands, environment strings, INI files and
// libraries that register themselves, carried out inside the machine root and undone by
// the removal and by the roll-back of a killed run.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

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
using testing::readAll;
using testing::Statement;
using testing::Tables;
using testing::writeAll;

// Adds nothing to testing::TablesPackageRun; the tests below use its installer, work folder, root,
// errors and runKilled.
class InstallerTablesTest : public testing::TablesPackageRun {};

// The tables fixture with the rows of the script's file commands: "Create Folder" (A1),
// "Copy/Move Local Files" copying (A2) and moving (A3), "Delete Files" (A4), and a copy
// of the installed file.
QList<Statement> fileRows()
{
    // One statement serves all three new Component rows: each row's Condition tests one of A2, A3
    // or A4, so each file command's component is installed only when its property is TRUE.
    const QString component = QStringLiteral("INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, "
                                             "`Attributes`, `Condition`) VALUES (?, ?, ?, ?, ?)");
    // Places each of the three new components in the Main feature.
    const QString feature = QStringLiteral("INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES (?, ?)");
    // The Create statements come before the inserts into their tables. In the MoveFile rows the
    // last field 0 copies and 1 moves; in the RemoveFile rows install mode 1 acts at installation,
    // 2 at removal and 3 at both, and a null file name names the folder itself.
    return {
        {QStringLiteral("UPDATE `Component` SET `Condition` = ? WHERE `Component` = ?"), {"A1=\"TRUE\"", "DataComp"}},
        {CreateMoveFile, {}},
        {CreateDuplicateFile, {}},
        {component, {"CopyComp", "{A1B2C3D4-0000-4000-8000-000000000033}", "INSTALLDIR", 0, "A2=\"TRUE\""}},
        {component, {"MoveComp", "{A1B2C3D4-0000-4000-8000-000000000034}", "INSTALLDIR", 0, "A3=\"TRUE\""}},
        {component, {"DeleteComp", "{A1B2C3D4-0000-4000-8000-000000000035}", "INSTALLDIR", 0, "A4=\"TRUE\""}},
        {feature, {"Main", "CopyComp"}},
        {feature, {"Main", "MoveComp"}},
        {feature, {"Main", "DeleteComp"}},
        {InsertMoveFile, {"CopyCfg", "CopyComp", QVariant(), QVariant(), "P2_1", "P2_2", 0}},
        {InsertMoveFile, {"MoveTxt", "MoveComp", QVariant(), QVariant(), "P3_1", "P3_2", 1}},
        {InsertRemoveFile, {"OldLogs", "DeleteComp", "*.log", "P4_1", 1}},
        {InsertRemoveFile, {"RunLogs", "MainComp", "run?.dat", "INSTALLDIR", 2}},
        {InsertRemoveFile, {"Spool", "MainComp", QVariant(), "SpoolDir", 3}},
        {QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"),
         {"SpoolDir", "C:\\spool\\"}},
        {QStringLiteral("INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, `DestName`, `DestFolder`) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {"AppCopy", "MainComp", "AppTxt", "app-copy.txt", QVariant()}},
    };
}

// Pairs in the NAME=VALUE form runKilled takes; asProperties turns the same list into a
// PropertyList. A1 to A4 switch the components on, and P2_x, P3_x and P4_1 give the copy's pattern
// and destination, the move's file and destination, and the folder whose *.log files are deleted.
const QStringList FileCommandProperties = {
    QStringLiteral("A1=TRUE"),
    QStringLiteral("A2=TRUE"),
    QStringLiteral("P2_1=C:\\incoming\\*.cfg"),
    QStringLiteral("P2_2=C:\\copies\\"),
    QStringLiteral("A3=TRUE"),
    QStringLiteral("P3_1=C:\\incoming\\c.txt"),
    QStringLiteral("P3_2=C:\\moved\\"),
    QStringLiteral("A4=TRUE"),
    QStringLiteral("P4_1=C:\\logs\\"),
};

// Splits each pair at its first '=' only: section(..., 1) runs to the end, so "X=a=b" gives ("X",
// "a=b"), and a pair without '=' gives its whole text as the name with an empty value.
PropertyList asProperties(const QStringList& pairs)
{
    PropertyList out;
    for (const QString& p : pairs)
        out.append({p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1)});
    return out;
}

// One package walks through a killed run, an install, a repair and a removal, each checked against
// the same expected files.
TEST_F(InstallerTablesTest, FileRowsAreCarriedOutRepairedUndoneAndRolledBack)
{
    // buildPackage returns an empty path when the build fails, so nothing after it can run on a
    // missing package.
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileRows());
    // a.cfg and b.cfg match the copy's *.cfg pattern, c.txt is the file moved, and of the two
    // files in C:\logs only old.log matches *.log.
    ASSERT_TRUE(writeAll(native("C:\\incoming\\a.cfg"), "a"));
    ASSERT_TRUE(writeAll(native("C:\\incoming\\b.cfg"), "b"));
    ASSERT_TRUE(writeAll(native("C:\\incoming\\c.txt"), "c"));
    ASSERT_TRUE(writeAll(native("C:\\logs\\old.log"), "old"));
    ASSERT_TRUE(writeAll(native("C:\\logs\\keep.txt"), "keep"));
    // An empty folder, named through the SpoolDir property, for the Spool row to remove.
    ASSERT_TRUE(QDir().mkpath(native("C:\\spool")));
    // Snapshot of the whole machine root, to compare once the killed run has been rolled back.
    const QMap<QString, QByteArray> before = entriesUnder(root.path());

    // A run killed at its end is rolled back whole by the next one.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), FileCommandProperties));
    // The next run's package cannot be opened; the comparison below still expects the killed run
    // undone.
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), before);

    // The same properties as the killed run, this time as a PropertyList.
    ASSERT_EQ(installer.installProduct(package, asProperties(FileCommandProperties)), result::Success) << errors.join('\n').toStdString();
    // Shared by the install and the repair, which must leave the same result.
    auto checkInstalled = [&] {
        EXPECT_TRUE(QFileInfo(native("C:\\Program Files\\Tables\\data")).isDir());
        EXPECT_EQ(readAll(native("C:\\copies\\a.cfg")), "a");
        EXPECT_EQ(readAll(native("C:\\copies\\b.cfg")), "b");
        EXPECT_EQ(readAll(native("C:\\incoming\\a.cfg")), "a"); // copied, not moved
        EXPECT_EQ(readAll(native("C:\\moved\\c.txt")), "c");
        EXPECT_FALSE(QFileInfo::exists(native("C:\\incoming\\c.txt")));
        EXPECT_FALSE(QFileInfo::exists(native("C:\\logs\\old.log")));
        EXPECT_TRUE(QFileInfo::exists(native("C:\\logs\\keep.txt")));
        EXPECT_FALSE(QFileInfo::exists(native("C:\\spool"))); // empty: removed
        // The DuplicateFile row has no DestFolder, so the copy lands beside the file it copies.
        EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\app-copy.txt")),
                  readAll(native("C:\\Program Files\\Tables\\app.txt")));
    };
    checkInstalled();

    // A repair does the same again (the folder made, the copy written).
    ASSERT_TRUE(QDir(native("C:\\Program Files\\Tables\\data")).removeRecursively());
    // The data folder was deleted just before, so this shows the repair creating it again.
    ASSERT_EQ(installer.installProduct(package, asProperties(FileCommandProperties)
                                                    + PropertyList{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}),
              result::Success);
    checkInstalled();

    // The removal takes away the folder, the copy of the installed file and the files
    // the program left that its rows name; what was copied or moved in from elsewhere
    // stays, as with Windows.
    ASSERT_TRUE(writeAll(native("C:\\Program Files\\Tables\\run1.dat"), "run"));
    // run1.dat matches the RunLogs row's "run?.dat", whose install mode 2 deletes it only at
    // removal.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(Installer::queryProductState(Tables), state::Unknown);
    // The whole product folder is gone, including the data folder, the copy and run1.dat.
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));
    // The copy and the move were made at installation and are not undone.
    EXPECT_EQ(readAll(native("C:\\copies\\a.cfg")), "a");
    EXPECT_EQ(readAll(native("C:\\moved\\c.txt")), "c");
}

// A1 to A4 stay unset, so every condition is false; the paths are given so the move and delete
// rows would have something to act on if they ran.
TEST_F(InstallerTablesTest, RowsOfComponentsNotInstalledDoNothing)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileRows());
    ASSERT_TRUE(writeAll(native("C:\\incoming\\c.txt"), "c"));
    ASSERT_TRUE(writeAll(native("C:\\logs\\old.log"), "old"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("P3_1"), QStringLiteral("C:\\incoming\\c.txt")},
                                                 {QStringLiteral("P3_2"), QStringLiteral("C:\\moved\\")},
                                                 {QStringLiteral("P4_1"), QStringLiteral("C:\\logs\\")}}),
              result::Success);
    // MainComp itself has no condition here, so the product's own file is still installed.
    EXPECT_TRUE(QFileInfo::exists(native("C:\\Program Files\\Tables\\app.txt")));
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables\\data")));
    // Neither the move nor the delete of components left out touched its file.
    EXPECT_TRUE(QFileInfo::exists(native("C:\\incoming\\c.txt")));
    EXPECT_TRUE(QFileInfo::exists(native("C:\\logs\\old.log")));
}

// In a Name, '=' sets the value at installation, '-' removes it at removal, '+' sets it only if
// unset, '!' removes it at installation and '*' targets the machine's environment instead of the
// user's; "[~];" in a Value appends to the existing text.
TEST_F(InstallerTablesTest, EnvironmentRowsChangeTheRegistrysEnvironmentAndTheRemovalUndoesThem)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // The tables fixture has no Environment table, so the edit creates it before inserting rows.
    const QString row = QStringLiteral("INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) "
                                       "VALUES (?, ?, ?, ?)");
    edit(package, {
                      {QStringLiteral("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) "
                                      "NOT NULL, `Value` CHAR(255), `Component_` CHAR(72) NOT NULL PRIMARY KEY "
                                      "`Environment`)"),
                       {}},
                      {row, {"Home", "=-TABLES_HOME", "[INSTALLDIR]", "MainComp"}},
                      {row, {"Path", "=-*Path", "[~];[INSTALLDIR]bin", "MainComp"}},
                      {row, {"Keep", "+KEEP", "new", "MainComp"}},
                      {row, {"Old", "!OLD", QVariant(), "MainComp"}},
                      // "Set Environment" (A8) queues the value.
                      {row, {"Mode", "=-TARN_MODE", "[P8_1]", "MainComp"}},
                  });
    using registry::Root;
    // Machine-wide variables; the user's sit under "Environment" in CurrentUser.
    const QString machine = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
    const QString user = QStringLiteral("Environment");
    registry::Registry reg;
    // Existing values: Path to append to, KEEP for the '+' row to leave, OLD for the '!' row to
    // remove.
    ASSERT_TRUE(reg.setValue(Root::LocalMachine, machine, QStringLiteral("Path"), registry::Value::fromString("C:\\Windows")));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, user, QStringLiteral("KEEP"), registry::Value::fromString("old")));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, user, QStringLiteral("OLD"), registry::Value::fromString("gone")));
    // Reads a value as text, with "<unset>" standing for a value that does not exist.
    auto text = [&](Root r, const QString& key, const char* name) {
        const auto v = reg.value(r, key, QString::fromLatin1(name));
        return v ? v->text : QStringLiteral("<unset>");
    };
    // A run killed at its end changes nothing once the next run has run.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), {QStringLiteral("P8_1=fast")}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    // Path lost the appended part, OLD came back and TARN_MODE was never kept.
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows"));
    EXPECT_EQ(text(Root::CurrentUser, user, "OLD"), QStringLiteral("gone"));
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("<unset>"));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("P8_1"), QStringLiteral("fast")}}), result::Success)
        << errors.join('\n').toStdString();
    // No '*' in "=-TABLES_HOME", so the value goes to the user's environment.
    EXPECT_EQ(text(Root::CurrentUser, user, "TABLES_HOME"), QStringLiteral("C:\\Program Files\\Tables\\"));
    // The "[~];" row: the existing "C:\Windows" followed by ";" and the product's bin folder.
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows;C:\\Program Files\\Tables\\bin"));
    // '+' leaves an existing value as it was.
    EXPECT_EQ(text(Root::CurrentUser, user, "KEEP"), QStringLiteral("old"));
    EXPECT_EQ(text(Root::CurrentUser, user, "OLD"), QStringLiteral("<unset>"));
    // "[P8_1]" was resolved from the property passed to the run.
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("fast"));

    // A repair adds its part once.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    // The repair does not append a second copy: the text is the same as after the install.
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows;C:\\Program Files\\Tables\\bin"));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(text(Root::CurrentUser, user, "TABLES_HOME"), QStringLiteral("<unset>"));
    // Only the part the package appended is taken out, restoring the seeded text.
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows"));
    // The '+' row never wrote KEEP, so the removal leaves "old".
    EXPECT_EQ(text(Root::CurrentUser, user, "KEEP"), QStringLiteral("old"));
    // TARN_MODE was set through "=-" and goes with the removal.
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("<unset>"));
}

// IniFile actions: 0 adds or replaces a line, 1 writes it only if the key is absent, 3 adds a tag
// to a comma list; RemoveIniFile action 2 removes a line.
TEST_F(InstallerTablesTest, IniRowsEditTheFilesInWindows1252AndTheRemovalUndoesThem)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    const QString iniRow = QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, "
                                          "`Key`, `Value`, `Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    edit(package, {
                      {CreateIniFile, {}},
                      {CreateRemoveIniFile, {}},
                      // "Edit INI File" (A5): folder, section, key and value from the script.
                      {iniRow, {"Own", "TABLES~1.INI|tables.ini", "P5_1", "[P5_2]", "[P5_3]", "[P5_4]", 0, "MainComp"}},
                      {iniRow, {"Tag", "legacy.ini", QVariant(), "Apps", "List", "Tables", 3, "MainComp"}},
                      {iniRow, {"Once", "legacy.ini", QVariant(), "Apps", "Owner", "nobody", 1, "MainComp"}},
                      {QStringLiteral("INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, `Section`, `Key`, "
                                      "`Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?)"),
                       {"Old", "legacy.ini", "Old", "Obsolete", 2, "MainComp"}},
                  });
    // The ini file the rows with no folder act on.
    const QString legacy = native("C:\\Windows\\legacy.ini");
    // "Zoë €" in Windows-1252, and LF line ends the edits keep.
    const QByteArray legacyBefore = "[Apps]\nOwner=Zo\xEB \x80\nList=Other\n[Old]\nObsolete=1\n";
    ASSERT_TRUE(writeAll(legacy, legacyBefore));
    // P5_4 holds a non-ASCII letter, which the written file must store as Windows-1252.
    const PropertyList properties = {{QStringLiteral("P5_1"), QStringLiteral("C:\\Program Files\\Tables\\")},
                                     {QStringLiteral("P5_2"), QStringLiteral("Main")},
                                     {QStringLiteral("P5_3"), QStringLiteral("Path")},
                                     {QStringLiteral("P5_4"), QStringLiteral("C:\\Program Files\\Tables\\Zo\u00EB")}};
    // A run killed at its end leaves the files as they were once the next run has run.
    QStringList pairs;
    // runKilled takes NAME=VALUE strings, so the PropertyList is turned back into them.
    for (const auto& [name, value] : properties)
        pairs.append(name + QLatin1Char('=') + value);
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), pairs));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    // Byte for byte as seeded, LF line ends and Windows-1252 letters included.
    EXPECT_EQ(readAll(legacy), legacyBefore);
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));

    ASSERT_EQ(installer.installProduct(package, properties), result::Success) << errors.join('\n').toStdString();
    // A file the package creates gets CRLF line ends, with the letter stored as the single
    // Windows-1252 byte.
    EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\tables.ini")),
              "[Main]\r\nPath=C:\\Program Files\\Tables\\Zo\xEB\r\n");
    // Owner keeps its value (action 1), List gains ",Tables" (action 3), and removing the last key
    // of [Old] takes the section header away too.
    EXPECT_EQ(readAll(legacy), "[Apps]\nOwner=Zo\xEB \x80\nList=Other,Tables\n");

    // A repair without the script's values writes what the installation wrote.
    const QByteArray own = readAll(native("C:\\Program Files\\Tables\\tables.ini"));
    // No P5_x properties: the repair must still write the same file, so the installation's values
    // are reused.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\tables.ini")), own);

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    // The removal takes away the file the package created along with its folder.
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));
    // The tag goes; the line that was there before the package stays, and what the
    // package removed stays removed.
    EXPECT_EQ(readAll(legacy), "[Apps]\nOwner=Zo\xEB \x80\nList=Other\n");
}

// The product code the selfreg fixture installs, read back with queryProductState.
const QString ServerProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E70}");

// Builds data/<fixture>.wxs into <folder>/<fixture>.msi with the libraries given (each
// copied into the folder under the file name it is given for: wixl takes sources by
// relative paths only, and each is the variable of that name without ".dll" and with
// a capital), and a SelfReg row for each library's File row, in that order.
QString buildSelfRegPackage(const QString& folder, const QString& fixture, const QList<QPair<QString, QString>>& libraries)
{
    QStringList arguments;
    // The SelfReg table is created first so the inserts added by the loop have a table to go into.
    QList<Statement> rows{{QStringLiteral("CREATE TABLE `SelfReg` (`File_` CHAR(72) NOT NULL, `Cost` SHORT PRIMARY KEY `File_`)"), {}}};
    for (const auto& [name, library] : libraries) {
        // A failed copy fails the test and returns an empty path, which callers check with
        // isEmpty.
        if (!QFile::copy(library, QDir(folder).filePath(name))) {
            ADD_FAILURE() << "cannot copy " << library.toStdString();
            return {};
        }
        // Example: "meters.dll" gives completeBaseName "meters", capitalised to "Meters"; wixl
        // gets "-D Meters=meters.dll" and the SelfReg row names File_ "Meters".
        QString variable = QFileInfo(name).completeBaseName();
        variable[0] = variable[0].toUpper();
        arguments << QStringLiteral("-D") << variable + QLatin1Char('=') + name;
        rows.append({QStringLiteral("INSERT INTO `SelfReg` (`File_`) VALUES (?)"), {variable}});
    }
    const QString package = QDir(folder).filePath(fixture + QStringLiteral(".msi"));
    QProcess wixl;
    // The libraries were copied here, and wixl resolves their relative names from the working
    // folder.
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), arguments + QStringList{QStringLiteral("-o"), package,
                                                               testing::fixtureFolder() + u'/' + fixture + QStringLiteral(".wxs")});
    // A timeout after 60 seconds or a non-zero exit both count as failure and return an empty
    // path.
    if (!wixl.waitForFinished(60000) || wixl.exitCode() != 0) {
        ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
        return {};
    }
    // The SelfReg rows go in after wixl has built the package.
    edit(package, rows);
    return package;
}

// The library of a SelfReg row registers itself once the installation is in place and
// unregisters before the removal takes it away; a registration that fails fails the
// installation, which leaves nothing; a removal cancelled after the unregistration
// registers the library again.
TEST_F(InstallerTablesTest, SelfRegLibrariesRegisterAtInstallationAndUnregisterAtRemoval)
{
    const QString package = buildSelfRegPackage(work.path(), QStringLiteral("selfreg"),
                                                 {{QStringLiteral("meters.dll"), QStringLiteral(TARN_SELF_REGISTERING_LIBRARY)}});
    ASSERT_FALSE(package.isEmpty());
    const QString calls = QDir(work.path()).filePath(QStringLiteral("calls.txt"));
    // The test library appends the name of each entry point it runs to this file.
    qputenv("TARN_SELF_REG_LOG", QFile::encodeName(calls));
    const QString library = native("C:\\Program Files\\Server Product\\meters.dll");

    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    // Makes the library's registration fail, only for the next run.
    qputenv("TARN_SELF_REG_FAIL", "1");
    EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
    qunsetenv("TARN_SELF_REG_FAIL");
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("meters.dll of the installer package could not be registered")))
        << errors.join('\n').toStdString();
    // The failed installation left the root as it was and no product behind.
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_EQ(Installer::queryProductState(ServerProduct), state::Unknown);
    // Registration was tried once; no unregistration follows a registration that failed.
    EXPECT_EQ(readAll(calls), "DllRegisterServer\n");
    // Cleared so the next log holds only the next run's calls.
    QFile::remove(calls);

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(calls), "DllRegisterServer\n");
    EXPECT_TRUE(QFileInfo(library).isFile());

    // A second installer whose external handler cancels when the "Unregistering product" action
    // starts.
    Installer cancelling;
    cancelling.setExternalUi(
        [](unsigned type, const QString& text) {
            return type == message::ActionStart && text.contains(QLatin1String("Unregistering product")) ? IdCancel : IdOk;
        },
        0x7FDF);
    EXPECT_EQ(cancelling.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
              result::UserExit);
    // The library was unregistered, then registered again as the cancelled removal was rolled
    // back.
    EXPECT_EQ(readAll(calls), "DllRegisterServer\nDllUnregisterServer\nDllRegisterServer\n");
    EXPECT_TRUE(QFileInfo(library).isFile());
    EXPECT_EQ(Installer::queryProductState(ServerProduct), state::Installed);

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    // The completed removal adds a single unregistration, and the file is gone after it.
    EXPECT_EQ(readAll(calls), "DllRegisterServer\nDllUnregisterServer\nDllRegisterServer\nDllUnregisterServer\n");
    EXPECT_FALSE(QFileInfo::exists(library));
    qunsetenv("TARN_SELF_REG_LOG");
}

// Each SelfReg row's library is loaded from its own file and answers for itself: with
// the first registered (and loaded still), the second's failure is its own and fails
// the run, which undoes the first; the same when they unregister at a removal.
TEST_F(InstallerTablesTest, EachSelfRegLibraryAnswersForItself)
{
    // Two libraries, in this order: meters' SelfReg row comes first, needles' second.
    const QString package = buildSelfRegPackage(
        work.path(), QStringLiteral("selfreg_pair"),
        {{QStringLiteral("meters.dll"), QStringLiteral(TARN_SELF_REGISTERING_LIBRARY)},
         {QStringLiteral("needles.dll"), QStringLiteral(TARN_SECOND_SELF_REGISTERING_LIBRARY)}});
    ASSERT_FALSE(package.isEmpty());
    const QString calls = QDir(work.path()).filePath(QStringLiteral("calls.txt"));
    qputenv("TARN_SELF_REG_LOG", QFile::encodeName(calls));
    const QString needles = native("C:\\Program Files\\Server Pair\\needles.dll");
    const QString pair = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E71}");
    // failed is the verb the error message uses, called the expected log of entry-point calls, and
    // state the product's state after the failed run.
    struct Run {
        const char* what;
        PropertyList properties;
        const char* failed;
        const char* called;
        int state;
    };
    // At installation meters registers, needles fails and meters is unregistered to undo it; at
    // removal meters unregisters, needles fails and meters is registered again, leaving the
    // product installed.
    const Run runs[] = {
        {"installed", {}, "registered", "DllRegisterServer\nneedles DllRegisterServer\nDllUnregisterServer\n",
         state::Unknown},
        {"removed", {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}, "unregistered",
         "DllUnregisterServer\nneedles DllUnregisterServer\nDllRegisterServer\n", state::Installed},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        QFile::remove(calls);
        // Cleared so the checks below see only this run's messages.
        errors.clear();
        qputenv("TARN_NEEDLES_REG_FAIL", "1");
        EXPECT_EQ(installer.installProduct(package, run.properties), result::InstallFailure);
        qunsetenv("TARN_NEEDLES_REG_FAIL");
        const QString said = errors.join('\n');
        // %1 appears twice: the message names the library's path and repeats it before the
        // failure's detail.
        EXPECT_TRUE(said.contains(QStringLiteral("The library %1 of the installer package could not be %2: %1: ")
                                      .arg(needles, QLatin1String(run.failed))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("returned 0x00000001"))) << said.toStdString();
        EXPECT_EQ(readAll(calls), run.called);
        EXPECT_EQ(Installer::queryProductState(pair), run.state);
        // Whole, for the next run.
        if (run.state == state::Unknown) {
            ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
        }
    }
    // Without the failure flag the removal succeeds, leaving the root clean for the next test.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    qunsetenv("TARN_SELF_REG_LOG");
}

} // namespace
} // namespace tarn::installer
