// The database file itself: files the registry must refuse, and damage it must report.
#include "platform/registry/held_folder_vfs.h"
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_fixture.h"

#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A file that is no database, or a damaged one, ends the open at once with the file and
// the library's reason (no waiting as for another process's lock); whatever stands in
// the registry's place is left as it is.
TEST(RegistryDatabaseFile, WhatIsNoRegistryFileIsRefusedAtOnceNamingTheFileAndTheReason)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        QString reason;
    };
    const auto writeBytes = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
    };
    const QList<Case> cases = {
        {"text", writeBytes(QByteArray(8192, 'x')), QStringLiteral("file is not a database")},
        {"a database with its header overwritten",
         [](const QString& path) {
             if (!runSql(path, "CREATE TABLE t (a); INSERT INTO t VALUES (1);"))
                 return false;
             QFile f(path);
             return f.open(QIODevice::ReadWrite) && f.write(QByteArray(100, '\0')) == 100;
         },
         QStringLiteral("file is not a database")},
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         QStringLiteral("it is not a regular file")},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }, QStringLiteral("it is not a regular file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const QString path = temp.filePath("registry.db");
        ASSERT_TRUE(c.make(path));
        const QFileInfo before(path);
        const QByteArray bytes = before.isFile() ? fileBytes(path) : QByteArray();
        Registry registry(path);
        EXPECT_FALSE(registry.isOpen());
        EXPECT_EQ(registry.lastError(), QStringLiteral("registry database %1: %2").arg(path, c.reason));
        EXPECT_FALSE(registry.setValue(Root::CurrentUser, "K", "v", Value::fromDWord(1)));
        if (before.isFile()) {
            EXPECT_EQ(fileBytes(path), bytes);
        }
    }
}

// A registry whose making was cut off (the process killed, the machine stopped): what it
// left is never taken for a registry. A new registry is made whole under a temporary
// name and only then named, so a torn one stays a leftover beside the name; an empty
// file at the name, as a making in place leaves it, is made whole. Either way the next
// start works in a whole registry, in the form in which several programs share it.
TEST(RegistryDatabaseFile, ARegistryWhoseMakingWasCutOffIsMadeWholeOnTheNextStart)
{
    QTemporaryDir source;
    const QString whole = source.filePath("whole.db");
    ASSERT_TRUE(runSql(whole, "PRAGMA journal_mode = WAL; CREATE TABLE keys (a); INSERT INTO keys VALUES (1);"));
    const QByteArray torn = fileBytes(whole).left(1500);
    struct Case {
        const char* what;
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a torn new registry beside its name", ".registry.db.new-5eed", torn},
        {"an empty file at its name", "registry.db", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        const QString path = temp.filePath("registry.db");
        {
            QFile left(temp.filePath(QLatin1String(c.name)));
            ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write(c.bytes) == c.bytes.size());
        }
        {
            Registry registry(path);
            ASSERT_TRUE(registry.isOpen()) << registry.lastError().toStdString();
            ASSERT_TRUE(registry.setValue(Root::CurrentUser, "K", "v", Value::fromDWord(7)));
        }
        Registry again(path);
        EXPECT_EQ(again.value(Root::CurrentUser, "K", "v"), Value::fromDWord(7)) << again.lastError().toStdString();
        // The header's file format bytes: 2 and 2 for a database kept with a write-ahead log.
        EXPECT_EQ(fileBytes(path).mid(18, 2), QByteArray("\x02\x02", 2));
        if (QLatin1String(c.name) != QLatin1String("registry.db")) {
            EXPECT_EQ(fileBytes(temp.filePath(QLatin1String(c.name))), c.bytes);
        }
    }
}

