// The installer-backed service and ODBC commands carried out by "Apply Changes" in
// packed scripts run by the setup program over a real package: a service becomes a
// unit file in the machine root's service folder, the package's ODBC drivers and data
// sources go to odbcinst. systemctl and odbcinst are recording stand-ins first on PATH.
#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"
#include "tests/platform/installer/package_fixture.h"
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;
using tarn::installer::Database;
using tarn::installer::Record;

namespace {

// Each call's arguments as "[arg]" sequences, one line per call; odbcinst's standard
// input goes on into odbcinst.input.
class ServiceToolStandIns {
public:
    // Writes both recording scripts, then puts their folder ahead of the saved PATH and exports
    // STANDIN_DIR, so every run inside the test reaches these scripts first. In the systemctl
    // script, $3 is the unit, since the setup's calls take the form "[action][--][unit]".
    ServiceToolStandIns()
    {
        // The service manager refuses units whose name says so.
        write("systemctl", "case \"$3\" in *Refused*) echo 'Failed to link unit: Invalid argument' >&2; exit 1 ;; esac\n");
        // Appends, so both the driver call and the data-source call add to one file, and odbcInput
        // shows what each piped in, in order.
        write("odbcinst", "cat >> \"$STANDIN_DIR/odbcinst.input\"\n");
        // Read before the change so the destructor can put it back.
        m_path = qgetenv("PATH");
        // ':' joins the new folder to the old PATH, so the real tools stay reachable after it.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        // The recorder lines write their logs under this variable, so it must be set before any
        // script runs.
        qputenv("STANDIN_DIR", QFile::encodeName(m_dir.path()));
    }
    // Puts PATH back and drops STANDIN_DIR. The member m_dir is destroyed after this body runs,
    // which deletes the scripts and logs.
    ~ServiceToolStandIns()
    {
        qputenv("PATH", m_path);
        qunsetenv("STANDIN_DIR");
    }
    // One line per call. For example, "systemctl stop -- TarnAgent.service" reads back as
    // "[stop][--][TarnAgent.service]". SkipEmptyParts drops the empty tail left by the last
    // newline.
    QStringList calls(const QString& tool) const
    {
        return QString::fromUtf8(ReadAll(m_dir.path() + u'/' + tool + QStringLiteral(".log"))).split(u'\n', Qt::SkipEmptyParts);
    }
    // Everything odbcinst read on standard input, across all its calls.
    QString odbcInput() const { return QString::fromUtf8(ReadAll(m_dir.path() + QStringLiteral("/odbcinst.input"))); }
    // Removes only what the runs wrote. The scripts stay, so the removal run's calls can be
    // checked on their own.
    void clear() const
    {
        for (const char* name : {"systemctl.log", "odbcinst.log", "odbcinst.input"})
            QFile::remove(m_dir.path() + u'/' + QLatin1String(name));
    }

private:
    // Every script starts with the same recorder lines. basename "$0" picks the log name from the
    // script's own name, so one text serves both tools. printf '[%s]' keeps any "%" or backslash
    // in an argument as written.
    void write(const QString& name, const QByteArray& behaviour)
    {
        const QString file = m_dir.path() + u'/' + name;
        WriteAll(file, QByteArray("#!/bin/sh\n"
                                  "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n"
                                  "echo >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n")
                           + behaviour);
        // The execute bit is what lets a PATH lookup run the file.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Removed, with everything in it, when the object goes.
    QTemporaryDir m_dir;
    // PATH as it was before the constructor changed it.
    QByteArray m_path;
};

// The demo package with ODBC rows: a driver on the always-installed main component, a
// data source on a component of "Create ODBC DSN" (A3C), one on a component whose
// command never ran and one whose name cannot be registered.
void addOdbcRows(const QString& package)
{
    QString error;
    // Direct mode. The rows are made permanent by the commit at the end.
    std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct, &error);
    // The error text explains a package that will not open.
    ASSERT_TRUE(db) << error.toStdString();
    const QStringList tables{
        "CREATE TABLE `ODBCDriver` (`Driver` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `Description` "
        "CHAR(255) NOT NULL, `File_` CHAR(72) NOT NULL, `File_Setup` CHAR(72) PRIMARY KEY `Driver`)",
        "CREATE TABLE `ODBCAttribute` (`Driver_` CHAR(72) NOT NULL, `Attribute` CHAR(40) NOT NULL, `Value` CHAR(255) "
        "PRIMARY KEY `Driver_`, `Attribute`)",
        "CREATE TABLE `ODBCDataSource` (`DataSource` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `Description` "
        "CHAR(255) NOT NULL, `DriverDescription` CHAR(255) NOT NULL, `Registration` SHORT NOT NULL PRIMARY KEY "
        "`DataSource`)",
        "CREATE TABLE `ODBCSourceAttribute` (`DataSource_` CHAR(72) NOT NULL, `Attribute` CHAR(32) NOT NULL, `Value` "
        "CHAR(255) PRIMARY KEY `DataSource_`, `Attribute`)",
    };
    // Each CREATE must succeed before any INSERT. lastError names the statement that failed.
    for (const QString& sql : tables)
        ASSERT_TRUE(db->execute(sql)) << db->lastError().toStdString();
    const QString component = "INSERT INTO `Component` (`Component`, `ComponentId`, `Directory_`, `Attributes`, "
                              "`Condition`) VALUES (?, ?, ?, ?, ?)";
    // OdbcOn's condition holds only once A3C is "TRUE", which the script's "Create ODBC DSN" with
    // media-id 3C queues. OdbcOff waits on A9Z, which no command in the script sets.
    ASSERT_TRUE(db->execute(component, Record::of({"OdbcOn", "{A1B2C3D4-0000-4000-8000-0000000000A1}", "INSTALLDIR", 0,
                                                   "A3C=\"TRUE\""})));
    ASSERT_TRUE(db->execute(component, Record::of({"OdbcOff", "{A1B2C3D4-0000-4000-8000-0000000000A2}", "INSTALLDIR", 0,
                                                   "A9Z=\"TRUE\""})));
    // The driver sits on MainComp. The expected odbcinst text shows its File_ key, ToolBin,
    // resolved to the installed tool's native path.
    ASSERT_TRUE(db->execute("INSERT INTO `ODBCDriver` (`Driver`, `Component_`, `Description`, `File_`) VALUES (?, ?, ?, ?)",
                            Record::of({"TarnDrv", "MainComp", "Tarn Meter Driver", "ToolBin"})));
    // Comes out as "FileUsage=1" after the Driver line in the driver's section.
    ASSERT_TRUE(db->execute("INSERT INTO `ODBCAttribute` (`Driver_`, `Attribute`, `Value`) VALUES (?, ?, ?)",
                            Record::of({"TarnDrv", "FileUsage", "1"})));
    const QString source = "INSERT INTO `ODBCDataSource` (`DataSource`, `Component_`, `Description`, "
                           "`DriverDescription`, `Registration`) VALUES (?, ?, ?, ?, ?)";
    // The description becomes the data source's section name ("[Tarn Meters]") and the driver
    // description its Driver value.
    ASSERT_TRUE(db->execute(source, Record::of({"TarnDsn", "OdbcOn", "Tarn Meters", "Tarn Meter Driver", 0})));
    ASSERT_TRUE(db->execute(source, Record::of({"OffDsn", "OdbcOff", "Never", "Tarn Meter Driver", 0})));
    // A ']' in the name would end an ini section header early. The expected odbcinst input holds
    // no section for this source.
    ASSERT_TRUE(db->execute(source, Record::of({"BadDsn", "MainComp", "Bad]Name", "Tarn Meter Driver", 1})));
    // The value is formatted at run time: [ProductName] becomes the header's title, giving
    // "Location=Demo Product data".
    ASSERT_TRUE(db->execute("INSERT INTO `ODBCSourceAttribute` (`DataSource_`, `Attribute`, `Value`) VALUES (?, ?, ?)",
                            Record::of({"TarnDsn", "Location", "[ProductName] data"})));
    // Checked so a package missing these rows fails here, not as a puzzling later expectation.
    ASSERT_TRUE(db->commit());
}

QString header()
{
    // The title is what [ProductName] in the data-source attribute turns into.
    return QStringLiteral("product-code: {5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}\ntitle: Demo Product\n");
}

} // namespace

