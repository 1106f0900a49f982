// The rows that act on what a package installs, carried out in the order of the
// package's own sequence (or the standard one where it names no place): an INI file the
// package installs is edited by its row, an installed file moved and copied, at
// installation, repair and removal; and the folders rows name, standard folders
// included, or the package refused before anything is done when a row names none.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::CreateDuplicateFile;
using testing::CreateIniFile;
using testing::CreateMoveFile;
using testing::edit;
using testing::entriesUnder;
using testing::InsertMoveFile;
using testing::InsertRemoveFile;
using testing::native;
using testing::readAll;
using testing::Statement;
using testing::writeAll;

const QString OrderProbe = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E80}");

const QString InsertIniFile = QStringLiteral("INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, "
                                             "`Key`, `Value`, `Action`, `Component_`) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString InsertDuplicateFile = QStringLiteral("INSERT INTO `DuplicateFile` (`FileKey`, `Component_`, `File_`, "
                                                   "`DestName`, `DestFolder`) VALUES (?, ?, ?, ?, ?)");
const QString InsertProperty = QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)");


class OrderedRowsFixture : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if (type == message::Error)
                    errors.append(text);
                if (type == message::ActionStart)
                    actions.append(text.section(u' ', 2, 2).chopped(1)); // "Action 12:00:00: Name. ..."
                return IdOk;
            },
            0x7FDF);
    }

    unsigned run(const QString& package, const PropertyList& properties)
    {
        errors.clear();
        actions.clear();
        return installer.installProduct(package, properties);
    }

    // The actions started, in order, of those the test looks at.
    std::string actionsAmong(const QStringList& names) const
    {
        QStringList out;
        for (const QString& action : actions)
            if (names.contains(action))
                out.append(action);
        return out.join(u' ').toStdString();
    }

    Installer installer;
    QStringList errors, actions;
};

class InstallerSequenceTest : public OrderedRowsFixture {};

