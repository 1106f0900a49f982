// The package's sequence carried out row by row in number order: each row sees the
// properties the rows before it set (a search's folder reused by a later set-folder
// action, an upgrade's property), RemoveExistingProducts follows the property of the
// upgrade it is conditioned on, the features' and components' states reach the
// conditions, a condition the installer cannot read refuses the run before anything
// changes wherever it sits, and an action whose work is done within another is not
// left out silently.
#include "platform/installer/installer.h"
#include "platform/installer/product_store.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::edit;
using testing::entriesUnder;
using testing::native;
using testing::readAll;
using testing::Statement;

const QString UpgradeOne = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F41}");
const QString UpgradeTwo = QStringLiteral("{6B2F0D5C-3C7F-4D6A-AD9F-1E5C4C3B8F42}");

const QString InsertAction =
    QStringLiteral("INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES (?, ?, ?)");
const QString InsertCustomAction =
    QStringLiteral("INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES (?, ?, ?, ?)");
const QString SetCondition = QStringLiteral("UPDATE `InstallExecuteSequence` SET `Condition` = ? WHERE `Action` = ?");
const QString InsertProperty = QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)");
const QString InsertRegistry = QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, "
                                              "`Component_`) VALUES (?, ?, ?, ?, ?, ?)");

constexpr int SetProperty = 51, SetFolder = 35;

class InstallerSequenceRowsTest : public testing::TablesPackageRun {
protected:
    // A package built into a folder of its own, so that each case edits its own.
    QString freshPackage(const char* name)
    {
        const QString folder = work.filePath(QString::number(++built_));
        return QDir().mkpath(folder) ? buildPackage(QString::fromLatin1(name), folder) : QString();
    }

    static std::optional<registry::Value> value(const QString& key, const QString& name)
    {
        registry::Registry reg;
        return reg.value(registry::Root::LocalMachine, key, name);
    }

private:
    int built_ = 0;
};

