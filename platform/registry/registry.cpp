/*
 * Gives registry operations on keys and values kept in SQLite tables. Each public method starts
 * with begin or beginWrite, which put back the opening error and refuse a closed database. It then
 * splits the path, works inside a read or write transaction on the connection that of() picks for
 * the root, and ends with commit, which clears the error. A failure leaves its reason in the
 * mutable error that lastError returns. An account that may not change the machine reads the
 * machine's database and keeps HKEY_CURRENT_USER in a second connection, own; the file identities
 * taken at opening let stillAtItsPath tell whether either file was replaced.
 */
#include "platform/registry/registry.h"

#include "platform/files/file_handle.h"
#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"
#include "platform/registry/database_schema.h"
#include "platform/registry/key_path.h"
#include "platform/registry/sqlite_statement.h"
#include "platform/registry/value_storage.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::registry {
namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// The file standing at the database's name in its held folder, nullopt when none does.
std::optional<FileIdentity> identityAt(const files::FileHandle& folder, const QString& path)
{
    struct stat found {};
    // The name is looked up from the held folder without following a link. A missing file or an
    // unopened folder gives nullopt.
    if (!folder || ::fstatat(folder.get(), QFile::encodeName(QFileInfo(path).fileName()).constData(), &found,
                             AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    // Device and inode, not the name: a file removed and another made at the same name gives a
    // different pair.
    return FileIdentity{found.st_dev, found.st_ino};
}

} // namespace

struct Registry::Impl {
    // The folders that hold the databases, which the connections reach them through.
    files::FileHandle folder;
    // Stays empty when the account keeps no database of its own.
    files::FileHandle ownFolder;
    sqlite3* db = nullptr;
    QString path;
    // An account that may not change the machine keeps HKEY_CURRENT_USER in a database
    // of its own and reads the machine's (db) only.
    sqlite3* own = nullptr;
    QString ownPath;
    // The reason the constructor could not open the registry. begin() copies it into error at
    // every operation, so a registry that never opened keeps reporting why.
    QString openError;
    // Mutable so that const readers can record their failure for lastError.
    mutable QString error;
    // The files the connections opened.
    std::optional<FileIdentity> opened;
    std::optional<FileIdentity> ownOpened;
    std::unique_ptr<Transaction> writes; // between beginWrites and commitWrites

    ~Impl()
    {
        writes.reset(); // rolled back before the connection goes
        closeRegistryDatabase(own);
        closeRegistryDatabase(db);
    }

    // Only HKEY_CURRENT_USER goes to the account's own database. Every other root, and every root
    // when own is null, uses db.
    bool keptApart(Root root) const { return own && root == Root::CurrentUser; }
    sqlite3* of(Root root) const { return keptApart(root) ? own : db; }

    // Starts a write: as begin(), and refuses a key of the machine to an account that
    // may only read it.
    bool beginWrite(Root root) const
    {
        if (!begin())
            return false;
        // With own set, db was opened only to read, so any root but HKEY_CURRENT_USER is refused
        // before a write transaction is tried.
        if (own && !keptApart(root))
            return fail(QStringLiteral("%1 belongs to the machine %2, which only %3 may change; this account keeps its "
                                       "own values under HKEY_CURRENT_USER")
                            .arg(rootName(root), QFileInfo(path).path(), paths::MachineOwnerName()));
        return true;
    }

    QString fullName(Root root, const QString& keyPath) const
    {
        const QString rest = keyPath.startsWith(u'\\') ? keyPath.mid(1) : keyPath;
        // Used for messages: the root's name, then a backslash and the path without its leading
        // backslash; an empty path names the root alone.
        return rest.isEmpty() ? rootName(root) : rootName(root) + u'\\' + rest;
    }

    // Starts an operation: clears the last error, refuses when the database is not open.
    bool begin() const
    {
        // Each operation starts from openError rather than from an empty text; only a successful
        // commit clears it.
        error = openError;
        return db != nullptr;
    }

    bool fail(const QString& why) const
    {
        error = why;
        return false;
    }

    bool databaseFailed(Root root) const
    {
        // The connection's last message, named with the file that connection belongs to.
        return fail(QStringLiteral("registry database %1: %2")
                        .arg(keptApart(root) ? ownPath : path, QString::fromUtf8(sqlite3_errmsg(of(root)))));
    }

    std::optional<QStringList> names(Root root, const QString& keyPath) const
    {
        std::optional<QStringList> split = splitKeyPath(keyPath);
        // nullopt passes on to the caller with the error already set.
        if (!split)
            fail(QStringLiteral("key path with an empty name: %1").arg(fullName(root, keyPath)));
        return split;
    }

    // The row id of the key, nullopt when it does not exist (error set either way).
    std::optional<qint64> findKey(Root root, const QStringList& keyNames, const QString& keyPath) const
    {
        // The walk starts at the root's fixed row id and looks up each name under the id found
        // before it. For {"Software","X"} under root index 0 it searches parent 1 for "software",
        // then that row's id for "x".
        qint64 id = rootKeyId(int(root));
        for (const QString& name : keyNames) {
            Statement find(of(root), "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            find.bind(1, id);
            find.bind(2, foldedName(name));
            if (!find.step()) {
                // No row can mean an empty result or a failure; failed() picks the database's
                // message over "no such key".
                if (find.failed())
                    databaseFailed(root);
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
        // A name that is found is reused, so creating a path that exists adds nothing. A missing
        // name is inserted with the case given, and its folded form makes the UNIQUE (parent,
        // folded) rule treat two cases of one name as one key.
        qint64 id = rootKeyId(int(root));
        for (const QString& name : keyNames) {
            const QString folded = foldedName(name);
            Statement find(of(root), "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            find.bind(1, id);
            find.bind(2, folded);
            if (find.step()) {
                id = find.columnInt(0);
                continue;
            }
            Statement insert(of(root), "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3)");
            insert.bind(1, id);
            insert.bind(2, name);
            insert.bind(3, folded);
            // A failed lookup is reported as a database failure rather than followed by an insert.
            if (find.failed() || !insert.run()) {
                databaseFailed(root);
                return std::nullopt;
            }
            // The new row's id becomes the parent for the next name.
            id = sqlite3_last_insert_rowid(of(root));
        }
        return id;
    }

    QStringList listNames(Root root, const char* sql, qint64 id) const
    {
        Statement list(of(root), sql);
        list.bind(1, id);
        QStringList result;
        // Rows are read until the statement ends or fails; on a failure whatever was read is
        // discarded.
        while (list.step())
            result.append(list.columnText(0));
        if (list.failed()) {
            databaseFailed(root);
            return {};
        }
        return result;
    }

    bool commit(Root root, Transaction& transaction) const
    {
        // Reads commit too, which ends their snapshot.
        if (!transaction.commit())
            return databaseFailed(root);
        error.clear();
        return true;
    }
};

Registry::Registry() : d(std::make_unique<Impl>())
{
    // The machine's database lives in the machine root; paths::MayChangeMachine decides whether it
    // is opened to write.
    d->path = paths::machineRoot() + QStringLiteral("/registry.db");
    if (paths::MayChangeMachine()) {
        d->db = openRegistryDatabase(d->path, d->folder, &d->openError);
        d->error = d->openError;
        // nullopt when the open failed, which makes stillAtItsPath false, so MachineRegistry opens
        // it again.
        d->opened = identityAt(d->folder, d->path);
        return;
    }
    // An install for all users that another account uses: the machine's keys to read,
    // HKEY_CURRENT_USER in the account's own root.
    QString why;
    const QString own = paths::AccountRoot(&why);
    d->db = openRegistryDatabaseToRead(d->path, d->folder, &d->openError);
    // Without a root of its own the account gets no registry at all: the read connection is closed
    // below.
    if (d->db && own.isEmpty())
        d->openError = QStringLiteral("this account cannot keep its own values: %1").arg(why);
    if (d->db && !own.isEmpty()) {
        d->ownPath = own + QStringLiteral("/registry.db");
        d->own = openRegistryDatabase(d->ownPath, d->ownFolder, &d->openError);
    }
    // Both connections or neither: a failure of either leaves the registry closed, with the reason
    // in openError.
    if (!d->db || !d->own) {
        closeRegistryDatabase(d->own);
        closeRegistryDatabase(d->db);
        d->own = d->db = nullptr;
    }
    d->error = d->openError;
    d->opened = identityAt(d->folder, d->path);
    d->ownOpened = identityAt(d->ownFolder, d->ownPath);
}

Registry::Registry(const QString& databasePath) : d(std::make_unique<Impl>())
{
    // A registry at a given file, opened to read and write by whatever account runs it, with no
    // own database.
    d->path = databasePath;
    d->db = openRegistryDatabase(databasePath, d->folder, &d->openError);
    d->error = d->openError;
    d->opened = identityAt(d->folder, d->path);
}

Registry::~Registry() = default;

bool Registry::isOpen() const
{
    return d->db != nullptr;
}

bool Registry::stillAtItsPath() const
{
    // True only while the open succeeded and the same file still stands at each database's name; a
    // removed or replaced file makes it false.
    return d->db && d->opened && identityAt(d->folder, d->path) == d->opened &&
           (!d->own || (d->ownOpened && identityAt(d->ownFolder, d->ownPath) == d->ownOpened));
}

QString Registry::lastError() const
{
    return d->error;
}

bool Registry::beginWrites()
{
    // Gathered writes go only to db, so the check uses HKEY_LOCAL_MACHINE, and an account with its
    // own database is refused.
    if (!d->beginWrite(Root::LocalMachine))
        return false;
    // One gathering at a time: a second call fails and leaves the first transaction as it was.
    if (d->writes)
        return d->fail(QStringLiteral("writes are already gathered into one transaction"));
    // Held on db until commitWrites; destroying the Registry rolls it back.
    auto writes = std::make_unique<Transaction>(d->db, Transaction::Kind::Write);
    if (!writes->isActive())
        return d->databaseFailed(Root::LocalMachine);
    d->writes = std::move(writes);
    return true;
}

bool Registry::commitWrites()
{
    if (!d->begin())
        return false;
    if (!d->writes)
        return d->fail(QStringLiteral("no writes were gathered into one transaction"));
    // Moved out first, so writes is empty again whether the commit succeeds or not.
    const std::unique_ptr<Transaction> writes = std::move(d->writes);
    return d->commit(Root::LocalMachine, *writes);
}

bool Registry::createKey(Root root, const QString& path)
{
    if (!d->beginWrite(root))
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    // Any early return destroys the Transaction without commit(), so a failed call keeps none of
    // the keys it made.
    Transaction transaction(d->of(root), Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    if (!d->ensureKey(root, *names))
        return false;
    return d->commit(root, transaction);
}

bool Registry::keyExists(Root root, const QString& path) const
{
    if (!d->begin())
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->of(root), Transaction::Kind::Read);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    // A missing key returns false with "no such key" as the error.
    if (!d->findKey(root, *names, path))
        return false;
    return d->commit(root, transaction);
}

bool Registry::deleteKey(Root root, const QString& path)
{
    if (!d->beginWrite(root))
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    // An empty name list means the root itself, whose row must stay.
    if (names->isEmpty())
        return d->fail(QStringLiteral("a root key cannot be deleted: %1").arg(rootName(root)));
    Transaction transaction(d->of(root), Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    {
        // Only a key without subkeys may be deleted; one row is enough to show that a subkey
        // exists.
        Statement children(d->of(root), "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        children.bind(1, *id);
        if (children.step())
            return d->fail(QStringLiteral("key has subkeys: %1").arg(d->fullName(root, path)));
        if (children.failed())
            return d->databaseFailed(root);
    }
    // The values go first, so no value row is left pointing at a removed key id.
    Statement values(d->of(root), "DELETE FROM key_values WHERE key_id = ?1");
    values.bind(1, *id);
    Statement key(d->of(root), "DELETE FROM keys WHERE id = ?1");
    key.bind(1, *id);
    if (!values.run() || !key.run())
        return d->databaseFailed(root);
    return d->commit(root, transaction);
}

bool Registry::deleteTree(Root root, const QString& path)
{
    if (!d->beginWrite(root))
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    if (names->isEmpty())
        return d->fail(QStringLiteral("a root key cannot be deleted: %1").arg(rootName(root)));
    Transaction transaction(d->of(root), Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    // The subtree by a recursive query, not by cascading deletes, so depth has no limit.
    Statement values(d->of(root),
                     "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                     " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                     " DELETE FROM key_values WHERE key_id IN tree");
    values.bind(1, *id);
    Statement keys(d->of(root),
                   "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                   " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
                   " DELETE FROM keys WHERE id IN tree");
    keys.bind(1, *id);
    // Values first, while the key rows that the recursive query walks still exist. Deleting the
    // keys first would leave tree holding only the top id, and the values of the subkeys would
    // stay.
    if (!values.run() || !keys.run())
        return d->databaseFailed(root);
    return d->commit(root, transaction);
}

QStringList Registry::subKeys(Root root, const QString& path) const
{
    if (!d->begin())
        return {};
    const auto names = d->names(root, path);
    if (!names)
        return {};
    Transaction transaction(d->of(root), Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed(root);
        return {};
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return {};
    // Ordered by id, subkeys come in the order they were created, with the case they were created
    // in.
    const QStringList result = d->listNames(root, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id", *id);
    return d->commit(root, transaction) ? result : QStringList();
}

QStringList Registry::valueNames(Root root, const QString& path) const
{
    if (!d->begin())
        return {};
    const auto names = d->names(root, path);
    if (!names)
        return {};
    Transaction transaction(d->of(root), Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed(root);
        return {};
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return {};
    const QStringList result = d->listNames(root, "SELECT name FROM key_values WHERE key_id = ?1 ORDER BY id", *id);
    return d->commit(root, transaction) ? result : QStringList();
}

std::optional<Value> Registry::value(Root root, const QString& path, const QString& name) const
{
    if (!d->begin())
        return std::nullopt;
    const auto names = d->names(root, path);
    if (!names)
        return std::nullopt;
    Transaction transaction(d->of(root), Transaction::Kind::Read);
    if (!transaction.isActive()) {
        d->databaseFailed(root);
        return std::nullopt;
    }
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return std::nullopt;
    std::optional<Value> result;
    {
        // Matched by folded name, so any case of the name finds the value.
        Statement read(d->of(root), "SELECT type, data FROM key_values WHERE key_id = ?1 AND folded = ?2");
        read.bind(1, *id);
        read.bind(2, foldedName(name));
        if (!read.step()) {
            if (read.failed())
                d->databaseFailed(root);
            else
                d->fail(QStringLiteral("no value \"%1\" in %2").arg(name, d->fullName(root, path)));
            return std::nullopt;
        }
        // Columns 0 and 1 are the type and the data; a pair that readValue cannot turn back into a
        // value is reported as damaged.
        result = readValue(read, 0, 1);
        if (!result) {
            d->fail(QStringLiteral("value \"%1\" in %2 is damaged").arg(name, d->fullName(root, path)));
            return std::nullopt;
        }
    }
    return d->commit(root, transaction) ? result : std::nullopt;
}

bool Registry::setValue(Root root, const QString& path, const QString& name, const Value& value)
{
    if (!d->beginWrite(root))
        return false;
    // A value that cannot be stored is refused before the path is split or a transaction begins.
    if (const auto why = unstorableReason(value))
        return d->fail(*why);
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->of(root), Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    // The missing keys of the path are created in the same transaction as the value, as createKey
    // creates them.
    const auto id = d->ensureKey(root, *names);
    if (!id)
        return false;
    // Replacing a value keeps its place in the listing and the case of its name.
    Statement write(d->of(root),
                    "INSERT INTO key_values (key_id, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                    " ON CONFLICT (key_id, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    write.bind(1, *id);
    write.bind(2, name);
    write.bind(3, foldedName(name));
    // The type and data fill parameters 4 and 5, the columns that readValue reads back.
    bindValue(write, 4, 5, value);
    if (!write.run())
        return d->databaseFailed(root);
    return d->commit(root, transaction);
}

bool Registry::deleteValue(Root root, const QString& path, const QString& name)
{
    if (!d->beginWrite(root))
        return false;
    const auto names = d->names(root, path);
    if (!names)
        return false;
    Transaction transaction(d->of(root), Transaction::Kind::Write);
    if (!transaction.isActive())
        return d->databaseFailed(root);
    const auto id = d->findKey(root, *names, path);
    if (!id)
        return false;
    Statement remove(d->of(root), "DELETE FROM key_values WHERE key_id = ?1 AND folded = ?2");
    remove.bind(1, *id);
    remove.bind(2, foldedName(name));
    if (!remove.run())
        return d->databaseFailed(root);
    // A delete that matches no row still succeeds, so sqlite3_changes is what tells that the value
    // was missing.
    if (sqlite3_changes(d->of(root)) == 0)
        return d->fail(QStringLiteral("no value \"%1\" in %2").arg(name, d->fullName(root, path)));
    return d->commit(root, transaction);
}

} // namespace tarn::registry
