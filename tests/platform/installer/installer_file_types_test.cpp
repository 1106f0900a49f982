// File types: registered in the registry, exported to the desktop's databases, repaired
// and removed, and taken out of the databases again when a run dies after building them.
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "desktop_tools.h"
#include "package_fixture.h"
#include "package_rows.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::CreateFileTypeTables;
using testing::edit;
using testing::entriesUnder;
using testing::readAll;
using testing::Statement;
using testing::ScopedVariable;
using testing::StandInTool;

class InstallerFileTypesTest : public testing::TablesPackageRun {};

// Two file types of the main component: ".tdoc" with a ProgId, a media type and two
// verbs; ".tlog" with one verb of its own and no media type (the desktop gets one of the
// product's).
QList<Statement> fileTypeRows()
{
    QList<Statement> rows;
    for (const QString& create : CreateFileTypeTables)
        rows.append({create, {}});
    const QString extension = QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, `ProgId_`, `MIME_`, "
                                             "`Feature_`) VALUES (?, ?, ?, ?, ?)");
    const QString verb = QStringLiteral("INSERT INTO `Verb` (`Extension_`, `Verb`, `Sequence`, `Command`, `Argument`) "
                                        "VALUES (?, ?, ?, ?, ?)");
    rows += {
        {QStringLiteral("INSERT INTO `ProgId` (`ProgId`, `Description`) VALUES (?, ?)"),
         {"Tables.Document", "Tables Document"}},
        {extension, {"tdoc", "MainComp", "Tables.Document", "application/x-tables-document", "Main"}},
        {extension, {"tlog", "MainComp", QVariant(), QVariant(), "Main"}},
        {verb, {"tdoc", "print", 2, "&Print", "/p \"%1\""}},
        {verb, {"tdoc", "open", 1, "&Open", "\"%1\""}},
        {verb, {"tlog", "view", QVariant(), "&View", "--log \"%1\""}},
        {QStringLiteral("INSERT INTO `MIME` (`ContentType`, `Extension_`) VALUES (?, ?)"),
         {"application/x-tables-document", "tdoc"}},
    };
    return rows;
}