// "Reuse the earlier folder": AppSearch at 50 finds the folder of an earlier install,
// and an action at 1010, conditioned on what it found, makes it the product's folder.
// An action placed before the search does not see what the search finds.
TEST_F(InstallerSequenceRowsTest, AnActionSeesTheFolderASearchBeforeItFound)
{
    const QString earlier = QStringLiteral("C:\\Earlier\\Demo\\");
    const QString standard = QStringLiteral("C:\\Program Files\\Demo\\");
    struct Case {
        const char* what;
        int type, sequence;
        bool earlierThere;
        QString folder; // where the product goes
    } cases[] = {
        {"set-property after the search", SetProperty, 1010, true, earlier},
        {"set-folder after the search", SetFolder, 1010, true, earlier},
        {"nothing found", SetProperty, 1010, false, standard},
        {"set-property before the search", SetProperty, 20, true, standard},
    };
    registry::Registry reg;
    ASSERT_TRUE(reg.setValue(registry::Root::LocalMachine, QStringLiteral("Software\\Earlier"), QStringLiteral("Home"),
                             registry::Value::fromString(earlier)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString package = freshPackage("demo");
        ASSERT_FALSE(package.isEmpty());
        if (c.earlierThere) {
            ASSERT_TRUE(QDir().mkpath(native("C:\\Earlier\\Demo")));
        }
        edit(package, {
                          {InsertAction, {"AppSearch", QVariant(), 50}},
                          {QStringLiteral("INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES (?, ?)"),
                           {"FOUNDDIR", "EarlierSig"}},
                          {QStringLiteral("INSERT INTO `RegLocator` (`Signature_`, `Root`, `Key`, `Name`, `Type`) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {"EarlierSig", 2, "Software\\Earlier", "Home", 0}},
                          {InsertCustomAction, {"ReuseFolder", c.type, "INSTALLDIR", "[FOUNDDIR]"}},
                          {InsertAction, {"ReuseFolder", "FOUNDDIR", c.sequence}},
                      });
        errors.clear();
        ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(paths::toNative(c.folder + QStringLiteral("app.txt"))));
        EXPECT_EQ(value(testing::DemoKey, QStringLiteral("Path")), registry::Value::fromString(c.folder));
        ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                  result::Success);
        EXPECT_FALSE(QFileInfo::exists(paths::toNative(c.folder + QStringLiteral("app.txt"))));
        QDir(native("C:\\Earlier")).removeRecursively();
    }
}

// A major upgrade whose rows follow the property FindRelatedProducts sets: a
// set-property action conditioned on it, and RemoveExistingProducts conditioned on it,
// which removes the older version, leaving only the newer one registered.
TEST_F(InstallerSequenceRowsTest, RowsConditionedOnTheUpgradePropertyFollowIt)
{
    const QString one = freshPackage("upgrade1");
    const QString two = freshPackage("upgrade2");
    ASSERT_FALSE(one.isEmpty());
    ASSERT_FALSE(two.isEmpty());
    const QString key = QStringLiteral("Software\\DemoMaker\\Upgrade Demo");
    edit(two, {
                  {InsertProperty, {"UPGRADING", "no"}},
                  {InsertCustomAction, {"MarkUpgrade", SetProperty, "UPGRADING", "yes"}},
                  {InsertAction, {"MarkUpgrade", "WIX_UPGRADE_DETECTED", 30}},
                  {InsertRegistry, {"Upgrading", 2, key, "Upgrading", "[UPGRADING]", "MainComp"}},
                  {SetCondition, {"WIX_UPGRADE_DETECTED", "RemoveExistingProducts"}},
              });
    // Alone, the package finds nothing to upgrade.
    ASSERT_EQ(installer.installProduct(two, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(value(key, QStringLiteral("Upgrading")), registry::Value::fromString(QStringLiteral("no")));
    ASSERT_EQ(installer.installProduct(two, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);

    ASSERT_EQ(installer.installProduct(one, {}), result::Success) << errors.join('\n').toStdString();
    ASSERT_EQ(installer.installProduct(two, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(value(key, QStringLiteral("Upgrading")), registry::Value::fromString(QStringLiteral("yes")));
    EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Unknown);
    EXPECT_EQ(Installer::queryProductState(UpgradeTwo), state::Installed);
    registry::Registry reg;
    EXPECT_EQ(installedProductCodes(reg), QStringList{UpgradeTwo});
    EXPECT_FALSE(QFileInfo::exists(native("C:\\Program Files\\Upgrade Demo\\old.txt")));
    EXPECT_TRUE(QFileInfo::exists(native("C:\\Program Files\\Upgrade Demo\\new.txt")));
}

// The features' and components' states as the run sets them: a package that writes its
// values only when its feature is installed, and takes them away only when it is
// removed, does both; a change that keeps the feature leaves them be.
TEST_F(InstallerSequenceRowsTest, ConditionsReadTheRunsFeatureAndComponentStates)
{
    const QString package = freshPackage("demo");
    ASSERT_FALSE(package.isEmpty());
    edit(package, {
                      {SetCondition, {"&Main = 3 AND !Main = 2 AND $MainComp = 3", "WriteRegistryValues"}},
                      {SetCondition, {"&Main = 2 AND ?MainComp = 3", "RemoveRegistryValues"}},
                  });
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    EXPECT_EQ(value(testing::DemoKey, QStringLiteral("Count")), registry::Value::fromDWord(42));
    // Docs added by a change that keeps Main: Main's values are neither written nor
    // taken away, and stay in the product's record for its removal.
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("Docs")}}),
              result::Success)
        << errors.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(testing::installed(QStringLiteral("docs\\readme.txt"))));
    EXPECT_EQ(value(testing::DemoKey, QStringLiteral("Count")), registry::Value::fromDWord(42));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(value(testing::DemoKey, QStringLiteral("Count")), std::nullopt);
    EXPECT_EQ(Installer::queryProductState(testing::Product), state::Unknown);
}

