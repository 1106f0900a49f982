// Installer package databases: open, views with "?" parameters, fetch, parameterised
// changes, commit and summary information, over libmsi. Every value reaches a
// statement as a parameter of a record, never as text pasted into the SQL.
#pragma once

#include "platform/files/file_handle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

struct _LibmsiDatabase;
struct _LibmsiQuery;
struct _LibmsiRecord;
struct _GInputStream;

namespace tarn::installer {

// One row or one set of parameters: fields numbered from 1; a field holds nothing
// (null), an integer or a text.
class Record {
public:
    Record() = default;
    explicit Record(int fieldCount);
    static Record of(std::initializer_list<QVariant> fields);

    int fieldCount() const { return int(fields_.size()); }
    bool isNull(int field) const;
    QString text(int field) const;        // "" for null; an integer as its digits
    std::optional<int> integer(int field) const;
    void setText(int field, const QString& text);
    void setInteger(int field, int value);
    void setNull(int field);

    const QVector<QVariant>& fields() const { return fields_; }

private:
    void ensure(int field);
    QVector<QVariant> fields_;
};

class Database;

// A query on a database. Execute with parameters for its "?" marks, then fetch rows.
class View {
public:
    ~View();
    View(View&&) noexcept;
    View& operator=(View&&) noexcept;

    bool execute(const Record& parameters = {});
    // The next row; nullopt at the end or after an error (error() tells which).
    std::optional<Record> fetch();
    // The binary stream of field n of the last fetched row (a _Streams Data column).
    std::optional<QByteArray> fetchedStream(int field) const;
    // The same stream to read piece by piece (a GInputStream the caller unrefs);
    // nullptr when the row has none.
    _GInputStream* openFetchedStream(int field) const;
    void close();
    QString error() const { return error_; }

private:
    friend class Database;
    View(_LibmsiQuery* query);
    _LibmsiQuery* query_ = nullptr;
    _LibmsiRecord* lastRow_ = nullptr;
    QString error_;
    QStringList types_;
    bool typesRead_ = false;
};

class Database {
public:
    enum class Mode { ReadOnly, Direct };

    // nullptr and the reason in *error when the package cannot be opened. The package
    // is reached through its folder's handle (below the machine root from the root's
    // handle, never following another account's link) and must be a regular file; the
    // library is given the name of what this process holds, not the path.
    static std::unique_ptr<Database> open(const QString& path, Mode mode, QString* error = nullptr);
    ~Database();

    // A view on a statement; nullopt when the statement is refused (lastError()).
    std::optional<View> openView(const QString& sql);
    // Runs one statement with its parameters; false and lastError() on failure.
    bool execute(const QString& sql, const Record& parameters = {});
    // All rows of a SELECT with its parameters (empty on failure).
    QVector<Record> select(const QString& sql, const Record& parameters = {});
    bool tableExists(const QString& table);
    // Writes the changes into the package file (direct mode).
    bool commit();
    QString lastError() const { return lastError_; }
    QString path() const { return path_; }

    // Summary information: string and integer properties by number (7 template,
    // 9 revision number, 14 page count, 15 word count).
    std::optional<QString> summaryText(int property);
    bool setSummaryText(int property, const QString& value);
    bool setSummaryInteger(int property, int value);

    _LibmsiDatabase* handle() const { return db_; }

private:
    Database(_LibmsiDatabase* db, QString path, files::FileHandle held);
    bool withSummary(const std::function<bool(void*)>& change);
    _LibmsiDatabase* db_;
    QString path_;
    files::FileHandle held_; // the package file, or its folder, that the library reaches by name
    QString lastError_;
};

} // namespace tarn::installer
