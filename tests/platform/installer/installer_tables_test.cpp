// The rows beside a package's files: carried out inside the machine root, undone by the
// removal and by the roll-back of a killed run, or the package refused before anything
// is installed, naming what stands in the way.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "desktop_tools.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "tests/setup/fileutil/pe_image.h"
#include "tests/support/local_user.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::CreateDuplicateFile;
using testing::CreateFileTypeTables;
using testing::CreateIniFile;
using testing::CreateMoveFile;
using testing::CreateRemoveIniFile;
using testing::edit;
using testing::entriesUnder;
using testing::native;
using testing::readAll;
using testing::Statement;
using testing::writeAll;

const QString Tables = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}");



class InstallerTablesTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if (type == message::Error)
                    errors.append(text);
                return IdOk;
            },
            0x7FDF);
    }

    // Runs one installation in its own process, killed at the first message that
    // contains `text`; true when it died by the kill.
    bool runKilled(const QString& package, const QString& text, const QStringList& properties)
    {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral(TARN_INSTALLER_RUNNER), QStringList{package, text, QStringLiteral("1")} + properties);
        return runner.waitForFinished(120000) && runner.exitStatus() == QProcess::CrashExit;
    }

    Installer installer;
    QStringList errors;
};

const QString InsertRemoveFile = QStringLiteral("INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, "
                                               "`DirProperty`, `InstallMode`) VALUES (?, ?, ?, ?, ?)");
const QString InsertMoveFile = QStringLiteral("INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, "
                                             "`DestName`, `SourceFolder`, `DestFolder`, `Options`) VALUES (?, ?, ?, ?, ?, ?, ?)");

// The tables fixture with the rows of the script's file commands: "Create Folder" (A1),
// "Copy/Move Local Files" copying (A2) and moving (A3), "Delete Files" (A4), and a copy
// of the installed file.
QList<Statement> fileRows()
{
    const QString component = QStringLiteral("INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, "
                                             "`Attributes`, `Condition`) VALUES (?, ?, ?, ?, ?)");
    const QString feature = QStringLiteral("INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES (?, ?)");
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

PropertyList asProperties(const QStringList& pairs)
{
    PropertyList out;
    for (const QString& p : pairs)
        out.append({p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1)});
    return out;
}

TEST_F(InstallerTablesTest, FileRowsAreCarriedOutRepairedUndoneAndRolledBack)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileRows());
    ASSERT_TRUE(writeAll(native("C:\\incoming\\a.cfg"), "a"));
    ASSERT_TRUE(writeAll(native("C:\\incoming\\b.cfg"), "b"));
    ASSERT_TRUE(writeAll(native("C:\\incoming\\c.txt"), "c"));
    ASSERT_TRUE(writeAll(native("C:\\logs\\old.log"), "old"));
    ASSERT_TRUE(writeAll(native("C:\\logs\\keep.txt"), "keep"));
    ASSERT_TRUE(QDir().mkpath(native("C:\\spool")));
    const QMap<QString, QByteArray> before = entriesUnder(root.path());

    // A run killed at its end is rolled back whole by the next one.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), FileCommandProperties));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), before);

    ASSERT_EQ(installer.installProduct(package, asProperties(FileCommandProperties)), result::Success) << errors.join('\n').toStdString();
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
        EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\app-copy.txt")),
                  readAll(native("C:\\Program Files\\Tables\\app.txt")));
    };
    checkInstalled();

    // A repair does the same again (the folder made, the copy written).
    ASSERT_TRUE(QDir(native("C:\\Program Files\\Tables\\data")).removeRecursively());
    ASSERT_EQ(installer.installProduct(package, asProperties(FileCommandProperties)
                                                    + PropertyList{{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}),
              result::Success);
    checkInstalled();

    // The removal takes away the folder, the copy of the installed file and the files
    // the program left that its rows name; what was copied or moved in from elsewhere
    // stays, as with Windows.
    ASSERT_TRUE(writeAll(native("C:\\Program Files\\Tables\\run1.dat"), "run"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(Installer::queryProductState(Tables), state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));
    EXPECT_EQ(readAll(native("C:\\copies\\a.cfg")), "a");
    EXPECT_EQ(readAll(native("C:\\moved\\c.txt")), "c");
}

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
    EXPECT_TRUE(QFileInfo::exists(native("C:\\Program Files\\Tables\\app.txt")));
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables\\data")));
    EXPECT_TRUE(QFileInfo::exists(native("C:\\incoming\\c.txt")));
    EXPECT_TRUE(QFileInfo::exists(native("C:\\logs\\old.log")));
}

TEST_F(InstallerTablesTest, AFailedLaunchConditionInstallsNothingAndSaysWhy)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("VersionNT"), QStringLiteral("400")}}),
              result::InstallFailure);
    EXPECT_TRUE(errors.contains(QStringLiteral("This product needs a newer system."))) << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_EQ(installer.installProduct(package, {}), result::Success);
}