TEST(PackedInstallerServices, ApplyChangesInstallsTheServiceAsAUnitAndRegistersOdbcAndUndoesItOnRemoval)
{
    // Set up first, so the scripts are on PATH before any setup run starts.
    ServiceToolStandIns standIns;
    QTemporaryDir work;
    // Returns an empty path when the package could not be built.
    const QString package = tarn::installer::testing::buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // The ODBC rows must be in the package before it is handed to the setup through Built.
    addOdbcRows(package);
    Built built;
    built.databaseFile = package;

    SetupFolder f;
    // A Windows path under Program Files. toNative later maps it into the machine root.
    const QString tool = tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::ProgramFiles) + "\\Demo\\tool.bin";
    // TarnAgent is set up fully. The service named "bad name;rm" is refused before any tool call.
    // RefusedAgent gets as far as systemctl. The tenth install field is 2 for TarnAgent and 3 for
    // RefusedAgent: the first is enabled and started, the second only linked. "Create ODBC DSN"
    // makes A3C true for OdbcOn.
    const QString install =
        header() + "> Control Service\n@media-id 1A\n| TarnAgent\n| 3\n"
        + "> Install Service\n@media-id 2B\n| 1\n| " + tool + "\n| 3\n| TarnAgent\n| Tarn Agent\n"
          "| Meters 100% ok\n| 7\n| 8\n| 16\n| 2\n| 11\n| 12\n| NT AUTHORITY\\LocalService\n| secret\n| Tcpip[~]+Group[~]Dhcp[~][~]\n"
        + "> Install Service\n@media-id 5E\n| 1\n| C:\\x.exe\n| 3\n| bad name;rm\n| Bad\n| \n| 7\n| 8\n| 16\n| 2\n| 11\n"
          "| 12\n| \n| \n| \n"
        + "> Install Service\n@media-id 6F\n| 1\n| " + tool + "\n| 3\n| RefusedAgent\n| Refused\n| \n| 7\n| 8\n| 16\n| 3\n"
          "| 11\n| 12\n| \n| \n| \n"
        + "> Create ODBC DSN\n@media-id 3C\n" + Command("Set Variable", {"SVCPASSWORD$QOPF$QOPF$TRUE", "hunter3"})
        + Command("Apply Changes", {"", "RESULT", "TRUE", "FALSE"}) + Keep("RESULT");
    const QString log = work.filePath("setup.log");
    // The DBPASSWORD property is passed on the command line, to check how the log handles it.
    const PackedOutcome installed = RunPackedWith(f, install, {"/s", "/l=" + log, "DBPASSWORD=hunter 4"}, built);
    EXPECT_EQ(installed.kept.value("K_RESULT"), "COMPLETE") << installed.output.toStdString();

    // The service's password is written nowhere; other secrets only to files their owner
    // alone may read, and never to the trace log.
    const QByteArray logText = ReadAll(log);
    // The property's value is masked in the trace log, not left out.
    EXPECT_TRUE(logText.contains("DBPASSWORD=********")) << logText.toStdString();
    for (const char* secret : {"secret", "hunter3", "hunter 4"})
        EXPECT_FALSE(logText.contains(secret)) << secret;
    // Set once any instance-data (.dat) file holds a kept secret.
    bool keptSecret = false;
    const QStringList cacheFiles{"*.par", "*.msi", "*.dat", "*.lan"};
    // Searches the whole machine root, subfolders included, for cache files.
    for (QDirIterator it(f.machineRoot(), cacheFiles, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QByteArray bytes = ReadAll(file);
        // The service password appears in no cached file at all.
        EXPECT_FALSE(bytes.contains("secret")) << file.toStdString();
        if (bytes.contains("hunter3") || bytes.contains("hunter 4")) {
            keptSecret = keptSecret || file.endsWith(".dat");
            // Only owner read and write may remain. ReadUser and WriteUser are Qt's bits for the
            // current user, and they equal the owner bits for files this run made. A file with
            // mode 0644 would leave ReadGroup and ReadOther and fail.
            EXPECT_EQ(QFileInfo(file).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                      QFile::Permissions()) << file.toStdString();
        }
    }
    // RESULT was kept, so instance data exists and holds the variable set by Set Variable.
    EXPECT_TRUE(keptSecret) << "the kept variable is in the instance data";

    const QString toolFile = tarn::paths::toNative(tool);
    ASSERT_TRUE(QFile::exists(toolFile)) << toolFile.toStdString();
    const QString unit = f.machineRoot() + "/systemd/system/TarnAgent.service";
    // The description comes first as a comment line, so its "%" stays literal. The dependency list
    // drops the "+Group" entry and adds ".service" to the rest. ExecStart quotes the native path.
    // The LocalService account runs as nobody.
    EXPECT_EQ(QString::fromUtf8(ReadAll(unit)), "# Meters 100% ok\n"
                                                "[Unit]\n"
                                                "Description=Tarn Agent\n"
                                                "Requires=Tcpip.service Dhcp.service\n"
                                                "After=Tcpip.service Dhcp.service\n"
                                                "\n[Service]\n"
                                                "Type=simple\n"
                                                "ExecStart=\"" + toolFile + "\"\n"
                                                "User=nobody\n"
                                                "\n[Install]\n"
                                                "WantedBy=multi-user.target\n");
    EXPECT_FALSE(ReadAll(unit).contains("secret")) << "a unit file holds no password";
    // Neither refused service leaves a unit. RefusedAgent's file was linked by path, then is gone
    // once the link failed.
    EXPECT_EQ(QDir(f.machineRoot() + "/systemd/system").entryList(QDir::Files), QStringList{"TarnAgent.service"});
    // The order is: stop the running service, enable TarnAgent and link RefusedAgent by file path,
    // then start TarnAgent by unit name.
    EXPECT_EQ(standIns.calls("systemctl"), (QStringList{"[stop][--][TarnAgent.service]", "[enable][--][" + unit + "]",
                                                        "[link][--][" + f.machineRoot() + "/systemd/system/RefusedAgent.service]",
                                                        "[start][--][TarnAgent.service]"}));
    // A refusal is logged with the service's name, and the run goes on.
    EXPECT_TRUE(logText.contains("\"RefusedAgent\" not installed")) << logText.toStdString();
    EXPECT_TRUE(logText.contains("Failed to link unit: Invalid argument")) << logText.toStdString();
    // One call for all drivers, then one for all data sources, each reading its ini text from
    // standard input.
    EXPECT_EQ(standIns.calls("odbcinst"), (QStringList{"[-i][-d][-r]", "[-i][-s][-l][-r]"}));
    // OffDsn is missing because its component's condition never held. BadDsn is missing because
    // its name cannot be a section.
    EXPECT_EQ(standIns.odbcInput(), "[Tarn Meter Driver]\nDriver=" + toolFile + "\nFileUsage=1\n"
                                    "[Tarn Meters]\nDriver=Tarn Meter Driver\nLocation=Demo Product data\n");

    // Clears the logs so only the removal run's calls are compared below.
    standIns.clear();
    // The last two Apply Changes values are swapped from the install run.
    const QString remove = header() + "> Control Service\n@media-id 1A\n| TarnAgent\n| 160\n"
        + "> Create ODBC DSN\n@media-id 3C\n" + Command("Apply Changes", {"", "RESULT", "FALSE", "TRUE"});
    // A removal keeps no instance data: its effects show instead.
    f.build(ScriptHeader() + remove, built);
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    EXPECT_FALSE(QFile::exists(toolFile)) << "the product is removed";
    // Removal stops, then disables by unit name. No link call is made.
    EXPECT_EQ(standIns.calls("systemctl"), (QStringList{"[stop][--][TarnAgent.service]", "[disable][--][TarnAgent.service]"}));
    EXPECT_FALSE(QFile::exists(unit));
    EXPECT_EQ(standIns.calls("odbcinst"),
              (QStringList{"[-u][-s][-l][-n][Tarn Meters]", "[-u][-d][-n][Tarn Meter Driver]"}));
}
