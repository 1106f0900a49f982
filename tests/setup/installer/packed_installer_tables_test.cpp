// The installer-backed script commands end to end: a packed script under "vaqstub /s"
// queues its A<id>/P<id>_n properties, "Apply Changes" installs a package whose rows are
// conditioned on them, and the removal undoes their work; a command whose rows this
// installer does not carry out fails with the reason and installs nothing.
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tests/platform/installer/desktop_tools.h"
#include "tests/platform/installer/package_fixture.h"
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;
using tarn::installer::Database;
using tarn::installer::Record;

namespace {

// Every script here starts with this header, which gives only a product code and a title, with no
// revision code.
QString header()
{
    return QStringLiteral("product-code: {5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E33}\ntitle: Tables Product\n");
}

// Runs each statement with its values on the package.
void edit(const QString& package, const QList<QPair<QString, QVariantList>>& statements)
{
    QString error;
    // Direct mode writes the statements straight into the package, and any open failure leaves its
    // reason in error for the assertion message.
    std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct, &error);
    ASSERT_TRUE(db) << error.toStdString();
    for (const auto& [sql, values] : statements) {
        // The record gets one field per value, and an empty list gives a record with no fields,
        // which is what the CREATE TABLE statements pass.
        Record record(int(values.size()));
        // Record fields count from 1, so value i binds to field i + 1.
        for (int i = 0; i < values.size(); ++i) {
            // Only values stored as int become integer fields, such as the Attributes 0, Options 0
            // or Sequence 1 columns; null variants become null fields; everything else, including
            // the C string literals in the lists, is bound as text.
            if (values[i].typeId() == QMetaType::Int)
                record.setInteger(i + 1, values[i].toInt());
            else if (values[i].isNull())
                record.setNull(i + 1);
            else
                record.setText(i + 1, values[i].toString());
        }
        ASSERT_TRUE(db->execute(sql, record)) << sql.toStdString() << ": " << db->lastError().toStdString();
    }
    // The statements only reach the file on commit, so the package must not be handed to a run
    // before this point.
    ASSERT_TRUE(db->commit());
}

// Its five placeholders take the component key, its GUID, its directory, its attribute bits and
// the condition that switches it on.
const QString AddComponent = QStringLiteral("INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, "
                                            "`Attributes`, `Condition`) VALUES (?, ?, ?, ?, ?)");
const QString AddToFeature = QStringLiteral("INSERT INTO `FeatureComponents` (`Feature_`, `Component_`) VALUES (?, ?)");