// A condition the installer cannot read refuses the run before anything changes, in
// whichever row it sits, naming the table, the row and the text; an installed product
// the package would replace stays.
TEST_F(InstallerSequenceRowsTest, AnUnreadableConditionAnywhereRefusesTheRunUpFront)
{
    const QString one = freshPackage("upgrade1");
    ASSERT_FALSE(one.isEmpty());
    ASSERT_EQ(installer.installProduct(one, {}), result::Success) << errors.join('\n').toStdString();
    struct Case {
        const char* package;
        QList<Statement> edits;
        const char* named; // table and row
        const char* text;
    };
    const QList<Case> cases = {
        {"demo", {{SetCondition, {"&Main = (2", "RegisterProduct"}}}, "InstallExecuteSequence row RegisterProduct",
         "&Main = (2"},
        {"demo",
         {{QStringLiteral("UPDATE `InstallUISequence` SET `Condition` = ? WHERE `Action` = 'CostFinalize'"),
           {"NOT Installed AND"}}},
         "InstallUISequence row CostFinalize", "NOT Installed AND"},
        {"demo",
         {{QStringLiteral("INSERT INTO `LaunchCondition` (`Condition`, `Description`) VALUES (?, ?)"),
           {"VersionNT >>> 500", "Needs a newer system."}}},
         "LaunchCondition row Needs a newer system.", "VersionNT >>> 500"},
        {"demo",
         {{QStringLiteral("CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, "
                          "`Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)"),
           {}},
          {QStringLiteral("INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) VALUES (?, ?, ?)"),
           {"Docs", 1, "Installed == 1"}}},
         "Condition row Docs (level 1)", "Installed == 1"},
        {"demo",
         {{QStringLiteral("UPDATE `Component` SET `Condition` = ? WHERE `Component` = 'DocComp'"), {"VersionNT >= 6.1"}}},
         "Component row DocComp", "VersionNT >= 6.1"},
        {"demo",
         {{InsertCustomAction, {"SetIt", SetProperty, "IT", "1"}}, {InsertAction, {"SetIt", "FOUND ~", 1010}}},
         "InstallExecuteSequence row SetIt", "FOUND ~"},
        {"demo", {{InsertAction, {"AppSearch", "\"unterminated", 50}}}, "InstallExecuteSequence row AppSearch",
         "\"unterminated"},
        {"upgrade2", {{SetCondition, {"WIX_UPGRADE_DETECTED AND", "RemoveExistingProducts"}}},
         "InstallExecuteSequence row RemoveExistingProducts", "WIX_UPGRADE_DETECTED AND"},
    };
    const QMap<QString, QByteArray> before = entriesUnder(root.path());
    const QStringList keysBefore = testing::registryKeys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const QString package = freshPackage(c.package);
        ASSERT_FALSE(package.isEmpty());
        edit(package, c.edits);
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
        EXPECT_EQ(errors.join('\n'), QStringLiteral("The condition of the %1 cannot be read: %2")
                                         .arg(QLatin1String(c.named), QLatin1String(c.text)));
        EXPECT_EQ(entriesUnder(root.path()), before);
        EXPECT_EQ(testing::registryKeys(), keysBefore);
        EXPECT_EQ(Installer::queryProductState(testing::Product), state::Unknown);
        EXPECT_EQ(Installer::queryProductState(UpgradeOne), state::Installed);
    }
}

// Actions whose work the installer does within another one: one left out where it has
// work is refused before anything changes, naming it; InstallFinalize, which keeps the
// run, runs whatever its condition.
TEST_F(InstallerSequenceRowsTest, AnActionDoneWithinAnotherIsNotLeftOutSilently)
{
    struct Case {
        const char* action;
        const char* condition;
        PropertyList properties; // of the run after the installation
        bool refusedAtInstall, refusedAfter;
    };
    const PropertyList removal = {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}};
    const Case cases[] = {
        // Nothing to take away at the installation: only the removal is refused.
        {"RemoveShortcuts", "NOT REMOVE", removal, false, true},
        {"RegisterProduct", "NOT SKIPRECORD", {{QStringLiteral("SKIPRECORD"), QStringLiteral("1")},
                                               {QStringLiteral("REINSTALL"), QStringLiteral("ALL")}},
         false, true},
        {"PublishProduct", "0", removal, true, false},
        {"InstallFinalize", "0", removal, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString package = freshPackage("demo");
        ASSERT_FALSE(package.isEmpty());
        edit(package, {{SetCondition, {c.condition, c.action}}});
        errors.clear();
        const QMap<QString, QByteArray> empty = entriesUnder(root.path());
        const unsigned installed = installer.installProduct(package, {});
        if (c.refusedAtInstall) {
            EXPECT_EQ(installed, result::InstallFailure);
            EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.action))) << errors.join('\n').toStdString();
            EXPECT_EQ(entriesUnder(root.path()), empty);
            EXPECT_EQ(Installer::queryProductState(testing::Product), state::Unknown);
            continue;
        }
        ASSERT_EQ(installed, result::Success) << errors.join('\n').toStdString();
        const QMap<QString, QByteArray> withProduct = entriesUnder(root.path());
        const unsigned after = installer.installProduct(package, c.properties);
        EXPECT_EQ(after, c.refusedAfter ? result::InstallFailure : result::Success);
        if (c.refusedAfter) {
            EXPECT_TRUE(errors.join('\n').contains(QLatin1String(c.action))) << errors.join('\n').toStdString();
            EXPECT_EQ(entriesUnder(root.path()), withProduct);
            EXPECT_EQ(Installer::queryProductState(testing::Product), state::Installed);
        }
        if (Installer::queryProductState(testing::Product) == state::Installed) {
            edit(package, {{SetCondition, {QVariant(), c.action}}});
            ASSERT_EQ(installer.installProduct(package, removal), result::Success);
        }
        EXPECT_EQ(Installer::queryProductState(testing::Product), state::Unknown);
    }
}

} // namespace
} // namespace tarn::installer
