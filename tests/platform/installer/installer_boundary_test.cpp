// Packages that reach out of the machine root, or name registry keys the registry
// cannot hold, are refused before anything is installed; a rolled-back installation
// leaves no registry key behind.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "package_fixture.h"

#include <QDirIterator>
#include <QFileInfo>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::buildPackage;

const QString Product = QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}");

// Every key of the registry, as "root\path", and every folder and file of the machine
// root (the registry aside).
QStringList registryKeys()
{
    registry::Registry reg;
    QStringList out;
    std::function<void(Root, const QString&)> walk = [&](Root root, const QString& key) {
        for (const QString& sub : reg.subKeys(root, key)) {
            const QString path = key.isEmpty() ? sub : key + QLatin1Char('\\') + sub;
            out.append(registry::rootName(root) + QLatin1Char('\\') + path);
            walk(root, path);
        }
    };
    for (const Root root : {Root::CurrentUser, Root::LocalMachine, Root::ClassesRoot, Root::Users})
        walk(root, QString());
    return out;
}

QStringList entriesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(folder).relativeFilePath(it.next());
        if (!rel.startsWith(QLatin1String("registry.db")))
            out.append(rel);
    }
    out.sort();
    return out;
}

class InstallerBoundaryTest : public testing::MachineRootFixture {
protected:
    void SetUp() override
    {
        MachineRootFixture::SetUp();
        package = buildPackage(QStringLiteral("demo"), work.path());
        ASSERT_FALSE(package.isEmpty());
        installer.setExternalUi(
            [this](unsigned type, const QString& text) {
                if ((type & 0xFF000000u) == message::Error)
                    errors.append(text);
                return answer ? answer(type, text) : IdOk;
            },
            0x7FDF);
        // The special folders and the registry as any run leaves them.
        ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                  result::Success);
    }

    bool changePackage(const QString& sql, const Record& values)
    {
        std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct);
        return db && db->execute(sql, values) && db->commit();
    }

    QString outside() const { return work.filePath(QStringLiteral("outside")); }
    QString outsideWindows() const { return paths::toWindows(outside()); }

    QString package;
    Installer installer;
    QStringList errors;
    std::function<int(unsigned, const QString&)> answer;
};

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
    const QStringList rootBefore = entriesUnder(root.path());
    const QStringList keysBefore = registryKeys();
    const QString pristine = package + QStringLiteral(".pristine");
    ASSERT_TRUE(QFile::copy(package, pristine));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(package);
        ASSERT_TRUE(QFile::copy(pristine, package));
        if (!c.sql.isEmpty()) {
            ASSERT_TRUE(changePackage(c.sql, c.values));
        }
        errors.clear();
        EXPECT_EQ(installer.installProduct(package, c.properties), result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors[0].contains(c.named)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("outside the machine root"))
                    || errors[0].contains(QLatin1String("names no place")))
            << errors[0].toStdString();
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
    const QString fileSql = QStringLiteral("UPDATE `File` SET `FileName` = ? WHERE `File` = ?");
    const QString shortcutSql = QStringLiteral("UPDATE `Shortcut` SET `Target` = ? WHERE `Shortcut` = ?");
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
        EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
                  result::InstallFailure);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        for (const QString& part : c.named)
            EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString();
        EXPECT_EQ(entriesUnder(root.path()), rootBefore);
        EXPECT_EQ(registryKeys(), keysBefore);
    }
}

TEST_F(InstallerBoundaryTest, ARolledBackInstallationRemovesTheKeysItCreated)
{
    // A row that only creates its key, as well as the values' keys and the product's.
    ASSERT_TRUE(changePackage(
        QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES (?, ?, ?, ?, ?)"),
        Record::of({QStringLiteral("MadeKey"), 2, QStringLiteral("Software\\MadeOnly\\Here"), QStringLiteral("+"),
                    QStringLiteral("MainComp")})));
    const QStringList keysBefore = registryKeys();
    answer = [](unsigned type, const QString& text) {
        return type == message::ActionStart && text.contains(QLatin1String("InstallFinalize")) ? IdCancel : IdOk;
    };
    EXPECT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}),
              result::UserExit);
    EXPECT_EQ(registryKeys(), keysBefore);

    // Installed, the key is there; removed, it goes with the rest.
    answer = nullptr;
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("ADDLOCAL"), QStringLiteral("ALL")}}), result::Success);
    registry::Registry reg;
    EXPECT_TRUE(reg.keyExists(Root::LocalMachine, QStringLiteral("Software\\MadeOnly\\Here")));
    EXPECT_TRUE(registryKeys().contains(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\DemoMaker\\Demo")));
}

TEST_F(InstallerBoundaryTest, AShortcutToALiteralPathInsideTheRootStartsThatProgram)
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

// A machine root in a folder whose name holds a backslash installs and removes as any
// other: the root's own path is no part of the Windows paths the package names.
TEST_F(InstallerBoundaryTest, AMachineRootWhosePathHoldsABackslashInstallsAndRemoves)
{
    const QString odd = root.filePath(QStringLiteral("odd\\root"));
    qputenv("TARN_ROOT", odd.toUtf8());
    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join(QLatin1Char('\n')).toStdString();
    const QString installed = odd + QStringLiteral("/drive_c/Program Files/Demo/app.txt");
    EXPECT_TRUE(QFileInfo(installed).isFile());
    EXPECT_EQ(Installer::queryProductState(Product), state::Installed);
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success)
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installed));
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
}

} // namespace
} // namespace tarn::installer
