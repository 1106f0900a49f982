// The restart commands of packed scripts, run by the setup program as its own process
// against a private bus whose login manager is a stand-in that records each request and
// can refuse it. The autostart folders are the test's own.
#include "platform/registry/registry.h"
#include "tests/setup/files/packed_run.h"
#include "tests/support/private_system_bus.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;
using tarn::registry::Registry;
using tarn::registry::Root;

namespace {

// runValue reads this key from LocalMachine for an all-users run and from CurrentUser otherwise,
// always under the value name kEntryName.
const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
// The eight characters of the packed scripts' product code after its brace.
const QString kEntryName = QStringLiteral("6A1F0C2E");

// Private user and system configuration folders for the runs the test starts.
class ConfigFolders {
public:
    // Both variables are saved before either is overwritten. Runs started while the object lives
    // see the private folders, and the destructor puts the earlier values back.
    ConfigFolders()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            m_previous.append({name, qgetenv(name)});
        // XDG_CONFIG_DIRS lists the private system folder first and keeps /etc/xdg after it, so
        // the private folder is searched before the usual one.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system()) + ":/etc/xdg");
    }
    // qgetenv gives an empty array both for an unset variable and for one set to an empty value,
    // so either case ends up unset here.
    ~ConfigFolders()
    {
        for (const auto& [name, value] : m_previous)
            value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }
    // Both folders lie inside the temporary folder, so their paths are valid only while this
    // object lives and vanish with it.
    QString user() const { return m_dir.path() + QStringLiteral("/user"); }
    QString system() const { return m_dir.path() + QStringLiteral("/system"); }
    // For allUsers false this gives <tmp>/user/autostart/vaqstub-resume-6A1F0C2E.desktop; for true
    // the same name under <tmp>/system.
    QString entry(bool allUsers) const
    {
        return (allUsers ? system() : user()) + QStringLiteral("/autostart/vaqstub-resume-") + kEntryName + QStringLiteral(".desktop");
    }

private:
    // The folder is removed with its contents when the object is destroyed.
    QTemporaryDir m_dir;
    // Each variable name paired with its value from before the constructor ran, read back by the
    // destructor.
    QList<std::pair<const char*, QByteArray>> m_previous;
};

// Gives nullopt when the value is missing under the chosen root, which the tests compare against
// to show an entry is absent; otherwise it gives the value's text.
std::optional<QString> runValue(bool allUsers)
{
    Registry registry;
    const auto value = registry.value(allUsers ? Root::LocalMachine : Root::CurrentUser, kRunKey, kEntryName);
    return value ? std::optional<QString>(value->text) : std::nullopt;
}

// Sets AFTER to "ran" and keeps it, so a kept K_AFTER can read "ran" only if commands after the
// restart were executed.
const QString kAfter = Command("Set Variable", {"AFTER", "ran"}) + Keep("AFTER");

} // namespace

// The same script runs once against a bus that grants the restart and once against one that
// refuses. In both passes exactly one non-interactive request is recorded, and nothing after the
// restart runs.
TEST(PackedReboot, TheLoginManagerIsAskedAndARefusalFailsTheRun)
{
    for (const bool refuse : {false, true}) {
        // A fresh bus on each pass, so the second pass's request list holds only its own request.
        tarn::testing::PrivateSystemBus bus(refuse);
        ASSERT_TRUE(bus.answers()) << bus.error().toStdString();
        SetupFolder f;
        // AFTER is kept before the restart while still unset, so K_AFTER differs from "ran" unless
        // kAfter was executed.
        const PackedOutcome out = RunPacked(f, Keep("AFTER") + Command("Reboot Computer") + kAfter);
        EXPECT_EQ(bus.requests(1), QStringList{"Reboot interactive=false"}) << out.output.toStdString();
        EXPECT_NE(out.kept.value("K_AFTER"), "ran") << "the script ends at the restart";
        // A granted restart needs only a zero exit code; continue skips the checks for a refusal.
        if (!refuse) {
            EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
            continue;
        }
        EXPECT_NE(out.exitCode, 0) << "a refused restart is no success";
        // The login manager's own words follow the setup program's reason after a colon.
        EXPECT_TRUE(out.output.contains("The computer cannot be restarted: the login manager refused the restart: "
                                        "Interactive authentication required."))
            << out.output.toStdString();
    }
}

