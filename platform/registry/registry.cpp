#include "platform/registry/registry.h"

#include "platform/paths/paths.h"
#include "platform/registry/database_schema.h"
#include "platform/registry/key_path.h"
#include "platform/registry/sqlite_statement.h"
#include "platform/registry/value_storage.h"

#include <sqlite3.h>

namespace tarn::registry {

struct Registry::Impl {
    sqlite3* db = nullptr;
    QString path;
    QString openError;
    mutable QString error;
    std::unique_ptr<Transaction> writes; // between beginWrites and commitWrites

    ~Impl()
    {
        writes.reset(); // rolled back before the connection goes
        sqlite3_close(db);
    }

    QString fullName(Root root, const QString& keyPath) const
    {
        const QString rest = keyPath.startsWith(u'\\') ? keyPath.mid(1) : keyPath;
        return rest.isEmpty() ? rootName(root) : rootName(root) + u'\\' + rest;
    }

    // Starts an operation: clears the last error, refuses when the database is not open.
    bool begin() const
    {
        error = openError;
        return db != nullptr;
    }

    bool fail(const QString& why) const
    {
        error = why;
        return false;
    }

    bool databaseFailed() const
    {
        return fail(QStringLiteral("registry database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
    }

    std::optional<QStringList> names(Root root, const QString& keyPath) const
    {
        std::optional<QStringList> split = splitKeyPath(keyPath);
        if (!split)
            fail(QStringLiteral("key path with an empty name: %1").arg(fullName(root, keyPath)));
        return split;
    }

    // The row id of the key, nullopt when it does not exist (error set either way).
    std::optional<qint64> findKey(Root root, const QStringList& keyNames, const QString& keyPath) const
    {
        qint64 id = rootKeyId(int(root));
        for (const QString& name : keyNames) {
            Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            find.bind(1, id);
            find.bind(2, foldedName(name));
            if (!find.step()) {
                if (find.failed())
                    databaseFailed();
                else
                    fail(QStringLiteral("no such key: %1").arg(fullName(root, keyPath)));
                return std::nullopt;
            }
            id = find.columnInt(0);
        }
        return id;
    }

    // The row id of the key, created with its missing parents inside the caller's
    // transaction; nullopt on a database failure.
    std::optional<qint64> ensureKey(Root root, const QStringList& keyNames) const
    {
        qint64 id = rootKeyId(int(root));
        for (const QString& name : keyNames) {
            const QString folded = foldedName(name);
            Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            find.bind(1, id);
            find.bind(2, folded);
            if (find.step()) {
                id = find.columnInt(0);
                continue;
            }
            Statement insert(db, "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3)");
            insert.bind(1, id);
            insert.bind(2, name);
            insert.bind(3, folded);
            if (find.failed() || !insert.run()) {
                databaseFailed();
                return std::nullopt;
            }
            id = sqlite3_last_insert_rowid(db);
        }
        return id;
    }

    QStringList listNames(const char* sql, qint64 id) const
    {
        Statement list(db, sql);
        list.bind(1, id);
        QStringList result;
        while (list.step())
            result.append(list.columnText(0));
        if (list.failed()) {
            databaseFailed();
            return {};
        }
        return result;
    }

    bool commit(Transaction& transaction) const
    {
        if (!transaction.commit())
            return databaseFailed();
        error.clear();
        return true;
    }
};

Registry::Registry() : Registry(paths::machineRoot() + QStringLiteral("/registry.db")) {}

Registry::Registry(const QString& databasePath) : d(std::make_unique<Impl>())
{
    d->path = databasePath;
    d->db = openRegistryDatabase(databasePath, &d->openError);
    d->error = d->openError;
}

Registry::~Registry() = default;

bool Registry::isOpen() const
{
    return d->db != nullptr;
}

QString Registry::lastError() const
{
    return d->error;
}

bool Registry::beginWrites()
{
    if (!d->begin())
        return false;
    if (d->writes)
        return d->fail(QStringLiteral("writes are already gathered into one transaction"));
    auto writes = std::make_unique<Transaction>(d->db, Transaction::Kind::Write);
    if (!writes->isActive())
        return d->databaseFailed();
    d->writes = std::move(writes);
    return true;
}

bool Registry::commitWrites()
{
    if (!d->begin())
        return false;
    if (!d->writes)
        return d->fail(QStringLiteral("no writes were gathered into one transaction"));
    const std::unique_ptr<Transaction> writes = std::move(d->writes);
    return d->commit(*writes);
}

bool Registry::createKey(Root root, const QString& path)
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->db, Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed();
    if (!d->ensureKey(root, *names))
        return false;
    return d->commit(transaction);
}

bool Registry::keyExists(Root root, const QString& path) const
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->db, Transaction::Kind::Read);
    if (!transaction.isActive())
        return d->databaseFailed();
    if (!d->findKey(root, *names, path))
        return false;
    return d->commit(transaction);
}

