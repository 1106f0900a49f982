// The registry rows of a run: keys and values written under the root each row names,
// and taken away again by the roll-back and the removal.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "platform/registry/registry.h"
#include "run_fixtures.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>

namespace tarn::installer {
namespace {

using registry::Root;
using testing::registryKeys;

// A value as its type and the member that belongs to it ("none" when there is none),
// compared as such and readable where a test fails.
std::string described(const std::optional<registry::Value>& value)
{
    if (!value)
        return "none";
    using registry::ValueType;
    const std::string type = "type " + std::to_string(quint32(value->type)) + ": ";
    switch (value->type) {
    case ValueType::DWord:
        return type + std::to_string(value->dword);
    case ValueType::QWord:
        return type + std::to_string(value->qword);
    case ValueType::Binary:
        return type + value->bytes.toHex().toStdString();
    case ValueType::MultiString:
        return type + value->strings.join(QLatin1Char('|')).toStdString();
    default:
        return type + value->text.toStdString();
    }
}

class InstallerRegistryTest : public testing::ChangedDemoRun {};

TEST_F(InstallerRegistryTest, ARolledBackInstallationRemovesTheKeysItCreated)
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

// Each row's value takes the type its prefix gives, formatted with the run's properties,
// under the root its number names: -1 (and 4, as wixl writes it) is the user's root for
// a per-user installation and the machine's for all users. A row of "+" or "*" without
// a value makes its key. The removal takes every value away again.
TEST_F(InstallerRegistryTest, RowsWriteTheTypeTheirPrefixGivesUnderTheRootTheirNumberNames)
{
    using registry::Value;
    const QString key = QStringLiteral("Software\\DemoMaker\\Typed");
    const struct {
        const char* what;
        int root;
        QString key, name, value;
        std::optional<Root> written; // none: the installation's own scope decides
        Value expected;
    } values[] = {
        {"a string", 2, key, QStringLiteral("Text"), QStringLiteral("[ProductName]"), Root::LocalMachine,
         Value::fromString(QStringLiteral("Demo Product"))},
        {"a string that begins with #", 2, key, QStringLiteral("Hash"), QStringLiteral("##7"), Root::LocalMachine,
         Value::fromString(QStringLiteral("#7"))},
        {"a number", 1, key, QStringLiteral("Number"), QStringLiteral("#42"), Root::CurrentUser, Value::fromDWord(42)},
        {"a negative number", 2, key, QStringLiteral("Negative"), QStringLiteral("#-1"), Root::LocalMachine,
         Value::fromDWord(0xFFFFFFFFu)},
        {"bytes", 2, key, QStringLiteral("Bytes"), QStringLiteral("#x0aFF"), Root::LocalMachine,
         Value::fromBinary(QByteArray("\x0a\xff", 2))},
        {"an expandable string", 2, key, QStringLiteral("Expand"), QStringLiteral("#%[INSTALLDIR]bin;%PATH%"),
         Root::LocalMachine, Value::fromExpandString(QStringLiteral("C:\\Program Files\\Demo\\bin;%PATH%"))},
        {"a list", 2, key, QStringLiteral("List"), QStringLiteral("[~]one[~][INSTALLDIR][~]"), Root::LocalMachine,
         Value::fromMultiString({QStringLiteral("one"), QStringLiteral("C:\\Program Files\\Demo\\")})},
        {"the classes", 0, QStringLiteral("Tarn.Typed"), QString(), QStringLiteral("classes"), Root::ClassesRoot,
         Value::fromString(QStringLiteral("classes"))},
        {"the users", 3, QStringLiteral(".DEFAULT\\Software\\Typed"), QStringLiteral("User"), QStringLiteral("users"),
         Root::Users, Value::fromString(QStringLiteral("users"))},
        {"the scope's root", -1, key, QStringLiteral("Either"), QStringLiteral("either"), std::nullopt,
         Value::fromString(QStringLiteral("either"))},
        {"the scope's root as wixl writes it", 4, key, QStringLiteral("Wixl"), QStringLiteral("wixl"), std::nullopt,
         Value::fromString(QStringLiteral("wixl"))},
    };
    const QString insertValue = QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Value`, "
                                               "`Component_`) VALUES (?, ?, ?, ?, ?, ?)");
    int row = 0;
    for (const auto& v : values)
        ASSERT_TRUE(changePackage(insertValue, Record::of({QStringLiteral("Typed%1").arg(++row), v.root, v.key,
                                                          v.name.isNull() ? QVariant() : QVariant(v.name), v.value,
                                                          QStringLiteral("MainComp")})))
            << v.what;
    const QString insertKey = QStringLiteral("INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) "
                                             "VALUES (?, ?, ?, ?, ?)");
    const QStringList keyRows[] = {{QStringLiteral("+"), key + QStringLiteral("\\Made")},
                                   {QStringLiteral("*"), key + QStringLiteral("\\MadeAndTaken")}};
    for (const QStringList& k : keyRows)
        ASSERT_TRUE(changePackage(insertKey, Record::of({QStringLiteral("Key") + k[1].section(u'\\', -1), 2, k[1], k[0],
                                                        QStringLiteral("MainComp")})));
    // The shortcut would be exported for every account, outside the machine root.
    ASSERT_TRUE(changePackage(QStringLiteral("DELETE FROM `Shortcut`"), Record::of({})));

    const struct {
        const char* what;
        PropertyList properties;
        Root scope;
    } scopes[] = {
        {"per user", {}, Root::CurrentUser},
        {"for all users", {{QStringLiteral("ALLUSERS"), QStringLiteral("1")}}, Root::LocalMachine},
    };
    registry::Registry reg;
    for (const auto& scope : scopes) {
        SCOPED_TRACE(scope.what);
        ASSERT_EQ(installer.installProduct(package, scope.properties), result::Success)
            << errors.join(QLatin1Char('\n')).toStdString();
        for (const auto& v : values)
            EXPECT_EQ(described(reg.value(v.written.value_or(scope.scope), v.key, v.name)), described(v.expected))
                << v.what;
        for (const QStringList& k : keyRows)
            EXPECT_TRUE(reg.keyExists(Root::LocalMachine, k[1])) << k[0].toStdString();

        ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                  result::Success)
            << errors.join(QLatin1Char('\n')).toStdString();
        for (const auto& v : values)
            EXPECT_FALSE(reg.value(v.written.value_or(scope.scope), v.key, v.name)) << v.what;
    }
}

} // namespace
} // namespace tarn::installer
