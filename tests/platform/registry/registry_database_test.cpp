// The database file itself: files the registry must refuse, and damage it must report.
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace tarn::registry;

namespace {

bool runSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    const bool ran = opened && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RegistryDatabaseFile, DatabasesOfAnotherKindOrANewerSchemaAreRefusedAndLeftAlone)
{
    const std::pair<const char*, const char*> cases[] = {
        {"another program's tables", "CREATE TABLE settings (name TEXT, value TEXT);"
                                     "INSERT INTO settings VALUES ('a', 'b');"},
        {"a newer registry", "PRAGMA user_version = 99;"},
    };
    for (const auto& [what, sql] : cases) {
        QTemporaryDir temp;
        const QString path = temp.filePath("registry.db");
        ASSERT_TRUE(runSql(path, sql)) << what;
        const QByteArray before = fileBytes(path);

        Registry registry(path);
        EXPECT_FALSE(registry.isOpen()) << what;
        EXPECT_FALSE(registry.lastError().isEmpty()) << what;
        EXPECT_FALSE(registry.createKey(Root::CurrentUser, "K")) << what;
        EXPECT_EQ(fileBytes(path), before) << what;
    }
}

class DamagedValues : public RegistryFixture {};

TEST_F(DamagedValues, AreReportedNotMisread)
{
    ASSERT_TRUE(registry->setValue(Root::CurrentUser, "K", "v", Value::fromDWord(1)));
    const char* damage[] = {
        "UPDATE key_values SET data = 'text' WHERE name = 'v'",
        "UPDATE key_values SET data = 4294967296 WHERE name = 'v'",
        "UPDATE key_values SET data = -1 WHERE name = 'v'",
        "UPDATE key_values SET type = 5, data = 1 WHERE name = 'v'",
        "UPDATE key_values SET type = 7, data = x'6100' || x'62' WHERE name = 'v'",
        "UPDATE key_values SET type = 1, data = NULL WHERE name = 'v'",
        "UPDATE key_values SET type = 3, data = 12 WHERE name = 'v'",
    };
    for (const char* sql : damage) {
        ASSERT_TRUE(runSql(dbPath, sql)) << sql;
        EXPECT_EQ(registry->value(Root::CurrentUser, "K", "v"), std::nullopt) << sql;
        EXPECT_FALSE(registry->lastError().isEmpty()) << sql;
        EXPECT_EQ(registry->valueNames(Root::CurrentUser, "K"), QStringList{"v"}) << sql;
    }
    // A damaged value can still be overwritten with a good one.
    EXPECT_TRUE(registry->setValue(Root::CurrentUser, "K", "V", Value::fromQWord(2)));
    EXPECT_EQ(registry->value(Root::CurrentUser, "K", "v"), Value::fromQWord(2));
}

} // namespace