TEST_F(InstallerTablesTest, TablesItDoesNotCarryOutRefuseThePackageBeforeAnythingIsInstalled)
{
    // Rows on the main component (always installed) refuse the package, naming the
    // table; the same rows on the documents' component (not installed at level 1) do not.
    const struct {
        const char* create;
        const char* insert;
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
            QTemporaryDir folder;
            const QString package = buildPackage(QStringLiteral("demo"), folder.path());
            ASSERT_FALSE(package.isEmpty());
            QVariantList values;
            for (const QVariant& v : c.values)
                values.append(v.typeId() == QMetaType::QString
                                  ? QVariant(v.toString().replace(QLatin1String("%1"), component).replace(QLatin1String("%2"), file))
                                  : v);
            QList<Statement> statements = {{QString::fromLatin1(c.create), {}}, {QString::fromLatin1(c.insert), values}};
            if (QByteArray(c.named).startsWith("assembly"))
                statements += {{QStringLiteral("CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` "
                                               "CHAR(255) NOT NULL, `Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, "
                                               "`Name`)"),
                                {}},
                               {QStringLiteral("INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES (?, ?, ?)"),
                                {component, "Name", "Tarn.Meters"}}};
            edit(package, statements);
            const QMap<QString, QByteArray> before = entriesUnder(root.path());
            errors.clear();
            if (!installed) {
                EXPECT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
                EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                          result::Success);
                continue;
            }
            EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
            EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.named))) << errors.join('\n').toStdString();
            EXPECT_EQ(entriesUnder(root.path()), before);
        }
    }
}

TEST_F(InstallerTablesTest, ARepairOrChangeKeepsThePropertiesTheProductWasInstalledWith)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {"Queued", 2, "Software\\DemoMaker\\Tables", "Queued", "[P7_1]", "MainComp"}}});
    registry::Registry reg;
    auto queued = [&] {
        const auto v = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Tables"),
                                 QStringLiteral("Queued"));
        return v ? v->text : QStringLiteral("<unset>");
    };
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("P7_1"), QStringLiteral("first")}}), result::Success);
    EXPECT_EQ(queued(), QStringLiteral("first"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                                 {QStringLiteral("REINSTALLMODE"), QStringLiteral("vomus")}}),
              result::Success);
    EXPECT_EQ(queued(), QStringLiteral("first"));
    // Given anew, a value replaces the kept one, for this run and the next.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                                 {QStringLiteral("P7_1"), QStringLiteral("second")}}),
              result::Success);
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(queued(), QStringLiteral("second"));
}

TEST_F(InstallerTablesTest, EnvironmentRowsChangeTheRegistrysEnvironmentAndTheRemovalUndoesThem)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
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
    const QString machine = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
    const QString user = QStringLiteral("Environment");
    registry::Registry reg;
    ASSERT_TRUE(reg.setValue(Root::LocalMachine, machine, QStringLiteral("Path"), registry::Value::fromString("C:\\Windows")));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, user, QStringLiteral("KEEP"), registry::Value::fromString("old")));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, user, QStringLiteral("OLD"), registry::Value::fromString("gone")));
    auto text = [&](Root r, const QString& key, const char* name) {
        const auto v = reg.value(r, key, QString::fromLatin1(name));
        return v ? v->text : QStringLiteral("<unset>");
    };
    // A run killed at its end changes nothing once the next run has run.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), {QStringLiteral("P8_1=fast")}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows"));
    EXPECT_EQ(text(Root::CurrentUser, user, "OLD"), QStringLiteral("gone"));
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("<unset>"));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("P8_1"), QStringLiteral("fast")}}), result::Success)
        << errors.join('\n').toStdString();
    EXPECT_EQ(text(Root::CurrentUser, user, "TABLES_HOME"), QStringLiteral("C:\\Program Files\\Tables\\"));
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows;C:\\Program Files\\Tables\\bin"));
    EXPECT_EQ(text(Root::CurrentUser, user, "KEEP"), QStringLiteral("old"));
    EXPECT_EQ(text(Root::CurrentUser, user, "OLD"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("fast"));

    // A repair adds its part once.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows;C:\\Program Files\\Tables\\bin"));

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(text(Root::CurrentUser, user, "TABLES_HOME"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(Root::LocalMachine, machine, "Path"), QStringLiteral("C:\\Windows"));
    EXPECT_EQ(text(Root::CurrentUser, user, "KEEP"), QStringLiteral("old"));
    EXPECT_EQ(text(Root::CurrentUser, user, "TARN_MODE"), QStringLiteral("<unset>"));
}

// The date and time of a file as the Signature table gives them (DOS packing, local time).
int dosDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return int(quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day()) << 16
               | quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2));
}