// The tables fixture with a component per command, each switched on by its command's
// A<id> and doing its work with the command's P<id>_n values.
QString commandPackage(const QTemporaryDir& work)
{
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("tables"), work.path());
    if (package.isEmpty())
        return {};
    // The rows run in list order, so each CREATE TABLE precedes the INSERT into that table. The
    // first row puts DataComp under A1A, the property queued by the Create Folder command with
    // media id 1A.
    QList<QPair<QString, QVariantList>> rows = {
        {QStringLiteral("UPDATE `Component` SET `Condition` = ? WHERE `Component` = ?"), {"A1A=\"TRUE\"", "DataComp"}},
        {QStringLiteral("CREATE TABLE `MoveFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, "
                        "`SourceName` CHAR(255), `DestName` CHAR(255), `SourceFolder` CHAR(72), `DestFolder` CHAR(72) "
                        "NOT NULL, `Options` SHORT NOT NULL PRIMARY KEY `FileKey`)"),
         {}},
        {QStringLiteral("CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL, "
                        "`DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL, `Key` CHAR(128) NOT NULL, `Value` "
                        "CHAR(255) NOT NULL, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY "
                        "`IniFile`)"),
         {}},
        {QStringLiteral("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL, "
                        "`Value` CHAR(255), `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)"),
         {}},
        {QStringLiteral("INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceFolder`, `DestFolder`, `Options`) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {"Copy", "CopyComp", "P2B_1", "P2B_2", 0}},
        {QStringLiteral("INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) "
                        "VALUES (?, ?, ?, ?, ?)"),
         {"Delete", "DeleteComp", "*.log", "P4D_1", 1}},
        {QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, "
                        "`Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
         {"Ini", "tables.ini", "P5E_1", "[P5E_2]", "[P5E_3]", "[P5E_4]", 0, "IniComp"}},
        {QStringLiteral("INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES (?, ?, ?, ?)"),
         {"Mode", "=-TARN_MODE", "[P8F_1]", "EnvComp"}},
        // Appended to the user's Path, which the account does not have yet.
        {QStringLiteral("INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES (?, ?, ?, ?)"),
         {"Path", "=-Path", "[~];[INSTALLDIR]bin", "EnvComp"}},
    };
    // Pairs each added component with the A<id> property of the command that switches it on. For
    // example, CopyComp installs only when A2B is "TRUE".
    const QList<QPair<const char*, const char*>> components = {
        {"CopyComp", "A2B"}, {"DeleteComp", "A4D"}, {"IniComp", "A5E"}, {"EnvComp", "A8F"}};
    // The counter makes the component GUIDs distinct: the four components end in B1, B2, B3 and
    // B4.
    int n = 0;
    for (const auto& [component, active] : components) {
        // Each component is placed in INSTALLDIR with attributes 0. It is also added to the Main
        // feature, so the install of Main reaches it and only its condition decides.
        rows.append({AddComponent, {component, QStringLiteral("{A1B2C3D4-0000-4000-8000-0000000000B%1}").arg(++n),
                                    "INSTALLDIR", 0, QStringLiteral("%1=\"TRUE\"").arg(active)}});
        rows.append({AddToFeature, {"Main", component}});
    }
    edit(package, rows);
    return package;
}

// Creates the parent folders first. It returns true only when the file opened and every byte was
// written.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(PackedInstallerTables, TheInstallerBackedCommandsDoTheirWorkAndTheRemovalUndoesIt)
{
    QTemporaryDir work;
    const QString package = commandPackage(work);
    ASSERT_FALSE(package.isEmpty());
    // Pointing databaseFile at the edited package makes the packed run install this package rather
    // than a built one.
    Built built;
    built.databaseFile = package;
    SetupFolder f;
    // Seeds the source file for the copy command.
    ASSERT_TRUE(writeAll(tarn::paths::toNative("C:\\incoming\\a.cfg"), "a"));
    // Seeds the log file that the Delete Files command must remove.
    ASSERT_TRUE(writeAll(tarn::paths::toNative("C:\\logs\\old.log"), "old"));

    // Each "> command" block queues its A<id> and P<id>_n properties under its media id. Apply
    // Changes then installs the package, and the last two flags ("TRUE", "FALSE" here and "FALSE",
    // "TRUE" in the removal) choose install or removal. Each Keep stores a variable under a K_
    // name for the checks.
    const QString script = header() + "> Create Folder\n@media-id 1A\n| C:\\Program Files\\Tables\\data\n"
                           + "> Copy/Move Local Files\n@media-id 2B\n| C:\\incoming\\*.cfg\n| \n| C:\\copies\\\n"
                           + "> Delete Files\n@media-id 4D\n| C:\\logs\\\n| *.log\n| TRUE\n| FALSE\n"
                           + "> Edit INI File\n@media-id 5E\n| C:\\Program Files\\Tables\\\n| \n| \n| Main\n| Mode\n| quick\n"
                           + "> Set Environment\n@media-id 8F\n| TARN_MODE\n| fast\n"
                           + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT")
                           + Command("Get Environment", {"TARN_MODE", "MODE"}) + Keep("MODE")
                           + Command("Get Environment", {"PATH", "SEARCH"}) + Keep("SEARCH");
    // The run is silent ("/s"), so no command may stop to ask, and kept holds each K_<name> value
    // the script wrote.
    const PackedOutcome installed = RunPackedWith(f, script, {"/s"}, built);
    EXPECT_EQ(installed.kept.value("K_RESULT"), "COMPLETE") << installed.output.toStdString();
    EXPECT_EQ(installed.kept.value("K_MODE"), "fast") << "the programs the setup starts next see the variable";
    // An appended folder comes after the folders they found before.
    const QString bin = tarn::paths::toNative("C:\\Program Files\\Tables\\bin");
    // The user had no Path before, so anything in front of the appended folder came from the
    // environment the setup found. The test requires that text to be non-empty, because the search
    // is longer than ":" plus bin.
    const QString search = installed.kept.value("K_SEARCH");
    // The check expects ':' before the appended folder.
    EXPECT_TRUE(search.endsWith(':' + bin) && search.size() > bin.size() + 1) << search.toStdString();
    EXPECT_TRUE(QFileInfo(tarn::paths::toNative("C:\\Program Files\\Tables\\data")).isDir());
    EXPECT_EQ(ReadAll(tarn::paths::toNative("C:\\copies\\a.cfg")), "a");
    // The RemoveFile row has InstallMode 1, so the *.log match is deleted during the install, not
    // the removal.
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative("C:\\logs\\old.log")));
    // The section, key and value arrive through the formatted [P5E_n] properties, and the file is
    // written with CRLF line ends.
    EXPECT_EQ(ReadAll(tarn::paths::toNative("C:\\Program Files\\Tables\\tables.ini")), "[Main]\r\nMode=quick\r\n");
    tarn::registry::Registry reg;
    // The names carry no '*', so the variable goes to the current user's Environment key, not the
    // machine's.
    const auto mode = reg.value(tarn::registry::Root::CurrentUser, "Environment", "TARN_MODE");
    EXPECT_TRUE(mode && mode->text == "fast");

    // The removal runs without the commands: the values the product was installed with
    // still name what it undoes.
    f.build(ScriptHeader() + header() + Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}), built);
    // The second build keeps the same Built, so the removal acts on the package the product was
    // installed from.
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    // The whole folder must go, including the data folder and tables.ini. On failure the message
    // lists what is left and prints the ini.
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative("C:\\Program Files\\Tables")))
        << QDir(tarn::paths::toNative("C:\\Program Files\\Tables")).entryList().join(' ').toStdString()
        << ReadAll(tarn::paths::toNative("C:\\Program Files\\Tables\\tables.ini")).toStdString();
    // The '-' in "=-TARN_MODE" removes the variable on removal.
    EXPECT_FALSE(reg.value(tarn::registry::Root::CurrentUser, "Environment", "TARN_MODE"));
    // The Path value did not exist before the install, so the removal takes it away completely
    // rather than leaving an empty value.
    EXPECT_FALSE(reg.value(tarn::registry::Root::CurrentUser, "Environment", "Path"));
    EXPECT_EQ(ReadAll(tarn::paths::toNative("C:\\copies\\a.cfg")), "a") << "a copy made from elsewhere stays";
}