TEST_F(InstallerSequenceTest, RowsActOnTheInstalledFilesAtInstallationRepairAndRemoval)
{
    const QString package = buildPackage(QStringLiteral("order"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {
                      {CreateIniFile, {}},
                      {CreateMoveFile, {}},
                      {CreateDuplicateFile, {}},
                      // B=2 added to the app.ini the package installs (A=1).
                      {InsertIniFile, {"AddB", "app.ini", "ConfDir", "Settings", "B", "2", 0, "ConfComp"}},
                      // A folder spelled in another case than the package's folders.
                      {InsertProperty, {"LOGFOLDER", "C:\\PROGRAM FILES\\ORDER PROBE\\LOGS\\"}},
                      {InsertIniFile, {"Level", "log.ini", "LOGFOLDER", "Log", "Level", "3", 0, "ConfComp"}},
                      // The installed notes.txt moved out: the package runs MoveFiles after InstallFiles.
                      {InsertProperty, {"ARCHIVE", "C:\\Archive\\"}},
                      {InsertMoveFile, {"MoveNotes", "MainComp", "notes.txt", QVariant(), "INSTALLDIR", "ARCHIVE", 1}},
                      {QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES (?, ?)"),
                       {"MoveFiles", 4100}},
                      {InsertDuplicateFile, {"ReadmeCopy", "MainComp", "ReadmeTxt", "readme-copy.txt", QVariant()}},
                  });
    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    const QString folder = native("C:\\Program Files\\Order Probe");
    const QString appIni = native("C:\\Program Files\\Order Probe\\conf\\app.ini");
    const QString archived = native("C:\\Archive\\notes.txt");
    const QString copy = native("C:\\Program Files\\Order Probe\\readme-copy.txt");
    const QStringList rowActions = {QStringLiteral("RemoveRegistryValues"), QStringLiteral("RemoveIniValues"),
                                    QStringLiteral("RemoveFiles"),          QStringLiteral("RemoveFolders"),
                                    QStringLiteral("MoveFiles"),            QStringLiteral("InstallFiles"),
                                    QStringLiteral("DuplicateFiles"),       QStringLiteral("WriteRegistryValues"),
                                    QStringLiteral("WriteIniValues"),       QStringLiteral("RegisterProduct"),
                                    QStringLiteral("UnpublishFeatures")};
    const auto checkInstalled = [&](const QByteArray& ini) {
        EXPECT_EQ(readAll(appIni), ini);
        EXPECT_EQ(readAll(native("C:\\Program Files\\Order Probe\\logs\\log.ini")), "[Log]\r\nLevel=3\r\n");
        // The folders on disk are spelled as the package's Directory table spells them.
        EXPECT_EQ(QDir(native("C:\\Program Files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Order Probe")});
        EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("conf"), QStringLiteral("logs")}));
        EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Order Probe\\notes.txt")));
        EXPECT_EQ(readAll(archived), "notes of the order probe\n");
        EXPECT_EQ(readAll(copy), readAll(native("C:\\Program Files\\Order Probe\\readme.txt")));
    };

    ASSERT_EQ(run(package, {}), result::Success) << errors.join('\n').toStdString();
    checkInstalled("[Settings]\nA=1\nB=2\n");
    // The INI lines and files to remove go first (none here), then the package's own
    // place for MoveFiles, after InstallFiles; the INI edit after both.
    EXPECT_EQ(actionsAmong(rowActions), "RemoveIniValues RemoveFiles InstallFiles MoveFiles DuplicateFiles "
                                        "WriteRegistryValues WriteIniValues RegisterProduct");

    // A repair keeps the app.ini the user changed and edits it again; what the rows moved
    // and copied is there again.
    ASSERT_TRUE(writeAll(appIni, "[Settings]\nA=changed\n"));
    ASSERT_TRUE(QFile::remove(archived));
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_EQ(run(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success)
        << errors.join('\n').toStdString();
    checkInstalled("[Settings]\nA=changed\nB=2\n");
    // One that puts back every file gives the package's, edited.
    ASSERT_EQ(run(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                            {QStringLiteral("REINSTALLMODE"), QStringLiteral("amus")}}),
              result::Success)
        << errors.join('\n').toStdString();
    checkInstalled("[Settings]\nA=1\nB=2\n");

    // The removal takes the lines away before the files, and the folders last; what was
    // moved out of the product stays, as Windows leaves it.
    ASSERT_EQ(run(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join('\n').toStdString();
    EXPECT_EQ(actionsAmong(rowActions),
              "RemoveRegistryValues RemoveIniValues RemoveFiles RemoveFolders UnpublishFeatures");
    EXPECT_EQ(Installer::queryProductState(OrderProbe), state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(folder));
    QMap<QString, QByteArray> after = entriesUnder(root.path());
    EXPECT_EQ(after.take(QStringLiteral("drive_c/Archive/notes.txt")), "notes of the order probe\n");
    after.remove(QStringLiteral("drive_c/Archive"));
    // The removal leaves the folders every run makes (the kept packages' folder).
    for (auto it = after.begin(); it != after.end();)
        it = before.contains(it.key()) || it.value() == "<folder>" ? after.erase(it) : std::next(it);
    EXPECT_TRUE(after.isEmpty()) << after.keys().join(u' ').toStdString();
}

// A run killed between the placing of the package's app.ini and its row's edit: the
// next run puts back what the dead run found, the edited file of the installed product.
TEST_F(InstallerSequenceTest, ARepairKilledBeforeTheIniEditLeavesTheEditedFileAfterTheNextRun)
{
    const QString package = buildPackage(QStringLiteral("order"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{CreateIniFile, {}},
                   {InsertIniFile, {"AddB", "app.ini", "ConfDir", "Settings", "B", "2", 0, "ConfComp"}}});
    const QString appIni = native("C:\\Program Files\\Order Probe\\conf\\app.ini");
    ASSERT_EQ(run(package, {}), result::Success) << errors.join('\n').toStdString();
    ASSERT_EQ(readAll(appIni), "[Settings]\nA=1\nB=2\n");

    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(QStringLiteral(TARN_INSTALLER_RUNNER),
                 {package, QStringLiteral("WriteIniValues"), QStringLiteral("1"), QStringLiteral("REINSTALL=ALL")});
    ASSERT_TRUE(runner.waitForFinished(120000) && runner.exitStatus() == QProcess::CrashExit);
    EXPECT_EQ(readAll(appIni), "[Settings]\nA=1\n"); // the package's file, not yet edited

    EXPECT_EQ(Installer::queryProductState(OrderProbe), state::Installed);
    EXPECT_EQ(readAll(appIni), "[Settings]\nA=1\nB=2\n");
}

class InstallerFolderPropertyTest : public OrderedRowsFixture {};

// Rows that name standard folders the Directory table does not hold: an INI file in
// the Windows folder, a copy in the common application data, files removed from the
// temporary folder.
TEST_F(InstallerFolderPropertyTest, RowsNamingStandardFoldersActThereAndTheRemovalUndoesThem)
{
    const QString package = buildPackage(QStringLiteral("order"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {
                      {CreateIniFile, {}},
                      {CreateDuplicateFile, {}},
                      {InsertIniFile, {"Probe", "probe.ini", "WindowsFolder", "Probe", "Installed", "1", 0, "MainComp"}},
                      {InsertDuplicateFile, {"Shared", "MainComp", "ReadmeTxt", "order-readme.txt", "CommonAppDataFolder"}},
                      {InsertRemoveFile, {"Stale", "MainComp", "probe-*.tmp", "TempFolder", 1}},
                  });
    const QString temp = paths::toNative(paths::specialFolderWindows(paths::SpecialFolder::Temp));
    ASSERT_TRUE(writeAll(QDir(temp).filePath(QStringLiteral("probe-1.tmp")), "stale"));
    ASSERT_TRUE(writeAll(QDir(temp).filePath(QStringLiteral("keep.tmp")), "keep"));
    const QString ini = native("C:\\Windows\\probe.ini");
    const QString shared = native("C:\\ProgramData\\order-readme.txt");

    ASSERT_EQ(run(package, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(readAll(ini), "[Probe]\r\nInstalled=1\r\n");
    EXPECT_EQ(readAll(shared), readAll(native("C:\\Program Files\\Order Probe\\readme.txt")));
    EXPECT_FALSE(QFileInfo::exists(QDir(temp).filePath(QStringLiteral("probe-1.tmp"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(temp).filePath(QStringLiteral("keep.tmp"))));

    ASSERT_EQ(run(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(QDir(temp).filePath(QStringLiteral("keep.tmp"))));
}

// A row whose folder column names neither a folder of the package nor a property ends
// the run before anything is done, naming the row; a property that a search sets only
// when it finds something names no folder while it is unset, and its row does nothing.
TEST_F(InstallerFolderPropertyTest, ARowNamingNoFolderIsRefusedNamingTheRow)
{
    struct Case {
        const char* what;
        Statement row;
        QString named; // table and row, in the refusal
    };
    const QList<Case> cases = {
        {"an INI file", {InsertIniFile, {"Lost", "lost.ini", "NoSuchFolder", "S", "K", "V", 0, "MainComp"}}, "IniFile row Lost"},
        {"a move's destination",
         {InsertMoveFile, {"Away", "MainComp", "notes.txt", QVariant(), "INSTALLDIR", "NoSuchFolder", 0}},
         "MoveFile row Away"},
        {"a copy's folder", {InsertDuplicateFile, {"Twin", "MainComp", "ReadmeTxt", "twin.txt", "NoSuchFolder"}},
         "DuplicateFile row Twin"},
        {"files removed", {InsertRemoveFile, {"Gone", "MainComp", "*.log", "NoSuchFolder", 1}}, "RemoveFile row Gone"},
    };
    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = buildPackage(QStringLiteral("order"), work.path());
        ASSERT_FALSE(package.isEmpty());
        edit(package, {{CreateIniFile, {}}, {CreateMoveFile, {}}, {CreateDuplicateFile, {}}, c.row});
        EXPECT_EQ(run(package, {}), result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(c.named) && errors[0].contains(QLatin1String("NoSuchFolder")))
            << errors[0].toStdString();
        EXPECT_EQ(entriesUnder(root.path()), before);
        EXPECT_EQ(Installer::queryProductState(OrderProbe), state::Unknown);
    }

    const QString package = buildPackage(QStringLiteral("order"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{QStringLiteral("INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES (?, ?)"),
                    {"OLDLOGS", "OldLogsSignature"}},
                   {InsertRemoveFile, {"OldLogs", "MainComp", "*.log", "OLDLOGS", 1}}});
    EXPECT_EQ(run(package, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(Installer::queryProductState(OrderProbe), state::Installed);
}

} // namespace
} // namespace tarn::installer

namespace tarn::installer {
namespace {

const QString DemoProduct = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

class InstallerActionConditionTest : public OrderedRowsFixture {};

// A standard action of the package's sequence runs only when its condition holds, read
// with the run's properties when the action comes up; a condition that cannot be read
// fails the run before the action, naming it.
TEST_F(InstallerActionConditionTest, AStandardActionRunsOnlyWhenItsConditionHolds)
{
    struct Case {
        const char* action;
        const char* condition;
        PropertyList properties;
        bool files, values; // what the run leaves installed
    };
    const PropertyList skip = {{QStringLiteral("SKIP"), QStringLiteral("1")}};
    const Case cases[] = {
        {"WriteRegistryValues", "NOT SKIP", skip, true, false},
        {"WriteRegistryValues", "NOT SKIP", {}, true, true},
        {"InstallFiles", "SKIP <> 1", skip, false, true},
        {"InstallFiles", "SKIP <> 1", {}, true, true},
    };
    const QString app = native("C:\\Program Files\\Demo\\app.txt");
    int built = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.condition + (c.properties.isEmpty() ? "" : " SKIP=1"));
        const QString folder = work.filePath(QString::number(++built));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString package = buildPackage(QStringLiteral("demo"), folder);
        ASSERT_FALSE(package.isEmpty());
        edit(package, {{QStringLiteral("UPDATE `InstallExecuteSequence` SET `Condition` = ? WHERE `Action` = ?"),
                        {c.condition, c.action}}});
        ASSERT_EQ(run(package, c.properties), result::Success) << errors.join(u'\n').toStdString();
        EXPECT_EQ(actions.contains(QString::fromLatin1(c.action)), c.files && c.values);
        EXPECT_EQ(QFileInfo::exists(app), c.files);
        registry::Registry reg;
        EXPECT_EQ(reg.keyExists(registry::Root::LocalMachine, QStringLiteral("Software\\DemoMaker\\Demo")), c.values);
        ASSERT_EQ(run(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
        EXPECT_FALSE(QFileInfo::exists(app));
    }

    const QString package = buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, {{QStringLiteral("UPDATE `InstallExecuteSequence` SET `Condition` = ? WHERE `Action` = ?"),
                    {"SKIP = (1", "InstallFiles"}}});
    EXPECT_EQ(run(package, {}), result::InstallFailure);
    EXPECT_EQ(errors.join(u'\n').toStdString(),
              "The condition of the InstallExecuteSequence row InstallFiles cannot be read: SKIP = (1");
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_EQ(Installer::queryProductState(DemoProduct), state::Unknown);
}

class InstallerFolderRemovalTest : public OrderedRowsFixture {};

// RemoveFolders removes only empty folders, so it follows the removal of files even
// where a package numbers it before: the removal leaves none of the product's folders.
TEST_F(InstallerFolderRemovalTest, FoldersEmptiedByTheRemovalOfFilesGoWhereverRemoveFoldersIsNumbered)
{
    struct Case {
        const char* order;
        QList<Statement> edits;
    };
    const QString insertAction = QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES (?, ?)");
    const Case cases[] = {
        {"standard", {}},
        {"RemoveFolders numbered before RemoveFiles", {{insertAction, {"RemoveFolders", 3400}}}},
        {"RemoveFiles numbered after RemoveFolders",
         {{QStringLiteral("UPDATE `InstallExecuteSequence` SET `Sequence` = 3650 WHERE `Action` = 'RemoveFiles'"), {}}}},
    };
    int built = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString folder = work.filePath(QString::number(++built));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString package = buildPackage(QStringLiteral("demo"), folder);
        ASSERT_FALSE(package.isEmpty());
        edit(package, c.edits);
        ASSERT_EQ(run(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
        ASSERT_TRUE(QFileInfo::exists(native("C:\\Program Files\\Demo\\docs\\readme.txt")));
        ASSERT_EQ(run(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
        EXPECT_EQ(actionsAmong({QStringLiteral("RemoveFiles"), QStringLiteral("RemoveFolders")}),
                  "RemoveFiles RemoveFolders");
        EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Demo"))) << "emptied, so removed";
    }
}

} // namespace
} // namespace tarn::installer