TEST_F(InstallerTablesTest, SearchesFindFoldersFilesAndValuesInsideTheMachineRootOnly)
{
    // An installed product whose component the searches find by its id.
    QTemporaryDir first;
    const QString installed = buildPackage(QStringLiteral("upgrade1"), first.path());
    ASSERT_FALSE(installed.isEmpty());
    ASSERT_EQ(installer.installProduct(installed, {}), result::Success) << errors.join('\n').toStdString();
    const QString componentFolder = paths::toWindows(native("C:\\Program Files\\Upgrade Demo"));
    ASSERT_TRUE(QFileInfo(native("C:\\Program Files\\Upgrade Demo\\app.txt")).isFile());

    // What the searches look at: a program with its version, a file of a known size and
    // date, a library deep below, an INI file in the Windows folder, registry values, and
    // links that lead out of the machine root to files that would otherwise match.
    const QString other = native("C:\\Program Files\\Other");
    ASSERT_TRUE(writeAll(other + QStringLiteral("/other.exe"), setup::testing::BuildPeImage({2, 5, 0, 0})));
    ASSERT_TRUE(writeAll(other + QStringLiteral("/readme.txt"), QByteArray(100, 'r')));
    const QDateTime readmeDate(QDate(2020, 6, 15), QTime(12, 0, 0));
    {
        QFile readme(other + QStringLiteral("/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::ReadWrite) && readme.setFileTime(readmeDate, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(writeAll(other + QStringLiteral("/deep/a/b/tool.dll"), setup::testing::BuildPeImage({1, 0, 0, 0})));
    QTemporaryDir outside;
    ASSERT_TRUE(writeAll(outside.filePath(QStringLiteral("tool.dll")), setup::testing::BuildPeImage({1, 0, 0, 0})));
    ASSERT_TRUE(writeAll(outside.filePath(QStringLiteral("other.exe")), setup::testing::BuildPeImage({2, 5, 0, 0})));
    ASSERT_TRUE(QFile::link(outside.path(), other + QStringLiteral("/deep/out")));
    ASSERT_TRUE(QFile::link(outside.path(), native("C:\\linked")));
    ASSERT_TRUE(writeAll(native("C:\\Windows\\other.ini"),
                         "[Setup]\r\nHome=C:\\Program Files\\Other\r\nFiles=x, C:\\Program Files\\Other\\other.exe ,y\r\n"
                         "Mode=fast\r\nOutside=C:\\linked\r\n"));
    registry::Registry reg;
    const QString otherKey = QStringLiteral("Software\\Other");
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Version"),
                             registry::Value::fromString("2.5")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Home"),
                             registry::Value::fromString("C:\\Program Files\\Other\\")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Exe"),
                             registry::Value::fromString("C:\\Program Files\\Other\\other.exe")));
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, otherKey, QStringLiteral("Outside"),
                             registry::Value::fromString(outside.filePath(QStringLiteral("other.exe")))));

    const QVariant null;
    const int readmeAt = dosDateTime(readmeDate);
    QList<Statement> rows = {
        {QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES (?, ?, ?)"),
         {"AppSearch", null, 50}},
        {testing::CreateDrLocator, {}},
        {testing::CreateIniLocator, {}},
        {QStringLiteral("CREATE TABLE `CompLocator` (`Signature_` CHAR(72) NOT NULL, `ComponentId` CHAR(38) NOT NULL, "
                        "`Type` SHORT PRIMARY KEY `Signature_`)"),
         {}},
        {QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {"OTHERNAME", "Other"}},
    };
    auto signature = [&](const char* sig, const char* name, QVariantList criteria) {
        criteria.resize(7);
        rows.append({QStringLiteral("INSERT INTO `Signature` (`Signature`, `FileName`, `MinVersion`, `MaxVersion`, "
                                    "`MinSize`, `MaxSize`, `MinDate`, `MaxDate`, `Languages`) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     QVariantList{sig, name} + criteria});
    };
    auto regLocator = [&](const char* sig, const char* name, QVariant type) {
        rows.append({QStringLiteral("INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {sig, 2, otherKey, name, type}});
    };
    auto iniLocator = [&](const char* sig, const char* key, QVariant field, QVariant type) {
        rows.append({QStringLiteral("INSERT INTO `IniLocator` (`Signature_`, `FileName`, `Section`, `Key`, `Field`, "
                                    "`Type`) VALUES (?, ?, ?, ?, ?, ?)"),
                     {sig, "OTHER~1.INI|other.ini", "setup", key, field, type}});
    };
    auto drLocator = [&](const char* sig, QVariant parent, QVariant path, QVariant depth) {
        rows.append({QStringLiteral("INSERT INTO `DrLocator` (`Signature_`, `Parent`, `Path`, `Depth`) "
                                    "VALUES (?, ?, ?, ?)"),
                     {sig, parent, path, depth}});
    };
    auto compLocator = [&](const char* sig, const char* id, QVariant type) {
        rows.append({QStringLiteral("INSERT INTO `CompLocator` (`Signature_`, `ComponentId`, `Type`) VALUES (?, ?, ?)"),
                     {sig, id, type}});
    };

    // Each case's property starts as "none" and shows up in a registry value, so a
    // search that misses leaves "none".
    const QString exe = QStringLiteral("C:\\Program Files\\Other\\other.exe");
    const QString readme = paths::toWindows(other + QStringLiteral("/readme.txt"));
    const QString tool = paths::toWindows(other + QStringLiteral("/deep/a/b/tool.dll"));
    const QString none = QStringLiteral("none");
    QList<QPair<const char*, QString>> expected;
    auto search = [&](const char* property, const char* sig, const QString& result) {
        rows.append({QStringLiteral("INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES (?, ?)"), {property, sig}});
        rows.append({QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), {property, "none"}});
        rows.append({QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, `Component_`) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {property, 2, "Software\\DemoMaker\\Searches", property,
                      QStringLiteral("[%1]").arg(QLatin1String(property)), "MainComp"}});
        expected.append({property, result});
    };

    // The registry: a raw value, a folder, a file checked by its signature.
    regLocator("RawSig", "Version", 2);
    search("REG_RAW", "RawSig", QStringLiteral("2.5"));
    regLocator("HomeSig", "Home", 0);
    search("REG_FOLDER", "HomeSig", QStringLiteral("C:\\Program Files\\Other\\"));
    regLocator("ExeSig", "Exe", null); // no type: a file
    signature("ExeSig", "OTHER~1.EXE|other.exe", {"2.0", "3.0"});
    search("REG_FILE", "ExeSig", exe);
    regLocator("NewerExeSig", "Exe", 1);
    signature("NewerExeSig", "other.exe", {"2.5.0.1"});
    search("REG_FILE_TOO_OLD", "NewerExeSig", none);
    regLocator("OtherNameSig", "Exe", 1);
    signature("OtherNameSig", "another.exe", {});
    search("REG_FILE_OTHER_NAME", "OtherNameSig", none);
    regLocator("OutsideSig", "Outside", 1);
    signature("OutsideSig", "other.exe", {});
    search("REG_FILE_OUTSIDE", "OutsideSig", none);
    // A folder the registry names, in which the signature's file is looked for: size,
    // date and languages.
    regLocator("SizedSig", "Home", 0);
    signature("SizedSig", "README.TXT", {null, null, 50, 200, readmeAt, readmeAt + 1});
    search("SIZE_DATE", "SizedSig", readme);
    regLocator("SmallSig", "Home", 0);
    signature("SmallSig", "readme.txt", {null, null, null, 99});
    search("TOO_LARGE", "SmallSig", none);
    regLocator("OldSig", "Home", 0);
    signature("OldSig", "readme.txt", {null, null, null, null, null, readmeAt - (1 << 16)});
    search("TOO_NEW", "OldSig", none);
    regLocator("GermanSig", "Home", 0);
    signature("GermanSig", "other.exe", {null, null, null, null, null, null, "1031"});
    search("OTHER_LANGUAGE", "GermanSig", none);
    regLocator("EnglishSig", "Home", 0);
    signature("EnglishSig", "other.exe", {"2.5", null, null, null, null, null, "1031,1033"});
    search("LANGUAGE", "EnglishSig", exe);
    regLocator("UnversionedSig", "Home", 0);
    signature("UnversionedSig", "readme.txt", {"1.0"});
    search("NO_VERSION", "UnversionedSig", none);

    // An INI file of the Windows folder: a folder, a field naming a file, a raw value.
    iniLocator("IniHomeSig", "HOME", null, 0);
    search("INI_FOLDER", "IniHomeSig", QStringLiteral("C:\\Program Files\\Other\\"));
    iniLocator("IniFileSig", "Files", 2, 1);
    signature("IniFileSig", "other.exe", {"2.5"});
    search("INI_FIELD_FILE", "IniFileSig", exe);
    iniLocator("IniRawSig", "Mode", 0, 2);
    search("INI_RAW", "IniRawSig", QStringLiteral("fast"));
    iniLocator("IniNoFieldSig", "Files", 4, 2);
    search("INI_NO_FIELD", "IniNoFieldSig", none);
    iniLocator("IniMissingSig", "Absent", null, 2);
    search("INI_MISSING", "IniMissingSig", none);
    iniLocator("IniLinkSig", "Outside", null, 0);
    signature("IniLinkSig", "other.exe", {});
    search("INI_LINK_OUT", "IniLinkSig", none);

    // The folder tree: a formatted path, below a parent and in depth, a relative path on
    // every drive; a link out of the root is neither a place nor a way.
    drLocator("OtherDirSig", null, "C:\\Program Files\\[OTHERNAME]", 0);
    search("DR_FOLDER", "OtherDirSig", QStringLiteral("C:\\Program Files\\Other\\"));
    drLocator("DeepToolSig", "OtherDirSig", null, 3);
    signature("DeepToolSig", "tool.dll", {"1.0"});
    search("DR_DEPTH", "DeepToolSig", tool);
    drLocator("ShallowToolSig", "OtherDirSig", "deep", 1);
    signature("ShallowToolSig", "tool.dll", {});
    search("DR_TOO_SHALLOW", "ShallowToolSig", none);
    drLocator("BelowSig", "OtherDirSig", "a", 1);
    search("DR_SUBFOLDER", "BelowSig", QStringLiteral("C:\\Program Files\\Other\\deep\\a\\"));
    drLocator("RelativeSig", null, "Program Files\\Other\\deep", 0);
    search("DR_ANY_DRIVE", "RelativeSig", QStringLiteral("C:\\Program Files\\Other\\deep\\"));
    drLocator("LinkedSig", null, "C:\\linked", 0);
    signature("LinkedSig", "other.exe", {});
    search("DR_LINK_OUT", "LinkedSig", none);
    drLocator("LoopSig", "LoopBackSig", null, 0);
    drLocator("LoopBackSig", "LoopSig", null, 0);
    search("DR_LOOP", "LoopSig", none);

    // An installed component's key path.
    const char* installedId = "{a1b2c3d4-0000-4000-8000-000000000061}";
    compLocator("CompFileSig", installedId, null); // no type: the key file
    search("COMP_FILE", "CompFileSig", componentFolder + QStringLiteral("\\app.txt"));
    compLocator("CompDirSig", installedId, 0);
    search("COMP_FOLDER", "CompDirSig", componentFolder + QStringLiteral("\\"));
    compLocator("CompOldSig", installedId, 1);
    signature("CompOldSig", "app.txt", {null, null, 1 << 20});
    search("COMP_TOO_SMALL", "CompOldSig", none);
    compLocator("CompNoneSig", "{00000000-1111-2222-3333-444444444444}", 0);
    search("COMP_NOT_INSTALLED", "CompNoneSig", none);
    // Looked for by component first: the registry row of the same signature is not read.
    compLocator("FirstSig", installedId, 0);
    regLocator("FirstSig", "Home", 0);
    search("COMP_BEFORE_REG", "FirstSig", componentFolder + QStringLiteral("\\"));

    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, rows);
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    for (const auto& [property, result] : expected) {
        const auto value = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Searches"),
                                     QString::fromLatin1(property));
        EXPECT_EQ((value ? value->text : QStringLiteral("<unset>")).toStdString(), result.toStdString()) << property;
    }
}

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
    const QString legacy = native("C:\\Windows\\legacy.ini");
    // "Zoë €" in Windows-1252, and LF line ends the edits keep.
    const QByteArray legacyBefore = "[Apps]\nOwner=Zo\xEB \x80\nList=Other\n[Old]\nObsolete=1\n";
    ASSERT_TRUE(writeAll(legacy, legacyBefore));
    const PropertyList properties = {{QStringLiteral("P5_1"), QStringLiteral("C:\\Program Files\\Tables\\")},
                                     {QStringLiteral("P5_2"), QStringLiteral("Main")},
                                     {QStringLiteral("P5_3"), QStringLiteral("Path")},
                                     {QStringLiteral("P5_4"), QStringLiteral("C:\\Program Files\\Tables\\Zo\u00EB")}};
    // A run killed at its end leaves the files as they were once the next run has run.
    QStringList pairs;
    for (const auto& [name, value] : properties)
        pairs.append(name + QLatin1Char('=') + value);
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), pairs));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(readAll(legacy), legacyBefore);
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));

    ASSERT_EQ(installer.installProduct(package, properties), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\tables.ini")),
              "[Main]\r\nPath=C:\\Program Files\\Tables\\Zo\xEB\r\n");
    EXPECT_EQ(readAll(legacy), "[Apps]\nOwner=Zo\xEB \x80\nList=Other,Tables\n");

    // A repair without the script's values writes what the installation wrote.
    const QByteArray own = readAll(native("C:\\Program Files\\Tables\\tables.ini"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(readAll(native("C:\\Program Files\\Tables\\tables.ini")), own);

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Tables")));
    // The tag goes; the line that was there before the package stays, and what the
    // package removed stays removed.
    EXPECT_EQ(readAll(legacy), "[Apps]\nOwner=Zo\xEB \x80\nList=Other\n");
}

// Two file types of the main component: ".tdoc" with a ProgId, a media type and two
// verbs; ".tlog" with one verb of its own and no media type (the desktop gets one of the
// product's).
QList<Statement> fileTypeRows()
{
    QList<Statement> rows;
    for (const QString& create : CreateFileTypeTables)
        rows.append({create, {}});
    const QString extension = QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, `ProgId_`, `MIME_`, "
                                             "`Feature_`) VALUES (?, ?, ?, ?, ?)");
    const QString verb = QStringLiteral("INSERT INTO `Verb` (`Extension_`, `Verb`, `Sequence`, `Command`, `Argument`) "
                                        "VALUES (?, ?, ?, ?, ?)");
    rows += {
        {QStringLiteral("INSERT INTO `ProgId` (`ProgId`, `Description`) VALUES (?, ?)"),
         {"Tables.Document", "Tables Document"}},
        {extension, {"tdoc", "MainComp", "Tables.Document", "application/x-tables-document", "Main"}},
        {extension, {"tlog", "MainComp", QVariant(), QVariant(), "Main"}},
        {verb, {"tdoc", "print", 2, "&Print", "/p \"%1\""}},
        {verb, {"tdoc", "open", 1, "&Open", "\"%1\""}},
        {verb, {"tlog", "view", QVariant(), "&View", "--log \"%1\""}},
        {QStringLiteral("INSERT INTO `MIME` (`ContentType`, `Extension_`) VALUES (?, ?)"),
         {"application/x-tables-document", "tdoc"}},
    };
    return rows;
}