TEST(PackedInstallerTables, InstallAssemblyFailsNamingTheAssemblyAndInstallsNothing)
{
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // AsmComp is switched on by A9A, the property of the Install Assembly command with media id
    // 9A. Its MsiAssemblyName row gives the name that the failure message must carry.
    edit(package, {
                      {QStringLiteral("CREATE TABLE `MsiAssembly` (`Component_` CHAR(72) NOT NULL, `Feature_` CHAR(38) "
                                      "NOT NULL, `File_Manifest` CHAR(72), `File_Application` CHAR(72), `Attributes` "
                                      "SHORT PRIMARY KEY `Component_`)"),
                       {}},
                      {QStringLiteral("CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` CHAR(255) "
                                      "NOT NULL, `Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, `Name`)"),
                       {}},
                      {AddComponent, {"AsmComp", "{A1B2C3D4-0000-4000-8000-0000000000C1}", "INSTALLDIR", 0, "A9A=\"TRUE\""}},
                      {AddToFeature, {"Main", "AsmComp"}},
                      {QStringLiteral("INSERT INTO `MsiAssembly` (`Component_`, `Feature_`) VALUES (?, ?)"), {"AsmComp", "Main"}},
                      {QStringLiteral("INSERT INTO `MsiAssemblyName` (`Component_`, `Name`, `Value`) VALUES (?, ?, ?)"),
                       {"AsmComp", "name", "Tarn.Meters"}},
                  });
    Built built;
    built.databaseFile = package;
    SetupFolder f;
    const PackedOutcome run = RunPackedWith(
        f,
        header() + "> Install Assembly\n@media-id 9A\n| \n| \n| C:\\Program Files\\Tables\\Tarn.Meters.dll\n"
            + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT"),
        {"/s"}, built);
    // The run still finishes and reports ERROR through RESULT, not through a crash or a prompt.
    EXPECT_EQ(run.kept.value("K_RESULT"), "ERROR") << run.output.toStdString();
    // The reason names the assembly by the Value of its name row, not by the dll path given in the
    // script.
    EXPECT_TRUE(run.output.contains("assembly Tarn.Meters")) << run.output.toStdString();
    // The fixture's own app.txt is absent as well, so the failure stopped the whole install, not
    // only the assembly component.
    EXPECT_FALSE(QFileInfo::exists(tarn::paths::toNative("C:\\Program Files\\Tables\\app.txt")));
}