// An administrator's program opens a registry database in a folder that another account
// owns, who has put a link in its place to a file of the administrator's.
// A machine root that a program makes first (named by TARN_ROOT, or the account's
// default one) is the account's alone, and so the registry made in it, under the usual
// umask that would leave both readable by every account.
TEST(RegistryDatabaseFile, AMachineRootMadeFirstIsTheAccountsAlone)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedRoot = qgetenv("TARN_ROOT");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const bool rootWasSet = qEnvironmentVariableIsSet("TARN_ROOT");
    const bool dataWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const mode_t savedMask = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    const struct {
        const char* how;
        QString tarnRoot;
        QString root;
    } cases[] = {
        {"named by TARN_ROOT", temp.filePath("named/root"), temp.filePath("named/root")},
        {"the account's default", QString(), temp.filePath("data/tarnq750-suite")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.tarnRoot.isEmpty())
            qunsetenv("TARN_ROOT");
        else
            qputenv("TARN_ROOT", QFile::encodeName(c.tarnRoot));
        qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath("data")));
        {
            Registry registry;
            ASSERT_TRUE(registry.setValue(Root::CurrentUser, QStringLiteral("Software\\Gadget"), QStringLiteral("Colour"),
                                          Value::fromString("blue")))
                << registry.lastError().toStdString();
            EXPECT_EQ(modeOf(c.root), mode_t(0700));
        }
        // The folders above the root are made as any folder is.
        EXPECT_EQ(modeOf(QFileInfo(c.root).path()), mode_t(0755));
    }
    ::umask(savedMask);
    if (rootWasSet)
        qputenv("TARN_ROOT", savedRoot);
    else
        qunsetenv("TARN_ROOT");
    if (dataWasSet)
        qputenv("XDG_DATA_HOME", savedData);
    else
        qunsetenv("XDG_DATA_HOME");
}

TEST(RegistryDatabaseFile, ALinkPlantedAsTheRegistryIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "opening as root a second account's folder needs root";
    const tarn::testing::LocalUser owner(QStringLiteral("g"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    QTemporaryDir root, guarded;
    ASSERT_EQ(::chown(QFile::encodeName(root.path()).constData(), owner.uid(), owner.gid()), 0);
    const QString path = root.filePath("registry.db");
    const QString target = guarded.filePath("made-by-root.db");
    {
        const tarn::testing::ActingAs attacker(owner);
        ASSERT_TRUE(attacker.ok());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    }
    Registry registry(path);
    EXPECT_FALSE(registry.isOpen());
    EXPECT_EQ(registry.lastError(),
              QStringLiteral("registry database %1: it is a symbolic link, which is not followed").arg(path));
    EXPECT_FALSE(registry.setValue(Root::LocalMachine, "K", "v", Value::fromDWord(1)));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

// A pipe that takes the place of the database, or of a file the library keeps beside
// it, after the registry looked at what stands there: the library's own open, through
// the held folder, refuses it at once instead of waiting for a writer, for a writing
// and for a reading connection. Each open runs in a child process that an alarm ends
// should it wait after all.
TEST(RegistryDatabaseFile, APipeSwappedInBeforeTheLibrarysOpenIsRefusedWithoutWaiting)
{
    struct Case {
        const char* what;
        const char* before; // the database as it stood, SQL run on it; none for no file
        const char* pipe;   // the name the pipe takes
    };
    const Case cases[] = {
        {"the database", nullptr, "registry.db"},
        {"the write-ahead log", "PRAGMA journal_mode = WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1);",
         "registry.db-wal"},
        {"the rollback journal", "CREATE TABLE t (a); INSERT INTO t VALUES (1);", "registry.db-journal"},
    };
    for (const Case& c : cases) {
        for (const int flags : {SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, SQLITE_OPEN_READONLY}) {
            SCOPED_TRACE(std::string(c.what) + (flags == SQLITE_OPEN_READONLY ? ", reading" : ", writing"));
            QTemporaryDir temp;
            if (c.before) {
                ASSERT_TRUE(runSql(temp.filePath("registry.db"), c.before));
            }
            ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath(QLatin1String(c.pipe))).constData(), 0600), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::alarm(60);
                const int folder = ::open(QFile::encodeName(temp.path()).constData(), O_RDONLY | O_DIRECTORY);
                sqlite3* db = nullptr;
                const bool opened = sqlite3_open_v2(NameInHeldFolder(folder, "registry.db").constData(), &db,
                                                    flags | SQLITE_OPEN_NOFOLLOW, HeldFolderVfsName())
                    == SQLITE_OK;
                const bool read = opened && sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr)
                    == SQLITE_OK;
                ::_exit(read ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_FALSE(WIFSIGNALED(status)) << "the open waited on the pipe";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the pipe was read as a database";
        }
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