TEST_F(InstallerTablesTest, FileTypesAreRegisteredExportedToTheDesktopRepairedAndRemoved)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileTypeRows());
    // Installed for one user: the user's classes and desktop folders.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString mimePackage = data + QStringLiteral("/mime/packages/tables-product-tdoc.xml");
    const QString entry = data + QStringLiteral("/applications/tables-product-tdoc-open.desktop");
    const QString logEntry = data + QStringLiteral("/applications/tables-product-tlog-view.desktop");
    registry::Registry reg;
    using registry::Root;
    auto classes = [&](const QString& key, const char* name = "") {
        const auto v = reg.value(Root::CurrentUser, QStringLiteral("Software\\Classes\\") + key, QString::fromLatin1(name));
        return v ? v->text : QStringLiteral("<unset>");
    };
    const QString app = QStringLiteral("C:\\Program Files\\Tables\\app.txt");
    const QMap<QString, QByteArray> before = entriesUnder(root.path());

    // A run killed at its end is rolled back by the next one, the desktop's database too.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), {}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_EQ(classes(QStringLiteral(".tdoc")), QStringLiteral("<unset>"));
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));

    // Without the tool that builds the desktop's type database the types cannot take
    // effect: the run fails, saying so, and leaves nothing.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(work.path()));
    EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
    qputenv("PATH", path);
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("update-mime-database is not installed")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    errors.clear();

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    auto checkInstalled = [&] {
        EXPECT_EQ(classes(QStringLiteral(".tdoc")), QStringLiteral("Tables.Document"));
        EXPECT_EQ(classes(QStringLiteral(".tdoc"), "Content Type"), QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document")), QStringLiteral("Tables Document"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell")), QStringLiteral("open"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\open")), QStringLiteral("&Open"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\open\\command")), "\"" + app + "\" \"%1\"");
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\print\\command")), "\"" + app + "\" /p \"%1\"");
        EXPECT_EQ(classes(QStringLiteral(".tlog\\shell\\view\\command")), "\"" + app + "\" --log \"%1\"");
        EXPECT_EQ(classes(QStringLiteral("MIME\\Database\\Content Type\\application/x-tables-document"), "Extension"),
                  QStringLiteral(".tdoc"));
        EXPECT_EQ(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(testing::desktopTypeOf(work.path(), QStringLiteral("TLOG")), QStringLiteral("application/x-tables-product-tlog"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")),
                  QStringLiteral("tables-product-tdoc-open.desktop"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-product-tlog")),
                  QStringLiteral("tables-product-tlog-view.desktop"));
        for (const QString& desktopEntry : {entry, logEntry})
            EXPECT_EQ(testing::desktopTool(QStringLiteral("desktop-file-validate"), {desktopEntry}), QString());
        // The installed program, started in this machine root, with the file where the
        // verb's argument has it.
        const QByteArray exec = "Exec=env -- TARN_ROOT=" + QFile::encodeName(root.path()) + " \""
                                + QFile::encodeName(paths::toNative(app)) + "\"";
        EXPECT_TRUE(readAll(entry).contains(exec + " %f\n")) << readAll(entry).toStdString();
        EXPECT_TRUE(readAll(logEntry).contains(exec + " --log %f\n")) << readAll(logEntry).toStdString();
        // What the entry does (the verb's menu text) and with what (the type's description).
        EXPECT_TRUE(readAll(entry).contains("\nComment=Open (Tables Document)\n")) << readAll(entry).toStdString();
        EXPECT_TRUE(readAll(logEntry).contains("\nComment=View (TLOG file)\n")) << readAll(logEntry).toStdString();
    };
    checkInstalled();

    // A repair writes them again.
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(reg.deleteValue(Root::CurrentUser, QStringLiteral("Software\\Classes\\.tdoc"), QString()));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    checkInstalled();

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    for (const QByteArray& left : entriesUnder(root.path()))
        EXPECT_EQ(left, "<folder>"); // the folders of the machine's standard places stay
    for (const char* key : {".tdoc", ".tlog", "Tables.Document", "MIME"})
        EXPECT_FALSE(reg.keyExists(Root::CurrentUser, QStringLiteral("Software\\Classes\\") + QLatin1String(key))) << key;
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(logEntry));
    EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));
    EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")), QString());

    // An extension that would name another key is refused before anything is installed.
    QTemporaryDir other;
    const QString refused = buildPackage(QStringLiteral("tables"), other.path());
    ASSERT_FALSE(refused.isEmpty());
    edit(refused, fileTypeRows()
                      + QList<Statement>{{QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, "
                                                         "`Feature_`) VALUES (?, ?, ?)"),
                                          {"tdoc\\shell", "MainComp", "Main"}}});
    const QMap<QString, QByteArray> removed = entriesUnder(root.path());
    errors.clear();
    EXPECT_EQ(installer.installProduct(refused, {}), result::InstallFailure);
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("\"tdoc\\shell\" is no plain extension")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), removed);
    EXPECT_FALSE(reg.keyExists(Root::CurrentUser, QStringLiteral("Software\\Classes\\.tdoc")));
}

