// Thin owners for an SQLite connection's statements and transactions, so that every
// early return finalizes and rolls back. Every value reaches SQL as a bound parameter.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

namespace tarn::registry {

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1, as in SQL.
    void bind(int index, qint64 number);
    void bind(int index, const QString& text);
    void bindBlob(int index, const QByteArray& bytes);
    void bindNull(int index);

    // True while a row is ready; false at the end or on an error (see failed()).
    bool step();
    // Runs a statement that returns no rows; true when it completed.
    bool run();
    bool failed() const { return failed_; }

    int columnType(int column) const; // SQLITE_INTEGER, SQLITE_TEXT, ...
    qint64 columnInt(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    QList<QByteArray> boundBlobs_; // held while bound
    bool failed_ = false;
};

// BEGIN IMMEDIATE for writes (takes the write lock at once, so the busy wait happens
// before any work), BEGIN for reads (one consistent snapshot across several queries).
// Rolled back unless commit() succeeded.
class Transaction {
public:
    enum class Kind { Read, Write };
    // Inside a transaction already open on the connection, a savepoint of it: its
    // commit keeps the work for the outer one, a rollback undoes its own work only.
    Transaction(sqlite3* db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return active_; }
    bool commit();

private:
    sqlite3* db_;
    bool nested_ = false;
    bool active_ = false;
};

} // namespace tarn::registry