bool Registry::deleteKey(Root root, const QString& path)
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    if (names->isEmpty())
        return d->fail(QStringLiteral("a root key cannot be deleted: %1").arg(rootName(root)));
    Transaction transaction(d->db, Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed();
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    {
        Statement children(d->db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        children.bind(1, *id);
        if (children.step())
            return d->fail(QStringLiteral("key has subkeys: %1").arg(d->fullName(root, path)));
        if (children.failed())
            return d->databaseFailed();
    }
    Statement values(d->db, "DELETE FROM key_values WHERE key_id = ?1");
    values.bind(1, *id);
    Statement key(d->db, "DELETE FROM keys WHERE id = ?1");
    key.bind(1, *id);
    if (!values.run() || !key.run())
        return d->databaseFailed();
    return d->commit(transaction);
}

bool Registry::deleteTree(Root root, const QString& path)
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    if (names->isEmpty())
        return d->fail(QStringLiteral("a root key cannot be deleted: %1").arg(rootName(root)));
    Transaction transaction(d->db, Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed();
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    // The subtree by a recursive query, not by cascading deletes, so depth has no limit.
    Statement values(d->db,
                     "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                     " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                     " DELETE FROM key_values WHERE key_id IN tree");
    values.bind(1, *id);
    Statement keys(d->db,
                   "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                   " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                   " DELETE FROM keys WHERE id IN tree");
    keys.bind(1, *id);
    if (!values.run() || !keys.run())
        return d->databaseFailed();
    return d->commit(transaction);
}

QStringList Registry::subKeys(Root root, const QString& path) const
{
    if (!d->begin())
        return {};
    const auto names = d->names(root, path);
    if (!names)
        return {};
    Transaction transaction(d->db, Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed();
        return {};
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return {};
    const QStringList result = d->listNames("SELECT name FROM keys WHERE parent = ?1 ORDER BY id", *id);
    return d->commit(transaction) ? result : QStringList();
}

QStringList Registry::valueNames(Root root, const QString& path) const
{
    if (!d->begin())
        return {};
    const auto names = d->names(root, path);
    if (!names)
        return {};
    Transaction transaction(d->db, Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed();
        return {};
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return {};
    const QStringList result = d->listNames("SELECT name FROM key_values WHERE key_id = ?1 ORDER BY id", *id);
    return d->commit(transaction) ? result : QStringList();
}

std::optional<Value> Registry::value(Root root, const QString& path, const QString& name) const
{
    if (!d->begin())
        return std::nullopt;
    const auto names = d->names(root, path);
    if (!names)
        return std::nullopt;
    Transaction transaction(d->db, Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed();
        return std::nullopt;
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return std::nullopt;
    std::optional<Value> result;
    {
        Statement read(d->db, "SELECT type, data FROM key_values WHERE key_id = ?1 AND folded = ?2");
        read.bind(1, *id);
        read.bind(2, foldedName(name));
        if (!read.step()) {
            if (read.failed())
                d->databaseFailed();
            else
                d->fail(QStringLiteral("no value \"%1\" in %2").arg(name, d->fullName(root, path)));
            return std::nullopt;
        }
        result = readValue(read, 0, 1);
        if (!result) {
            d->fail(QStringLiteral("value \"%1\" in %2 is damaged").arg(name, d->fullName(root, path)));
            return std::nullopt;
        }
    }
    return d->commit(transaction) ? result : std::nullopt;
}

bool Registry::setValue(Root root, const QString& path, const QString& name, const Value& value)
{
    if (!d->begin())
        return false;
    if (const auto why = unstorableReason(value))
        return d->fail(*why);
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->db, Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed();
    const auto id = d->ensureKey(root, *names);
    if (!id)
        return false;
    // Replacing a value keeps its place in the listing and the case of its name.
    Statement write(d->db,
                    "INSERT INTO key_values (key_id, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                    " ON CONFLICT (key_id, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    write.bind(1, *id);
    write.bind(2, name);
    write.bind(3, foldedName(name));
    bindValue(write, 4, 5, value);
    if (!write.run())
        return d->databaseFailed();
    return d->commit(transaction);
}

bool Registry::deleteValue(Root root, const QString& path, const QString& name)
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->db, Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed();
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    Statement remove(d->db, "DELETE FROM key_values WHERE key_id = ?1 AND folded = ?2");
    remove.bind(1, *id);
    remove.bind(2, foldedName(name));
    if (!remove.run())
        return d->databaseFailed();
    if (sqlite3_changes(d->db) == 0)
        return d->fail(QStringLiteral("no value \"%1\" in %2").arg(name, d->fullName(root, path)));
    return d->commit(transaction);
}

} // namespace tarn::registry