// An environment variable set for the guard's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable() { qputenv(name_, before_); }

private:
    const char* name_;
    QByteArray before_;
};

// A stand-in for a desktop tool, first on PATH for the guard's lifetime: the shell
// script `script` under the tool's name.
class StandInTool {
public:
    StandInTool(const QString& folder, const QString& tool, const QByteArray& script)
        : path_("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        QFile out(QDir(folder).filePath(tool));
        const QByteArray text = "#!/bin/sh\n" + script;
        written_ = out.open(QIODevice::WriteOnly) && out.write(text) == text.size()
                   && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool written() const { return written_; }

private:
    ScopedVariable path_;
    bool written_ = false;
};

// A file-type installation killed after it built the desktop's databases and before it
// was kept: the next run's roll-back takes the type out of them again, also where the
// dead run had made the desktop's folders (a data folder of its own here, made by the
// run). The kill falls at the installer's one message between the two: the note that
// the applications folder's cache was not built (its tool, a stand-in, builds it and
// then fails). And a tool the run started dies with the run: a tool left running would
// write its database after the next run's roll-back.
TEST_F(InstallerTablesTest, AFileTypeInstallationKilledAfterTheDesktopsDatabasesWereBuiltLeavesNoType)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileTypeRows());
    const QString data = work.filePath(QStringLiteral("data"));
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    const QString globs = data + QStringLiteral("/mime/globs2");
    const QString cache = data + QStringLiteral("/applications/mimeinfo.cache");
    const QByteArray entry = "tables-product-tdoc-open.desktop";
    const QString cacheTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    ASSERT_FALSE(cacheTool.isEmpty());
    auto runNext = [&] {
        EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
                  result::PackageOpenFailed);
    };

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the desktop's folders made by the run" : "the desktop's folders there before");
        {
            const StandInTool failing(work.filePath(QStringLiteral("failing")), QStringLiteral("update-desktop-database"),
                                      "\"" + QFile::encodeName(cacheTool) + "\" \"$@\"\nexit 1\n");
            ASSERT_TRUE(failing.written());
            ASSERT_TRUE(runKilled(package, QStringLiteral("was not brought up to date"), {}));
        }
        // Killed with the type in both databases.
        EXPECT_TRUE(readAll(globs).contains(":*.tdoc\n")) << readAll(globs).toStdString();
        EXPECT_TRUE(readAll(cache).contains(entry)) << readAll(cache).toStdString();
        runNext();
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/mime/packages/tables-product-tdoc.xml")));
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/applications/") + QString::fromLatin1(entry)));
        EXPECT_FALSE(readAll(globs).contains("tdoc")) << readAll(globs).toStdString();
        EXPECT_FALSE(readAll(globs).contains("tlog")) << readAll(globs).toStdString();
        EXPECT_FALSE(readAll(cache).contains("tables-product")) << readAll(cache).toStdString();
        EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")),
                  QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")), QString());
        if (round == 1) {
            ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/mime/packages"))
                        && QDir().mkpath(data + QStringLiteral("/applications")));
        }
    }

    // The run killed while its type database is being built; the stand-in tool says who
    // it is and waits for what never comes.
    const QString pidFile = work.filePath(QStringLiteral("tool.pid"));
    const QString never = work.filePath(QStringLiteral("never"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(never).constData(), 0600), 0);
    {
        const StandInTool hanging(work.filePath(QStringLiteral("hanging")), QStringLiteral("update-mime-database"),
                                  "echo $$ > \"" + QFile::encodeName(pidFile) + "\"\nkill -9 $PPID\nread line < \""
                                      + QFile::encodeName(never) + "\"\n");
        ASSERT_TRUE(hanging.written());
        ASSERT_TRUE(runKilled(package, QStringLiteral("no message says this"), {}));
    }
    const pid_t tool = readAll(pidFile).trimmed().toInt();
    ASSERT_GT(tool, 0) << readAll(pidFile).toStdString();
    const int watch = int(::syscall(SYS_pidfd_open, tool, 0));
    if (watch >= 0) { // else it has gone already
        pollfd gone{watch, POLLIN, 0};
        const bool ended = ::poll(&gone, 1, 60000) == 1;
        EXPECT_TRUE(ended) << "the tool outlived the run that started it";
        if (!ended)
            ::kill(tool, SIGKILL);
        ::close(watch);
    }
    runNext();
    EXPECT_FALSE(readAll(globs).contains("tdoc")) << readAll(globs).toStdString();
}

