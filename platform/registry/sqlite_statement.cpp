/*
 * Wraps prepared statements and transactions on one SQLite connection. A Statement records any
 * failed prepare, bind or step in failed_, and step() then does nothing, so a caller can bind and
 * run in sequence and check once at the end. A Transaction opens a real transaction when the
 * connection is in autocommit mode and a savepoint otherwise, and rolls back from its destructor
 * unless commit() succeeded.
 */
#include "platform/registry/sqlite_statement.h"

#include <sqlite3.h>

namespace tarn::registry {

Statement::Statement(sqlite3* db, const char* sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        failed_ = true;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, qint64 number)
{
    if (stmt_ && sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK)
        failed_ = true;
}

void Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // An empty QByteArray may hand out a null pointer, which SQLite would store as NULL.
    static const char empty[] = "";
    const char* data = utf8.isEmpty() ? empty : utf8.constData();
    if (stmt_ && sqlite3_bind_text(stmt_, index, data, int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
}

void Statement::bindBlob(int index, const QByteArray& bytes)
{
    if (!stmt_)
        return;
    // A zero-length blob rather than NULL, so an empty binary value stays binary. The
    // bytes are held with the statement rather than copied: a product's record of many
    // files is a blob of tens of megabytes.
    if (!bytes.isEmpty())
        boundBlobs_.append(bytes);
    const int rc = bytes.isEmpty()
        ? sqlite3_bind_zeroblob(stmt_, index, 0)
        : sqlite3_bind_blob(stmt_, index, boundBlobs_.constLast().constData(), int(bytes.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        failed_ = true;
}

void Statement::bindNull(int index)
{
    if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        failed_ = true;
}

bool Statement::step()
{
    if (!stmt_ || failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failed_ = true;
    return false;
}

bool Statement::run()
{
    // A statement that yields a row also counts as success here; only an error result from step
    // marks failure.
    step();
    return !failed_;
}

int Statement::columnType(int column) const
{
    return sqlite3_column_type(stmt_, column);
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QString Statement::columnText(int column) const
{
    // The text is fetched before its byte count, the order SQLite asks for, so the count matches
    // the UTF-8 form just produced.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return QString::fromUtf8(data, size);
}

QByteArray Statement::columnBlob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return QByteArray(data, size);
}

// sqlite3_get_autocommit returns 0 while a transaction is open, which marks this one as nested; a
// nested one ignores kind, since the outer transaction already holds its lock.
Transaction::Transaction(sqlite3* db, Kind kind) : db_(db), nested_(sqlite3_get_autocommit(db) == 0)
{
    const char* sql = nested_ ? "SAVEPOINT inner" : kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN";
    active_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Transaction::~Transaction()
{
    if (active_)
        sqlite3_exec(db_, nested_ ? "ROLLBACK TO inner; RELEASE inner" : "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit()
{
    if (!active_)
        return false;
    if (sqlite3_exec(db_, nested_ ? "RELEASE inner" : "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false; // still active: the destructor rolls back
    active_ = false;
    return true;
}

} // namespace tarn::registry