TEST_F(InstallerFileTypesTest, FileTypesAreRegisteredExportedToTheDesktopRepairedAndRemoved)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileTypeRows());
    // Installed for one user: the user's classes and desktop folders.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString mimePackage = data + QStringLiteral("/mime/packages/tables-product-tdoc.xml");
    const QString entry = data + QStringLiteral("/applications/tables-product-tdoc-open.desktop");
    const QString logEntry = data + QStringLiteral("/applications/tables-product-tlog-view.desktop");
    registry::Registry reg;
    using registry::Root;
    auto classes = [&](const QString& key, const char* name = "") {
        const auto v = reg.value(Root::CurrentUser, QStringLiteral("Software\\Classes\\") + key, QString::fromLatin1(name));
        return v ? v->text : QStringLiteral("<unset>");
    };
    const QString app = QStringLiteral("C:\\Program Files\\Tables\\app.txt");
    const QMap<QString, QByteArray> before = entriesUnder(root.path());

    // A run killed at its end is rolled back by the next one, the desktop's database too.
    ASSERT_TRUE(runKilled(package, QStringLiteral("RegisterProduct"), {}));
    EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
              result::PackageOpenFailed);
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_EQ(classes(QStringLiteral(".tdoc")), QStringLiteral("<unset>"));
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));

    // Without the tool that builds the desktop's type database the types cannot take
    // effect: the run fails, saying so, and leaves nothing.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(work.path()));
    EXPECT_EQ(installer.installProduct(package, {}), result::InstallFailure);
    qputenv("PATH", path);
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("update-mime-database is not installed")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), before);
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    errors.clear();

    ASSERT_EQ(installer.installProduct(package, {}), result::Success) << errors.join('\n').toStdString();
    auto checkInstalled = [&] {
        EXPECT_EQ(classes(QStringLiteral(".tdoc")), QStringLiteral("Tables.Document"));
        EXPECT_EQ(classes(QStringLiteral(".tdoc"), "Content Type"), QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document")), QStringLiteral("Tables Document"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell")), QStringLiteral("open"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\open")), QStringLiteral("&Open"));
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\open\\command")), "\"" + app + "\" \"%1\"");
        EXPECT_EQ(classes(QStringLiteral("Tables.Document\\shell\\print\\command")), "\"" + app + "\" /p \"%1\"");
        EXPECT_EQ(classes(QStringLiteral(".tlog\\shell\\view\\command")), "\"" + app + "\" --log \"%1\"");
        EXPECT_EQ(classes(QStringLiteral("MIME\\Database\\Content Type\\application/x-tables-document"), "Extension"),
                  QStringLiteral(".tdoc"));
        EXPECT_EQ(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(testing::desktopTypeOf(work.path(), QStringLiteral("TLOG")), QStringLiteral("application/x-tables-product-tlog"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")),
                  QStringLiteral("tables-product-tdoc-open.desktop"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-product-tlog")),
                  QStringLiteral("tables-product-tlog-view.desktop"));
        for (const QString& desktopEntry : {entry, logEntry})
            EXPECT_EQ(testing::desktopTool(QStringLiteral("desktop-file-validate"), {desktopEntry}), QString());
        // The installed program, started in this machine root, with the file where the
        // verb's argument has it.
        const QByteArray exec = "Exec=env -- TARN_ROOT=" + QFile::encodeName(root.path()) + " \""
                                + QFile::encodeName(paths::toNative(app)) + "\"";
        EXPECT_TRUE(readAll(entry).contains(exec + " %f\n")) << readAll(entry).toStdString();
        EXPECT_TRUE(readAll(logEntry).contains(exec + " --log %f\n")) << readAll(logEntry).toStdString();
        // What the entry does (the verb's menu text) and with what (the type's description).
        EXPECT_TRUE(readAll(entry).contains("\nComment=Open (Tables Document)\n")) << readAll(entry).toStdString();
        EXPECT_TRUE(readAll(logEntry).contains("\nComment=View (TLOG file)\n")) << readAll(logEntry).toStdString();
    };
    checkInstalled();

    // A repair writes them again.
    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(reg.deleteValue(Root::CurrentUser, QStringLiteral("Software\\Classes\\.tdoc"), QString()));
    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")}}), result::Success);
    checkInstalled();

    ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    for (const QByteArray& left : entriesUnder(root.path()))
        EXPECT_EQ(left, "<folder>"); // the folders of the machine's standard places stay
    for (const char* key : {".tdoc", ".tlog", "Tables.Document", "MIME"})
        EXPECT_FALSE(reg.keyExists(Root::CurrentUser, QStringLiteral("Software\\Classes\\") + QLatin1String(key))) << key;
    EXPECT_FALSE(QFileInfo::exists(mimePackage));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(logEntry));
    EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")), QStringLiteral("application/x-tables-document"));
    EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")), QString());

    // An extension that would name another key is refused before anything is installed.
    QTemporaryDir other;
    const QString refused = buildPackage(QStringLiteral("tables"), other.path());
    ASSERT_FALSE(refused.isEmpty());
    edit(refused, fileTypeRows()
                      + QList<Statement>{{QStringLiteral("INSERT INTO `Extension` (`Extension`, `Component_`, "
                                                         "`Feature_`) VALUES (?, ?, ?)"),
                                          {"tdoc\\shell", "MainComp", "Main"}}});
    const QMap<QString, QByteArray> removed = entriesUnder(root.path());
    errors.clear();
    EXPECT_EQ(installer.installProduct(refused, {}), result::InstallFailure);
    EXPECT_TRUE(errors.join('\n').contains(QLatin1String("\"tdoc\\shell\" is no plain extension")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(entriesUnder(root.path()), removed);
    EXPECT_FALSE(reg.keyExists(Root::CurrentUser, QStringLiteral("Software\\Classes\\.tdoc")));
}

// A file-type installation killed after it built the desktop's databases and before it
// was kept: the next run's roll-back takes the type out of them again, also where the
// dead run had made the desktop's folders (a data folder of its own here, made by the
// run). The kill falls at the installer's one message between the two: the note that
// the applications folder's cache was not built (its tool, a stand-in, builds it and
// then fails). And a tool the run started dies with the run: a tool left running would
// write its database after the next run's roll-back.
TEST_F(InstallerFileTypesTest, AFileTypeInstallationKilledAfterTheDesktopsDatabasesWereBuiltLeavesNoType)
{
    const QString package = buildPackage(QStringLiteral("tables"), work.path());
    ASSERT_FALSE(package.isEmpty());
    edit(package, fileTypeRows());
    const QString data = work.filePath(QStringLiteral("data"));
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data));
    const QString globs = data + QStringLiteral("/mime/globs2");
    const QString cache = data + QStringLiteral("/applications/mimeinfo.cache");
    const QByteArray entry = "tables-product-tdoc-open.desktop";
    const QString cacheTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    ASSERT_FALSE(cacheTool.isEmpty());
    auto runNext = [&] {
        EXPECT_EQ(installer.installProduct(QDir(work.path()).filePath(QStringLiteral("none.msi")), {}),
                  result::PackageOpenFailed);
    };

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the desktop's folders made by the run" : "the desktop's folders there before");
        {
            const StandInTool failing(work.filePath(QStringLiteral("failing")), QStringLiteral("update-desktop-database"),
                                      "\"" + QFile::encodeName(cacheTool) + "\" \"$@\"\nexit 1\n");
            ASSERT_TRUE(failing.written());
            ASSERT_TRUE(runKilled(package, QStringLiteral("was not brought up to date"), {}));
        }
        // Killed with the type in both databases.
        EXPECT_TRUE(readAll(globs).contains(":*.tdoc\n")) << readAll(globs).toStdString();
        EXPECT_TRUE(readAll(cache).contains(entry)) << readAll(cache).toStdString();
        runNext();
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/mime/packages/tables-product-tdoc.xml")));
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/applications/") + QString::fromLatin1(entry)));
        EXPECT_FALSE(readAll(globs).contains("tdoc")) << readAll(globs).toStdString();
        EXPECT_FALSE(readAll(globs).contains("tlog")) << readAll(globs).toStdString();
        EXPECT_FALSE(readAll(cache).contains("tables-product")) << readAll(cache).toStdString();
        EXPECT_NE(testing::desktopTypeOf(work.path(), QStringLiteral("tdoc")),
                  QStringLiteral("application/x-tables-document"));
        EXPECT_EQ(testing::desktopDefaultFor(QStringLiteral("application/x-tables-document")), QString());
        if (round == 1) {
            ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/mime/packages"))
                        && QDir().mkpath(data + QStringLiteral("/applications")));
        }
    }

    // The run killed while its type database is being built; the stand-in tool says who
    // it is and waits for what never comes.
    const QString pidFile = work.filePath(QStringLiteral("tool.pid"));
    const QString never = work.filePath(QStringLiteral("never"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(never).constData(), 0600), 0);
    {
        const StandInTool hanging(work.filePath(QStringLiteral("hanging")), QStringLiteral("update-mime-database"),
                                  "echo $$ > \"" + QFile::encodeName(pidFile) + "\"\nkill -9 $PPID\nread line < \""
                                      + QFile::encodeName(never) + "\"\n");
        ASSERT_TRUE(hanging.written());
        ASSERT_TRUE(runKilled(package, QStringLiteral("no message says this"), {}));
    }
    const pid_t tool = readAll(pidFile).trimmed().toInt();
    ASSERT_GT(tool, 0) << readAll(pidFile).toStdString();
    const int watch = int(::syscall(SYS_pidfd_open, tool, 0));
    if (watch >= 0) { // else it has gone already
        pollfd gone{watch, POLLIN, 0};
        const bool ended = ::poll(&gone, 1, 60000) == 1;
        EXPECT_TRUE(ended) << "the tool outlived the run that started it";
        if (!ended)
            ::kill(tool, SIGKILL);
        ::close(watch);
    }
    runNext();
    EXPECT_FALSE(readAll(globs).contains("tdoc")) << readAll(globs).toStdString();
}

} // namespace
} // namespace tarn::installer