const QString UpgradeOne = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F41}");
const QString UpgradeTwo = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F42}");

QString upgradeVersionValue()
{
    registry::Registry reg;
    const auto v = reg.value(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Upgrade Demo"),
                             QStringLiteral("Version"));
    return v ? v->text : QStringLiteral("<none>");
}

// A newer version of the same upgrade code replaces the older product (its files, values
// and kept package go), and a cancelled or killed upgrade puts the older one back; the older
// package is refused over the newer one, with the package's own reason or, where it
// has none, the installer's, and changes nothing.
TEST_F(InstallerTablesTest, ANewerVersionReplacesTheOlderProductAndAnOlderOneIsRefused)
{
    const QString one = buildPackage(QStringLiteral("upgrade1"), work.path());
    const QString two = buildPackage(QStringLiteral("upgrade2"), work.path());
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    const QString folder = native("C:\\Program Files\\Upgrade Demo");
    const QString keptOne = native("C:\\Windows\\Installer\\") + UpgradeOne + QStringLiteral(".msi");
    ASSERT_EQ(installer.installProduct(one, {}), result::Success) << errors.join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/old.txt")));
    ASSERT_TRUE(QFileInfo::exists(keptOne));
    const QMap<QString, QByteArray> withOne = entriesUnder(root.path());

    Installer cancelling;
    cancelling.setExternalUi(
        [](unsigned type, const QString& text) {
            return type == message::ActionStart && text.contains(QLatin1String("RegisterProduct")) ? IdCancel : IdOk;
        },
        0x7FDF);
    EXPECT_EQ(cancelling.installProduct(two, {}), result::UserExit);
    EXPECT_EQ(entriesUnder(root.path()), withOne);
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Installed);
    EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Unknown);
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("1.0.0"));
    // Killed at its end, the upgrade is rolled back by the next run, the older product with it.
    ASSERT_TRUE(runKilled(two, QStringLiteral("RegisterProduct"), {}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), withOne);
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Installed);
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("1.0.0"));

    ASSERT_EQ(installer.installProduct(two, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Unknown);
    EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Installed);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/old.txt")));
    EXPECT_FALSE(QFileInfo::exists(keptOne));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/new.txt")));
    EXPECT_EQ(readAll(folder + QStringLiteral("/app.txt")),
              readAll(testing::fixtureFolder() + QStringLiteral("/files/app_v2.txt")));
    EXPECT_EQ(upgradeVersionValue(), QStringLiteral("2.0.0"));
    const QMap<QString, QByteArray> withTwo = entriesUnder(root.path());

    const struct {
        const char* name;
        bool ownCondition; // the package's launch condition on the newer version it finds
        const char* reason;
    } cases[] = {
        {"own", true, "A newer version of Upgrade Demo is installed."},
        {"bare", false, "A newer version of the product is installed (Upgrade Demo 2.0.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString older = QDir(work.path()).filePath(QString::fromLatin1(c.name) + QStringLiteral(".msi"));
        ASSERT_TRUE(QFile::copy(one, older));
        if (!c.ownCondition)
            edit(older, {{QStringLiteral("DELETE FROM `LaunchCondition`"), {}}});
        errors.clear();
        EXPECT_EQ(installer.installProduct(older, {}), result::InstallFailure);
        EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.reason))) << errors.join('\n').toStdString();
        EXPECT_EQ(entriesUnder(root.path()), withTwo);
        EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Unknown);
        EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Installed);
        EXPECT_EQ(upgradeVersionValue(), QStringLiteral("2.0.0"));
    }
}