// Three ways a restart cannot be requested; each must fail the run, stop the script and state its
// reason.
TEST(PackedReboot, ARestartThatCannotBeAskedForSaysWhy)
{
    using tarn::testing::PrivateSystemBus;
    struct Case {
        const char* name;
        PrivateSystemBus::LoginManager manager;
        bool busGone; // the bus's socket points nowhere
        QString reason;
    };
    // The last two reasons are prefixes. The run appends details after the colon or inside the
    // parentheses, and contains() matches only the fixed start.
    const Case cases[] = {
        {"refused", PrivateSystemBus::LoginManager::Refuses, false,
         "The computer cannot be restarted: the login manager refused the restart: Interactive authentication required."},
        {"no login manager", PrivateSystemBus::LoginManager::Absent, false,
         "The computer cannot be restarted: the login manager cannot be reached: "},
        {"no bus", PrivateSystemBus::LoginManager::Absent, true,
         "The computer cannot be restarted: the system bus cannot be reached ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateSystemBus bus(c.manager);
        ASSERT_TRUE(bus.answers()) << bus.error().toStdString();
        // An empty temporary folder, so the socket path inside it names no file.
        QTemporaryDir nowhere;
        if (c.busGone)
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(nowhere.filePath("bus")));
        SetupFolder f;
        const PackedOutcome out = RunPacked(f, Keep("AFTER") + Command("Reboot Computer") + kAfter);
        EXPECT_NE(out.exitCode, 0) << "a restart not done is no success";
        EXPECT_NE(out.kept.value("K_AFTER"), "ran");
        EXPECT_TRUE(out.output.contains(c.reason)) << out.output.toStdString();
        // Only the refusing case may speak of a refusal; the other failures must not be reported
        // as one.
        if (c.manager != PrivateSystemBus::LoginManager::Refuses) {
            EXPECT_FALSE(out.output.contains("refused")) << out.output.toStdString();
        }
    }
}

// For each scope, a Reboot and Resume run leaves a Run value under the matching root and an
// autostart file in the matching folder, and nothing for the other scope. A second run of the same
// program removes both.
TEST(PackedReboot, RebootAndResumeLeavesEntriesThatTheNextRunRemoves)
{
    for (const bool allUsers : {false, true}) {
        tarn::testing::PrivateSystemBus bus;
        ASSERT_TRUE(bus.answers()) << bus.error().toStdString();
        ConfigFolders config;
        SetupFolder f;
        const QString body = Command("Set Variable", {"ALLUSERS", allUsers ? "TRUE" : "FALSE"}) + Keep("ALLUSERS")
            + Command("Reboot and Resume");
        const PackedOutcome out = RunPackedWith(f, body, {"/s", "NAME=two words", "$HOME\\x%"});
        ASSERT_EQ(out.exitCode, 0) << out.output.toStdString();
        EXPECT_EQ(bus.requests(1), QStringList{"Reboot interactive=false"});

        // The program path gets a Z: prefix and backslashes, e.g. /a/b becomes Z:\a\b. The
        // argument with a space gains quotes, while $HOME\x% is stored as given.
        EXPECT_EQ(runValue(allUsers), "Z:" + QString(f.program()).replace('/', '\\') + " /s \"NAME=two words\" $HOME\\x%");
        EXPECT_EQ(runValue(!allUsers), std::nullopt);
        const QString text = QString::fromUtf8(ReadAll(config.entry(allUsers)));
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n")) << text.toStdString();
        // Arguments with a reserved character quoted, with the Exec key's escapes: \$ for
        // "$", \\\\ for "\", %% for "%" (the test's folder holds no reserved character).
        EXPECT_TRUE(text.contains("\nExec=" + f.program() + " /s \"NAME=two words\" \"\\\\$HOME\\\\\\\\x%%\"\n"))
            << text.toStdString();
        // The other scope's autostart file must not have been written.
        EXPECT_FALSE(QFile::exists(config.entry(!allUsers)));

        // The next run removes both before its first command.
        const PackedOutcome next = RunPacked(f, Command("Comment"));
        EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
        EXPECT_EQ(runValue(allUsers), std::nullopt);
        EXPECT_FALSE(QFile::exists(config.entry(allUsers)));
        // The count is still the first run's single request.
        EXPECT_EQ(bus.requests(1).size(), 1) << "the next run asked for no restart";
    }
}