// "Create File Type" switches on the package's file type (its Extension, ProgId and Verb
// rows on the command's component): the classes in the registry, the type and the
// entry that opens it on the desktop; the removal takes them away.
TEST(PackedInstallerTables, CreateFileTypeRegistersTheTypeWithTheDesktopAndTheRemovalUndoesIt)
{
    QTemporaryDir work;
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // MainComp, which carries the new Extension row, installs only under A12C, so the file type
    // exists only when the Create File Type command runs.
    edit(package,
         {
             {QStringLiteral("UPDATE `Component` SET `Condition` = ? WHERE `Component` = ?"), {"A12C=\"TRUE\"", "MainComp"}},
             {QStringLiteral("CREATE TABLE `ProgId` (`ProgId` CHAR(255) NOT NULL, `ProgId_Parent` CHAR(255), `Class_` "
                             "CHAR(38), `Description` CHAR(255), `Icon_` CHAR(72), `IconIndex` SHORT PRIMARY KEY `ProgId`)"),
              {}},
             {QStringLiteral("CREATE TABLE `Extension` (`Extension` CHAR(255) NOT NULL, `Component_` CHAR(72) NOT NULL, "
                             "`ProgId_` CHAR(255), `MIME_` CHAR(64), `Feature_` CHAR(38) NOT NULL PRIMARY KEY "
                             "`Extension`, `Component_`)"),
              {}},
             {QStringLiteral("CREATE TABLE `Verb` (`Extension_` CHAR(255) NOT NULL, `Verb` CHAR(32) NOT NULL, `Sequence` "
                             "SHORT, `Command` CHAR(255), `Argument` CHAR(255) PRIMARY KEY `Extension_`, `Verb`)"),
              {}},
             {QStringLiteral("INSERT INTO `ProgId` (`ProgId`, `Description`) VALUES (?, ?)"), {"Tarn.Settings", "Tarn settings"}},
             {QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, `ProgId_`, `Feature_`) VALUES (?, ?, ?, ?)"),
              {"q750", "MainComp", "Tarn.Settings", "Main"}},
             {QStringLiteral("INSERT INTO `Verb` (`Extension_`, `Verb`, `Sequence`, `Command`, `Argument`) VALUES (?, ?, ?, "
                             "?, ?)"),
              {"q750", "open", 1, "&Open", "\"%1\""}},
         });
    Built built;
    built.databaseFile = package;
    SetupFolder f;
    // The expected desktop names combine the product title "Tables Product" with the extension
    // q750, and the entry name adds the verb "open".
    const QString classes = QStringLiteral("Software\\Classes\\");
    const QString type = QStringLiteral("application/x-tables-product-q750");
    const QString entry = QStringLiteral("tables-product-q750-open.desktop");
    const PackedOutcome installed = RunPackedWith(
        f,
        header() + "> Create File Type\n@media-id 12C\n| .q750\n| C:\\Program Files\\Tables\\app.txt\n| Tarn settings\n"
            + "| 0\n| open\n" + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT"),
        {"/s"}, built);
    EXPECT_EQ(installed.kept.value("K_RESULT"), "COMPLETE") << installed.output.toStdString();
    // Installed for all users (the setup's default): the machine's classes.
    tarn::registry::Registry reg;
    using tarn::registry::Root;
    // The default value of the extension's class key names the ProgId that the Extension row
    // points at.
    const auto progId = reg.value(Root::LocalMachine, classes + ".q750", QString());
    EXPECT_TRUE(progId && progId->text == "Tarn.Settings");
    const auto command = reg.value(Root::LocalMachine, classes + "Tarn.Settings\\shell\\open\\command", QString());
    // The command joins the quoted path of the installed app.txt with the Verb row's Argument,
    // "%1" in quotes; the "&Open" text stays out of it.
    EXPECT_TRUE(command && command->text == "\"C:\\Program Files\\Tables\\app.txt\" \"%1\"");
    using tarn::installer::testing::desktopDefaultFor;
    using tarn::installer::testing::desktopTypeOf;
    // The desktop type lookup uses the work folder.
    EXPECT_EQ(desktopTypeOf(work.path(), QStringLiteral("q750")), type);
    EXPECT_EQ(desktopDefaultFor(type), entry);

    // The removal script carries no Create File Type command, so the installed product's own
    // values decide what is taken away.
    f.build(ScriptHeader() + header() + Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"}), built);
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    // Both class keys must be deleted outright, not just emptied.
    EXPECT_FALSE(reg.keyExists(Root::LocalMachine, classes + ".q750"));
    EXPECT_FALSE(reg.keyExists(Root::LocalMachine, classes + "Tarn.Settings"));
    // After removal the extension no longer maps to the type, and no desktop entry remains its
    // default.
    EXPECT_NE(desktopTypeOf(work.path(), QStringLiteral("q750")), type);
    EXPECT_EQ(desktopDefaultFor(type), QString());
}