const QString ServerProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E70}");

// The library of a SelfReg row registers itself once the installation is in place and
// unregisters before the removal takes it away; a registration that fails fails the
// installation, which leaves nothing; a removal cancelled after the unregistration
// registers the library again.
TEST_F(InstallerTablesTest, SelfRegLibrariesRegisterAtInstallationAndUnregisterAtRemoval)
{
    const QString package = QDir(work.path()).filePath(QStringLiteral("selfreg.msi"));
    // wixl takes sources by relative paths only.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_SELF_REGISTERING_LIBRARY),
                            QDir(work.path()).filePath(QStringLiteral("meters.dll"))));
    QProcess wixl;
    wixl.setWorkingDirectory(work.path());
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-D"), QStringLiteral("Library=meters.dll"), QStringLiteral("-o"),
                                        package, testing::fixtureFolder() + QStringLiteral("/selfreg.wxs")});
    ASSERT_TRUE(wixl.waitForFinished(60000) && wixl.exitCode() == 0) << wixl.readAllStandardError().toStdString();
    edit(package,
         {{QStringLiteral("CREATE TABLE `SelfReg` (`File_` CHAR(72) NOT NULL, `Cost` SHORT PRIMARY KEY `File_`)"), {}},
          {QStringLiteral("INSERT INTO `SelfReg` (`File_`) VALUES (?)"), {"Meters"}}});
    const QString calls = QDir(work.path()).filePath(QStringLiteral("calls.txt"));
    qputenv("TARN_SELF_REG_LOG", QFile::encodeName(calls));
    const QString library = native("C:\\Program Files\\Server Product\\meters.dll");

    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    qputenv("TARN_SELF_REG_FAIL", "1");
    EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
    qunsetenv("TARN_SELF_REG_FAIL");
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("meters.dll of the installer package could not be registered")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_EQ(Installer::queryProductState(ServerProduct), state::Unknown);
    EXPECT_EQ(readAll(calls), "DllRegisterServer\n");
    QFile::remove(calls);

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(calls), "DllRegisterServer\n");
    EXPECT_TRUE(QFileInfo(library).isFile());

    Installer cancelling;
    cancelling.setExternalUi(
        [](unsigned type, const QString& text) {
            return type == message::ActionStart && text.contains(QLatin1String("UnregisterProduct")) ? IdCancel : IdOk;
        },
        0x7FDF);
    EXPECT_EQ(cancelling.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
              result::UserExit);
    EXPECT_EQ(readAll(calls), "DllRegisterServer\nDllUnregisterServer\nDllRegisterServer\n");
    EXPECT_TRUE(QFileInfo(library).isFile());
    EXPECT_EQ(Installer::queryProductState(ServerProduct), state::Installed);

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(readAll(calls), "DllRegisterServer\nDllUnregisterServer\nDllRegisterServer\nDllUnregisterServer\n");
    EXPECT_FALSE(QFileInfo::exists(library));
    qunsetenv("TARN_SELF_REG_LOG");
}