// After a refused restart, neither the user's Run value nor the user's autostart file exists; only
// the user scope is checked here.
TEST(PackedReboot, ARefusedRestartLeavesNoResumeEntry)
{
    tarn::testing::PrivateSystemBus bus(true);
    ASSERT_TRUE(bus.answers()) << bus.error().toStdString();
    ConfigFolders config;
    SetupFolder f;
    const PackedOutcome out = RunPacked(f, Keep("AFTER") + Command("Reboot and Resume"));
    EXPECT_NE(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(bus.requests(1), QStringList{"Reboot interactive=false"});
    EXPECT_EQ(runValue(false), std::nullopt);
    EXPECT_FALSE(QFile::exists(config.entry(false)));
}

TEST(PackedReboot, SecretsStayOutOfTheResumeEntriesAndTheResumedRunTakesTheKeptOnesFromTheInstanceData)
{
    tarn::testing::PrivateSystemBus bus;
    ASSERT_TRUE(bus.answers()) << bus.error().toStdString();
    ConfigFolders config;
    SetupFolder f;
    // The script keeps the password (in instance data its owner alone may read), not the
    // product key.
    const QString body = Command("Set Variable", {"PASSWORD$QOPF$QOPF$TRUE", "$PASSWORD$"}) + Keep("PASSWORD")
        + Command("Reboot and Resume");
    const QString log = f.path("trace.log");
    // PASSWORD and PIDKEY must stay out of both resume entries. NAME must appear in them, and /l=
    // names the trace log that records why each secret was left out.
    const PackedOutcome out = RunPackedWith(f, body, {"/s", "PASSWORD=hunter2", "PIDKEY=1234-5678", "NAME=kept", "/l=" + log});
    ASSERT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("PASSWORD"), "hunter2");

    // All users' entries for an administrator, else the user's.
    const bool allUsers = QFile::exists(config.entry(true));
    const QString entry = QString::fromUtf8(ReadAll(config.entry(allUsers)));
    // The same checks cover the Run value and the autostart file. A missing Run value reads as
    // empty text and then fails the NAME check.
    for (const QString& text : {runValue(allUsers).value_or(QString()), entry}) {
        EXPECT_TRUE(text.contains("NAME=kept")) << text.toStdString();
        for (const char* secret : {"PASSWORD", "hunter2", "PIDKEY", "1234-5678"})
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
    QStringList trace;
    // Each line is trimmed so whole trace lines can be compared exactly, whatever their
    // indentation.
    for (const QString& line : ReadCrLfLines(log))
        trace << line.trimmed();
    EXPECT_TRUE(trace.contains("<ResumeEntry>PASSWORD left out: the resumed run takes it from the instance data</ResumeEntry>"))
        << trace.join('\n').toStdString();
    EXPECT_TRUE(trace.contains("<ResumeEntry>PIDKEY left out: its value was not kept for the resumed run</ResumeEntry>"))
        << trace.join('\n').toStdString();

    // The resumed run, started with what the entry holds, has the password again.
    const PackedOutcome resumed = RunPackedWith(f, body, {"/s", "NAME=kept"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.output.toStdString();
    EXPECT_EQ(resumed.kept.value("K_PASSWORD"), "hunter2");
}
