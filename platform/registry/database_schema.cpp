#include "platform/registry/database_schema.h"

#include "platform/files/below_folder.h"
#include "platform/paths/native_files.h"
#include "platform/registry/held_folder_vfs.h"
#include "platform/registry/registry.h"
#include "platform/registry/sqlite_statement.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::registry {

namespace {

constexpr int kSchemaVersion = 1;

// A writer holds the database for one short transaction; others wait this long for it
// rather than fail.
constexpr int kBusyTimeoutMs = 30000;
constexpr int kBusyRetryPauseMs = 10;

// Keys form a tree by parent id; the six roots are rows with no parent. "folded" is the
// case-folded name that lookups and the uniqueness rule use, "name" the case as created.
// Row ids grow with creation, which gives the listing order.
constexpr const char* kCreateTables[] = {
    "CREATE TABLE keys ("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " UNIQUE (parent, folded))",
    "CREATE TABLE key_values ("
    " id INTEGER PRIMARY KEY,"
    " key_id INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data,"
    " UNIQUE (key_id, folded))",
};

// Why opening failed, and whether only another process's lock stood in the way: that
// is waited out, anything else (a damaged file, one that is no database) ends the open
// at once.
struct OpenFailure {
    QString text;
    bool locked = false;
};

void noteFailure(sqlite3* db, const QString& path, OpenFailure* failure)
{
    failure->text = QStringLiteral("registry database %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    failure->locked = code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool createSchema(sqlite3* db)
{
    for (const char* sql : kCreateTables) {
        if (!execute(db, sql))
            return false;
    }
    for (int i = 0; i < 6; ++i) {
        const QString name = rootName(static_cast<Root>(i));
        Statement insert(db, "INSERT INTO keys (id, parent, name, folded) VALUES (?1, NULL, ?2, ?3)");
        insert.bind(1, rootKeyId(i));
        insert.bind(2, name);
        insert.bind(3, name.toCaseFolded());
        if (!insert.run())
            return false;
    }
    return execute(db, ("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData());
}

std::optional<qint64> singleNumber(sqlite3* db, const char* sql)
{
    Statement query(db, sql);
    if (!query.step())
        return std::nullopt;
    return query.columnInt(0);
}

// Refused: SQLite could not answer (another process may hold the file for a moment);
// Foreign: the file is not a registry this program can use.
enum class SchemaState { Current, Missing, Refused, Foreign };

// Looks at the file without writing to it, so that a refused file stays as it was.
SchemaState inspectSchema(sqlite3* db, const QString& path, OpenFailure* error)
{
    const std::optional<qint64> version = singleNumber(db, "PRAGMA user_version");
    const std::optional<qint64> tables = singleNumber(db, "SELECT count(*) FROM sqlite_master");
    if (!version || !tables) {
        noteFailure(db, path, error);
        return SchemaState::Refused;
    }
    if (*version > kSchemaVersion) {
        error->text = QStringLiteral("registry database %1 was made by a newer version of this program").arg(path);
        return SchemaState::Foreign;
    }
    if (*version == 0 && *tables != 0) {
        error->text = QStringLiteral("%1 is a database of another kind, not a registry").arg(path);
        return SchemaState::Foreign;
    }
    return *version == 0 ? SchemaState::Missing : SchemaState::Current;
}

// The version and the table list read as one snapshot: read apart, another process
// could create the tables between the two reads, and the file would look like a
// database of another kind (tables, but no version yet).
SchemaState inspectSnapshot(sqlite3* db, const QString& path, OpenFailure* error)
{
    Transaction transaction(db, Transaction::Kind::Read);
    if (!transaction.isActive()) {
        noteFailure(db, path, error);
        return SchemaState::Refused;
    }
    return inspectSchema(db, path, error);
}

// Creates the tables inside one write transaction, looking again once it holds the
// lock: a second process that opens the new file at the same time waits for the first
// to finish and then finds the tables made.
SchemaState createSchemaOnce(sqlite3* db, const QString& path, OpenFailure* error)
{
    Transaction transaction(db, Transaction::Kind::Write);
    if (!transaction.isActive()) {
        noteFailure(db, path, error);
        return SchemaState::Refused;
    }
    const SchemaState state = inspectSchema(db, path, error);
    if (state == SchemaState::Refused || state == SchemaState::Foreign)
        return state;
    if ((state == SchemaState::Missing && !createSchema(db)) || !transaction.commit()) {
        noteFailure(db, path, error);
        return SchemaState::Refused;
    }
    return SchemaState::Current;
}

enum class OpenStep { Ready, Refused, Retry };

// Checks the schema, asks for write-ahead logging and makes the tables of a new file.
OpenStep prepareSchema(sqlite3* db, const QString& path, OpenFailure* error)
{
    SchemaState state = inspectSnapshot(db, path, error);
    if (state == SchemaState::Foreign)
        return OpenStep::Refused;
    if (state == SchemaState::Refused)
        return error->locked ? OpenStep::Retry : OpenStep::Refused;
    // Write-ahead logging lets readers go on while another process writes; asking for it
    // again when the file already uses it changes nothing.
    bool journalSet = false;
    {
        Statement journal(db, "PRAGMA journal_mode = WAL");
        journalSet = journal.step();
    }
    if (!journalSet) {
        noteFailure(db, path, error);
        return error->locked ? OpenStep::Retry : OpenStep::Refused;
    }
    if (state == SchemaState::Missing)
        state = createSchemaOnce(db, path, error);
    if (state == SchemaState::Foreign)
        return OpenStep::Refused;
    if (state == SchemaState::Refused)
        return error->locked ? OpenStep::Retry : OpenStep::Refused;
    return OpenStep::Ready;
}

} // namespace

qint64 rootKeyId(int rootIndex)
{
    return rootIndex + 1;
}

namespace {

// The database's folder, opened and held: below the machine root it is reached from the
// root's handle, never by path (paths::OpenFolderAt). The name of the file in it, or
// nullopt with the reason.
std::optional<QByteArray> openFolderOf(const QString& path, files::FileHandle& folder, QString* error)
{
    const QFileInfo file(path);
    QString why;
    folder = paths::OpenFolderAt(file.absolutePath(), files::MissingFolders::Refuse, &why);
    if (!folder) {
        *error = QStringLiteral("registry database %1: %2").arg(path, why);
        return std::nullopt;
    }
    return QFile::encodeName(file.fileName());
}

// The file is never reached through a link (another account that owns the machine root
// could point one at a file of ours), and only a regular file is a registry: a FIFO or
// device in its place would block or feed the open.
bool refuseOtherThanRegularFile(int folder, const QByteArray& name, const QString& path, QString* error)
{
    struct stat found {};
    if (::fstatat(folder, name.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(found.st_mode)) {
        *error = QStringLiteral("registry database %1: %2").arg(path, S_ISLNK(found.st_mode)
                                                                          ? QStringLiteral("it is a symbolic link, which is not followed")
                                                                          : QStringLiteral("it is not a regular file"));
        return true;
    }
    // The same for the files the library keeps beside it (its journal, write-ahead log
    // and shared index), which it opens without following a link but would only call
    // "unable to open": the refusal names the file.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        const QByteArray beside = name + companion;
        if (::fstatat(folder, beside.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(found.st_mode)) {
            *error = QStringLiteral("registry database %1: %2 %3").arg(path, path + QLatin1String(companion),
                                                                      S_ISLNK(found.st_mode)
                                                                          ? QStringLiteral("is a symbolic link, which is not followed")
                                                                          : QStringLiteral("is not a regular file"));
            return true;
        }
    }
    return false;
}

// The journal mode the connection reports after `sql`, in lower case.
QString journalModeAfter(sqlite3* db, const char* sql)
{
    Statement pragma(db, sql);
    return pragma.step() ? pragma.columnText(0).toLower() : QString();
}

// Removes a temporary registry and what the library may have kept beside it.
void removeTemporary(int folder, const QByteArray& temporary)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlinkat(folder, (temporary + suffix).constData(), 0);
}

// A new registry is made whole under a temporary name beside `name` and then given the
// name, so that it reaches the disk with two flushes (the file, then its folder) rather
// than the library's own syncs at each step of making it (some ten): until it has its
// name no run reads it, so the library neither journals nor syncs it, and once it has
// its name it is whole on disk. A crash before that leaves only a temporary file that
// no run trusts; the next start makes the registry again. When it cannot be made this
// way, or another process named its own first, the open goes on as for a file that
// stands, making what is missing in place by the library's own journal.
void makeWholeRegistryFile(int folder, const QByteArray& name)
{
    const QByteArray temporary =
        '.' + name + ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(NameInHeldFolder(folder, temporary).constData(), &db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, HeldFolderVfsName())
        == SQLITE_OK;
    made = made && journalModeAfter(db, "PRAGMA journal_mode = OFF") == QLatin1String("off")
        && execute(db, "PRAGMA synchronous = OFF") && execute(db, "BEGIN") && createSchema(db)
        && execute(db, "COMMIT") && journalModeAfter(db, "PRAGMA journal_mode = WAL") == QLatin1String("wal");
    made = sqlite3_close(db) == SQLITE_OK && made;
    if (made) {
        const files::FileHandle file(::openat(folder, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        made = file && (::fdatasync(file.get()) == 0 || errno == EINVAL) // EINVAL: this file system cannot sync
            && ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0;
    }
    if (!made) {
        removeTemporary(folder, temporary);
        return;
    }
    // Its name on disk too, before a run writes into it what the user could lose. A
    // failed flush loses nothing yet: the first commit syncs the log, and its folder.
    ::fsync(folder);
}

// The connection reaches the file, and the files beside it, through the held folder.
sqlite3* openConnection(const QString& path, int flags, files::FileHandle& folder, QString* error)
{
    const std::optional<QByteArray> name = openFolderOf(path, folder, error);
    if (!name || refuseOtherThanRegularFile(folder.get(), *name, path, error))
        return nullptr;
    struct stat standing {};
    if ((flags & SQLITE_OPEN_CREATE) && ::fstatat(folder.get(), name->constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0
        && errno == ENOENT)
        makeWholeRegistryFile(folder.get(), *name);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(NameInHeldFolder(folder.get(), *name).constData(), &db, flags | SQLITE_OPEN_NOFOLLOW,
                        HeldFolderVfsName())
        != SQLITE_OK) {
        OpenFailure failure;
        if (db)
            noteFailure(db, path, &failure);
        // A pipe or the like put at the name after the check above: the open refused it
        // without waiting, and the refusal says what stands there.
        if (!refuseOtherThanRegularFile(folder.get(), *name, path, error))
            *error = db ? failure.text : QStringLiteral("registry database %1: cannot open").arg(path);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// The reason of a failed open: a pipe or the like that stood, or came to stand, at the
// file's name or beside it is named as such; else the library's own words.
QString failureText(int folder, const QString& path, const QString& libraryText)
{
    QString named;
    return refuseOtherThanRegularFile(folder, QFile::encodeName(QFileInfo(path).fileName()), path, &named) ? named
                                                                                                         : libraryText;
}

} // namespace

sqlite3* openRegistryDatabase(const QString& path, files::FileHandle& folder, QString* error)
{
    sqlite3* db = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, folder, error);
    if (!db)
        return nullptr;
    int keepLog = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    // A commit is durable once the write-ahead log is synced: every commit syncs it here
    // (closeRegistryDatabase relies on that).
    Statement(db, "PRAGMA synchronous = FULL").run();
    // Switching a new file to write-ahead logging while another process opens it too can
    // answer "locked" at once instead of through the busy timeout: a step that a lock
    // stopped is tried again until the same time-out has passed. Any other failure (a
    // damaged file, one that is no database) is final at once.
    QDeadlineTimer deadline(kBusyTimeoutMs);
    for (;;) {
        OpenFailure failure;
        const OpenStep step = prepareSchema(db, path, &failure);
        if (step == OpenStep::Ready)
            return db;
        if (step == OpenStep::Refused || deadline.hasExpired()) {
            *error = failureText(folder.get(), path, failure.text);
            sqlite3_close(db);
            return nullptr;
        }
        QThread::msleep(kBusyRetryPauseMs);
    }
}

sqlite3* openRegistryDatabaseToRead(const QString& path, files::FileHandle& folder, QString* error)
{
    sqlite3* db = openConnection(path, SQLITE_OPEN_READONLY, folder, error);
    if (!db)
        return nullptr;
    OpenFailure failure;
    const SchemaState state = inspectSnapshot(db, path, &failure);
    if (state == SchemaState::Current)
        return db;
    *error = state == SchemaState::Missing ? QStringLiteral("registry database %1 holds no registry yet").arg(path)
                                           : failureText(folder.get(), path, failure.text);
    sqlite3_close(db);
    return nullptr;
}

void closeRegistryDatabase(sqlite3* db)
{
    if (db && sqlite3_total_changes(db) == 0)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

} // namespace tarn::registry