// An administrator installs into a machine root whose drive C: is opened to another
// account; the rows' folders come from properties that a caller or a script may set to
// any place. Every
// row that would act outside the root is refused before anything is done, naming it,
// at installation, repair and removal alike.
TEST_F(InstallerTablesTest, RowsThatWouldActOutsideTheMachineRootAreRefusedNamingTheRow)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing as root into a folder of a second account needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("r"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    ASSERT_TRUE(QDir().mkpath(native("C:\\incoming")));
    for (const char* folder : {"/drive_c", "/drive_c/incoming"})
        ASSERT_EQ(::chown(QFile::encodeName(root.path() + QLatin1String(folder)).constData(), owner.uid(), owner.gid()), 0);
    ASSERT_TRUE(writeAll(native("C:\\incoming\\c.txt"), "c"));
    // The host's files the rows name, through Z:.
    const QString outside = QDir(work.path()).filePath(QStringLiteral("outside"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("victim.log")), "log"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("host.ini")), "[S]\r\nK=host\r\n"));
    ASSERT_TRUE(writeAll(QDir(outside).filePath(QStringLiteral("data.txt")), "data"));
    const QString host = paths::toWindows(outside) + QLatin1Char('\\');

    const QString iniFile = QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, "
                                           "`Key`, `Value`, `Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QString removeIniFile = QStringLiteral("INSERT INTO `RemoveIniFile` (`RemoveIniFile`, `FileName`, "
                                                 "`DirProperty`, `Section`, `Key`, `Action`, `Component_`) VALUES "
                                                 "(?, ?, ?, ?, ?, ?, ?)");
    const QString duplicateFile = QStringLiteral("INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, "
                                                 "`DestName`, `DestFolder`) VALUES (?, ?, ?, ?, ?)");
    struct Case {
        const char* what;
        Statement row;
        QString named; // table and row, in the refusal
        QString reason;
    };
    const QString out = QStringLiteral("outside the machine root");
    const QString notPlain = QStringLiteral("not a plain file name");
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
    const PropertyList properties = {{QStringLiteral("HOST"), host},
                                     {QStringLiteral("HOSTFILE"), host + QStringLiteral("data.txt")},
                                     {QStringLiteral("INSIDE"), QStringLiteral("C:\\incoming\\")}};
    const QMap<QString, QByteArray> hostBefore = entriesUnder(outside);
    const QMap<QString, QByteArray> rootBefore = entriesUnder(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = buildPackage(QStringLiteral("tables"), work.path());
        ASSERT_FALSE(package.isEmpty());
        edit(package, {{CreateMoveFile, {}}, {CreateDuplicateFile, {}}, {CreateIniFile, {}}, {CreateRemoveIniFile, {}},
                       c.row});
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, properties), result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(c.named) && errors[0].contains(c.reason)) << errors[0].toStdString();
        EXPECT_EQ(entriesUnder(outside), hostBefore);
        EXPECT_EQ(entriesUnder(root.path()), rootBefore);
        EXPECT_EQ(Installer::queryProductState(Tables), state::Unknown);
    }

    // A row that acts at repair and removal too (install mode 3) is held to the root
    // with the folder each run gives it; the product stays as it was until a run gives
    // a folder inside.
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{InsertRemoveFile, {"Logs", "MainComp", "*.log", "LOGS", 3}}});
    ASSERT_TRUE(writeAll(native("C:\\logs\\run.log"), "run"));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("LOGS"), QStringLiteral("C:\\logs\\")}}),
              result::Success)
        << errors.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(native("C:\\logs\\run.log")));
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
        EXPECT_EQ(Installer::queryProductState(Tables), state::Installed);
    }
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(entriesUnder(outside), hostBefore);
}

} // namespace
} // namespace tarn::installer
