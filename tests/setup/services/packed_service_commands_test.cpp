// Service, process, share, scheduled-task and access-control commands in packed
// scripts run by the setup program. systemctl, net and crontab are recording
// stand-ins first on PATH, which write each call's arguments as "[arg]" sequences;
// /proc and the access-control lists are real.
#include "tests/setup/files/packed_run.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// Appends each argument as "[arg]", then one newline, to <tool>.log in STANDIN_DIR. Every call
// therefore reads back as one line, and basename "$0" lets the same text serve every tool.
const char* const kRecorder = "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n"
                              "echo >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n";

// The stand-ins in a folder of their own, put first on PATH for the tests' runs.
class StandIns {
public:
    // Writes the three scripts, then puts their folder first on PATH and exports STANDIN_DIR. The
    // recorder needs that variable at every call.
    StandIns()
    {
        // The empty loop leaves $unit holding the last argument, the unit name after "--". Each
        // known name prints its property lines. Any other name reports LoadState=not-found.
        write("systemctl", "for unit; do :; done\n"
                           "case \"$unit\" in\n"
                           "  running-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=running\\n' ;;\n"
                           "  frozen-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=frozen\\n' ;;\n"
                           "  freezing-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=freezing\\n' ;;\n"
                           "  thawing-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=thawing\\n' ;;\n"
                           "  stopped-one.service) printf 'LoadState=loaded\\nActiveState=inactive\\n' ;;\n"
                           "  *) printf 'LoadState=not-found\\nActiveState=inactive\\n' ;;\n"
                           "esac\n");
        // net only records its arguments.
        write("net", "");
        // Checked in this order for "-l": the unreadable marker first, then a missing table ("no
        // crontab for user"), and only then the stored text. Any other call replaces crontab.txt
        // with its standard input.
        write("crontab", "if [ \"$1\" = -l ]; then\n"
                         "  [ -f \"$STANDIN_DIR/crontab.unreadable\" ] && { echo 'crontab: cannot open' >&2; exit 1; }\n"
                         "  [ -f \"$STANDIN_DIR/crontab.txt\" ] || { echo 'no crontab for user' >&2; exit 1; }\n"
                         "  cat \"$STANDIN_DIR/crontab.txt\"\n"
                         "else\n"
                         "  cat > \"$STANDIN_DIR/crontab.txt\"\n"
                         "fi\n");
        // Saved so the destructor can put PATH back.
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        qputenv("STANDIN_DIR", QFile::encodeName(m_dir.path()));
    }
    // Restores PATH and drops STANDIN_DIR. The scripts and logs go with m_dir afterwards.
    ~StandIns()
    {
        qputenv("PATH", m_path);
        qunsetenv("STANDIN_DIR");
    }

    // One entry per call, in call order. The empty text after the last newline is dropped.
    QStringList calls(const QString& tool) const
    {
        const QString text = QString::fromUtf8(ReadAll(m_dir.path() + u'/' + tool + QStringLiteral(".log")));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }
    QString crontab() const { return QString::fromUtf8(ReadAll(m_dir.path() + QStringLiteral("/crontab.txt"))); }
    // Gives crontab -l a table to list, as an existing user's table.
    void setCrontab(const QByteArray& text) const { WriteAll(m_dir.path() + QStringLiteral("/crontab.txt"), text); }
    // crontab -l then fails as it does when the spool cannot be read.
    void makeCrontabUnreadable() const { WriteAll(m_dir.path() + QStringLiteral("/crontab.unreadable"), ""); }

private:
    // The shebang comes first, then the recorder, then the tool's behaviour, so every call is
    // logged before it answers.
    void write(const QString& name, const QByteArray& behaviour)
    {
        const QString file = m_dir.path() + u'/' + name;
        WriteAll(file, QByteArray("#!/bin/sh\n") + kRecorder + behaviour);
        // Owner-only, with the execute bit that a PATH lookup needs.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

// Returns the list as acl_to_text writes it, one entry per line. It returns "(no list)" when
// acl_get_file fails. A folder without default entries yields an empty list whose text is empty,
// which the access test relies on.
QString aclText(const QString& native, acl_type_t type)
{
    acl_t acl = acl_get_file(QFile::encodeName(native).constData(), type);
    if (!acl)
        return QStringLiteral("(no list)");
    char* text = acl_to_text(acl, nullptr);
    // Copied into a QString before the library's text is freed.
    const QString out = QString::fromLocal8Bit(text);
    // Both the text and the list are released with acl_free.
    acl_free(text);
    acl_free(acl);
    return out;
}

// The program a task starts, installed in the machine root: a run as root schedules
// only a program that is there and that no other account could have changed.
QString installTaskProgram(SetupFolder& f, const QString& below = QStringLiteral("Tools/backup"))
{
    const QString program = f.machineRoot() + "/drive_c/" + below;
    EXPECT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    // A script that does nothing, made executable, is enough for the task to be scheduled.
    WriteAll(program, "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// Each script ends by keeping DONE, so a run that stopped early shows.
PackedOutcome runToEnd(SetupFolder& f, const QString& body)
{
    // The caller's script must run through to Set Variable for K_DONE to read "yes". A script that
    // stopped early fails both checks below.
    PackedOutcome out = RunPacked(f, body + Command("Set Variable", {"DONE", "yes"}) + Keep("DONE"));
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_DONE"), "yes") << out.output.toStdString();
    return out;
}

} // namespace

TEST(PackedServiceCommands, ServiceStatesAndProcessesComeFromTheServiceManagerAndProc)
{
    StandIns standIns;
    SetupFolder f;
    // Two names never reach systemctl: "bad;name", which cannot be a service name, and the check
    // aimed at \\FARAWAY. "Check Process" for SETUP looks for the setup program itself in /proc.
    const QString body = Command("Check Service", {"running-one", "", "RUNNING"}) + Keep("RUNNING")
        + Command("Check Service", {"stopped-one", "", "STOPPED"}) + Keep("STOPPED")
        + Command("Check Service", {"frozen-one", "", "FROZEN"}) + Keep("FROZEN")
        + Command("Check Service", {"freezing-one", "", "FREEZING"}) + Keep("FREEZING")
        + Command("Check Service", {"thawing-one", "", "THAWING"}) + Keep("THAWING")
        + Command("Check Service", {"no-such-one", "", "MISSING"}) + Keep("MISSING")
        + Command("Check Service", {"bad;name", "", "BAD"}) + Keep("BAD")
        + Command("Check Service", {"running-one", "\\\\FARAWAY", "REMOTE"}) + Keep("REMOTE")
        + Command("Check Process", {"SETUP", "SELF"}) + Keep("SELF")
        + Command("Check Process", {"no-such-program.exe", "OTHER"}) + Keep("OTHER");
    const PackedOutcome out = runToEnd(f, body);
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    // Freezer states map to pause states: frozen to PAUSED, freezing to PAUSE_PENDING, thawing to
    // CONTINUE_PENDING. A not-found unit, a refused name and a remote check all give NOTINSTALLED.
    const QMap<QString, QString> expected{{"K_RUNNING", "RUNNING"},    {"K_STOPPED", "STOPPED"},
                                          {"K_FROZEN", "PAUSED"},      {"K_FREEZING", "PAUSE_PENDING"},
                                          {"K_THAWING", "CONTINUE_PENDING"},
                                          {"K_MISSING", "NOTINSTALLED"}, {"K_BAD", "NOTINSTALLED"},
                                          {"K_REMOTE", "NOTINSTALLED"},  {"K_SELF", "TRUE"},
                                          {"K_OTHER", "FALSE"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(out.kept.value(it.key()), it.value()) << it.key().toStdString();
    // The name that is no service name never reached the command line.
    const QString query = "[show][--property=LoadState][--property=ActiveState][--property=FreezerState][--]";
    QStringList queried;
    // Only the six plain local names, each once, in script order. The process checks make no
    // systemctl call either.
    for (const char* unit : {"running-one", "stopped-one", "frozen-one", "freezing-one", "thawing-one", "no-such-one"})
        queried << query + "[" + unit + ".service]";
    EXPECT_EQ(standIns.calls("systemctl"), queried);
}

TEST(PackedServiceCommands, SharesAreMadeAndRemovedWithReadAccessForEveryone)
{
    StandIns standIns;
    SetupFolder f;
    // A trailing "|" with nothing after it marks a local folder, so the share is made. "bad;rm
    // -rf" as a share name, the share on \\FARAWAY and the deletion of "--all" all lead to no net
    // call.
    const QString body = Command("Create Share", {"C:\\Shared Data|", "Data Share", "Tarn files"})
        + Command("Create Share", {"C:\\Other", "bad;rm -rf", ""}) + Command("Create Share", {"C:\\Far|\\\\FARAWAY", "Far", ""})
        + Command("Delete Share", {"Data Share"}) + Command("Delete Share", {"--all"});
    runToEnd(f, body);
    // "--" ends net's options before the share name. The path is the native folder, "S-1-1-0:R"
    // grants read to everyone, and guests are refused.
    EXPECT_EQ(standIns.calls("net"),
              (QStringList{"[usershare][add][--][Data Share][" + f.machineRoot() + "/drive_c/Shared Data][Tarn files][S-1-1-0:R][guest_ok=n]",
                           "[usershare][delete][--][Data Share]"}));
}

// The real net, pointed at a user-share folder of the test's own: a remark that looks
// like an option stays a remark, and a folder with a line break is never passed on.
TEST(PackedServiceCommands, NetTakesEveryShareArgumentAsWhatItIs)
{
    // This is the real program, not a recorder, so the test skips where it is not installed.
    const QString net = QStandardPaths::findExecutable("net");
    if (net.isEmpty())
        GTEST_SKIP() << "net (Samba) is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "user shares of a folder of the test's own need root here";
    QTemporaryDir samba;
    ASSERT_TRUE(samba.isValid());
    const QString shares = samba.path() + "/usershares";
    ASSERT_TRUE(QDir().mkpath(shares));
    // The user-share folder is owner-only, as net expects of it.
    ASSERT_TRUE(QFile::setPermissions(shares, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Points user shares at the test's own folder and allows up to ten shares.
    WriteAll(samba.path() + "/smb.conf", ("[global]\nusershare path = " + shares + "\nusershare max shares = 10\n").toUtf8());
    // net first on PATH reads the test's configuration.
    WriteAll(samba.path() + "/net", ("#!/bin/sh\nexec '" + net + "' --configfile='" + samba.path() + "/smb.conf' \"$@\"\n").toUtf8());
    QFile::setPermissions(samba.path() + "/net", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Saved here and put back after the last run.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(samba.path()) + ':' + path);

    SetupFolder f;
    ASSERT_TRUE(QDir().mkpath(f.machineRoot() + "/drive_c/Shared"));
    ASSERT_TRUE(QDir().mkpath(f.machineRoot() + "/drive_c/Shared\r\nx")); // what $NEWLINE$ becomes
    // The remark is an option-like text that must arrive as the comment. The second folder's path
    // holds a line break, which the run must refuse.
    runToEnd(f, Command("Create Share", {"C:\\Shared|", "tarnshare", "--configfile=/etc/passwd"})
                    + Command("Create Share", {"C:\\Shared$NEWLINE$x|", "tarnbroken", ""}));
    const QString share = QString::fromUtf8(ReadAll(shares + "/tarnshare"));
    // The comment line in the share file holds the remark as given.
    EXPECT_TRUE(share.contains("\ncomment=--configfile=/etc/passwd\n")) << share.toStdString();
    EXPECT_TRUE(share.contains("\npath=" + f.machineRoot() + "/drive_c/Shared\n")) << share.toStdString();
    EXPECT_TRUE(share.contains("\nusershare_acl=S-1-1-0:R")) << share.toStdString();
    // The folder with the line break was never shared.
    EXPECT_FALSE(QFileInfo::exists(shares + "/tarnbroken"));

    runToEnd(f, Command("Delete Share", {"tarnshare"}));
    EXPECT_FALSE(QFileInfo::exists(shares + "/tarnshare"));
    qputenv("PATH", path);
}

TEST(PackedServiceCommands, ScheduledTasksLiveInTheCrontabWithEachArgumentQuoted)
{
    StandIns standIns;
    // An entry the setup did not make, which every step must keep.
    standIns.setCrontab("MAILTO=ops\n");
    SetupFolder f;
    installTaskProgram(f);
    // "every monday" at "3:30 PM" becomes "30 15 * * 1". The working folder becomes a "cd '...'
    // &&" prefix. Each argument is single-quoted: double quotes group "two words", a "%" closes
    // the quote and goes in as \%, and a "'" goes in as '\''. The last value, a password, is
    // written nowhere.
    const QString weekly = Command("Schedule Task", {"Tarn Backup", "", "FALSE", "FALSE", "TRUE", "every monday", "3:30 PM",
                                                     "FALSE", "FALSE", "C:\\Work", "C:\\Tools\\backup",
                                                     "\"two words\" 50% it's", "", "secret"});
    runToEnd(f, weekly);
    const QString root = f.machineRoot();
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n# vaqstub task: Tarn Backup\n30 15 * * 1 cd '" + root + "/drive_c/Work' && '" + root
                                      + "/drive_c/Tools/backup' 'two words' '50'\\%'' 'it'\\''s'\n")
        << standIns.calls("crontab").join(" ").toStdString();
    EXPECT_FALSE(standIns.crontab().contains("secret")) << standIns.calls("crontab").join(" ").toStdString();

    // A task of the same name replaces the earlier entry, and its TRUE third value gives an
    // "@reboot" line. Deleting a task that does not exist changes nothing. A name with a tab is
    // refused, and the run still goes on to DONE.
    const QString atStart = Command("Schedule Task", {"Tarn Backup", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                                      "C:\\Tools\\backup", "", "", ""})
        + Command("Delete Scheduled Task", {"Other Task", ""}) + Command("Schedule Task", {"bad\ttask"});
    runToEnd(f, atStart);
    // One marker line and one command line for the task, still after the foreign entry.
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n# vaqstub task: Tarn Backup\n@reboot '" + root + "/drive_c/Tools/backup'\n");

    runToEnd(f, Command("Delete Scheduled Task", {"Tarn Backup", ""}));
    // Deleting removes both of the task's lines and keeps the rest.
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n");
}

// What cron does with a command before the shell sees it: a backslash pairs with the
// character after it, and only a paired "%" loses its backslash; the first unpaired
// "%" ends the command (the rest goes to its standard input).
QString asCronPassesIt(const QString& command)
{
    // For example, "'50'\%''" comes out as "'50'%''", and "c:\'" keeps its backslash pair. A lone
    // backslash at the very end is kept as written.
    QString out;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        // A backslash pairs with the next character only if there is one.
        if (c == u'\\' && i + 1 < command.size()) {
            const QChar next = command.at(++i);
            out += next == u'%' ? QString(next) : QString(c) + next;
        } else if (c == u'%') {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

TEST(PackedServiceCommands, ScheduledArgumentsReachTheProgramAsWrittenThroughCronAndTheShell)
{
    StandIns standIns;
    SetupFolder f;
    // The program writes its arguments, each in brackets, into the file "printed".
    const QString program = f.machineRoot() + "/drive_c/Tools/args";
    const QString printed = f.path("printed");
    ASSERT_TRUE(QDir().mkpath(f.machineRoot() + "/drive_c/Tools"));
    WriteAll(program, ("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + printed + "'\n").toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // In the C++ literal, "\\" is one backslash. The single quotes in the text are kept as
    // characters and do not group words.
    runToEnd(f, Command("Schedule Task", {"Args", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                          "C:\\Tools\\args", "a\\%b 50% \\%% c:\\ 'q'", "", ""}));
    const QStringList lines = standIns.crontab().split(u'\n', Qt::SkipEmptyParts);
    // One line for the task marker and one for the command, since the table started empty.
    ASSERT_EQ(lines.size(), 2) << standIns.crontab().toStdString();
    ASSERT_TRUE(lines.at(1).startsWith("@reboot ")) << lines.at(1).toStdString();
    // mid(8) drops "@reboot " (eight characters), leaving just the command cron would hand on.
    const QString command = asCronPassesIt(lines.at(1).mid(8));
    // Runs the command the way cron would, through /bin/sh -c.
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", command}), 0) << command.toStdString();
    // Each argument arrives exactly as written in the script, backslashes and "%" included.
    EXPECT_EQ(QString::fromUtf8(ReadAll(printed)), "[a\\%b][50%][\\%%][c:\\]['q']") << command.toStdString();
}

// Root's crontab runs its tasks with root's rights: a program in a folder of the machine
// root that was opened to another account (as the access commands can) is not
// scheduled, and the trace log names the folder and its owner.
TEST(PackedServiceCommands, RootSchedulesNoProgramAnotherAccountCouldChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    // The LocalUser object makes a second local account for this test.
    tarn::testing::LocalUser account(QStringLiteral("t"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    StandIns standIns;
    standIns.setCrontab("MAILTO=ops\n");
    SetupFolder f;
    // The program sits in a folder that is handed over just below.
    installTaskProgram(f, "Shared/backup");
    const QString shared = f.machineRoot() + "/drive_c/Shared";
    // The folder now belongs to the other account, which could replace the program inside it.
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), account.uid(), account.gid()), 0);
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(
        f, Command("Schedule Task", {"Tarn Backup", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                     "C:\\Shared\\backup", "", "", ""})
            + Command("Set Variable", {"DONE", "yes"}) + Keep("DONE"),
        {"/s", "/l=" + log});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_DONE"), "yes") << outcome.output.toStdString();
    // Nothing was scheduled. The run still reached DONE.
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n");
    const QString traced = QString::fromUtf8(ReadAll(log));
    // canonicalPath resolves any link in the folder's path, as the message does.
    EXPECT_TRUE(traced.contains("Schedule Task: " + QDir(shared).canonicalPath() + ": it belongs to " + account.name()))
        << traced.toStdString();
}

TEST(PackedServiceCommands, ACrontabThatCannotBeReadIsNeverReplaced)
{
    StandIns standIns;
    // An entry that must survive untouched.
    standIns.setCrontab("MAILTO=ops\n17 * * * * precious-job\n");
    // From here on every "crontab -l" fails, though the file is still there.
    standIns.makeCrontabUnreadable();
    SetupFolder f;
    installTaskProgram(f);
    runToEnd(f, Command("Schedule Task", {"Tarn Backup", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                          "C:\\Tools\\backup", "", "", ""})
                    + Command("Delete Scheduled Task", {"Tarn Backup", ""}));
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n17 * * * * precious-job\n");
    // Each of the two commands listed the table once, and neither wrote one back.
    EXPECT_EQ(standIns.calls("crontab"), (QStringList{"[-l]", "[-l]"})) << "nothing was written";
}

// The real crontab, for a second local account who has none yet (the setup runs crontab
// as that account through a wrapper first on PATH, so root's own crontab is never
// touched): "no crontab for" is no failure, and the task is read back as written.
TEST(PackedServiceCommands, TheRealCrontabOfAUserWhoHadNoneGetsTheTask)
{
    const QString crontab = QStandardPaths::findExecutable("crontab");
    const QString runuser = QStandardPaths::findExecutable("runuser");
    if (crontab.isEmpty() || runuser.isEmpty())
        GTEST_SKIP() << "crontab (cron) or runuser is not installed";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making the second local user needs root";
    tarn::testing::LocalUser user(QStringLiteral("c"));
    if (!user.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    // The wrapper runs the real crontab as the test user through runuser.
    QTemporaryDir wrapper;
    ASSERT_TRUE(wrapper.isValid());
    WriteAll(wrapper.path() + "/crontab",
             ("#!/bin/sh\nexec '" + runuser + "' -u '" + user.name() + "' -- '" + crontab + "' \"$@\"\n").toUtf8());
    QFile::setPermissions(wrapper.path() + "/crontab", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(wrapper.path()) + ':' + path);
    // Reads the user's table directly, without the wrapper, waiting up to 60 seconds.
    auto readBack = [&] {
        QProcess list;
        list.start(runuser, {"-u", user.name(), "--", crontab, "-l"});
        list.waitForFinished(60000);
        return QString::fromUtf8(list.readAllStandardOutput());
    };

    SetupFolder f;
    installTaskProgram(f);
    runToEnd(f, Command("Schedule Task", {"Tarn Backup", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                          "C:\\Tools\\backup", "50%", "", ""}));
    // The user had no table, so the task's two lines are all it holds. "50%" is quoted as
    // '50'\%''.
    EXPECT_EQ(readBack(), "# vaqstub task: Tarn Backup\n@reboot '" + f.machineRoot() + "/drive_c/Tools/backup' '50'\\%''\n");
    runToEnd(f, Command("Delete Scheduled Task", {"Tarn Backup", ""}));
    // After the deletion, at most whitespace is left.
    EXPECT_EQ(readBack().trimmed(), "");

    // Removes the user's table so the account keeps none, then restores PATH.
    QProcess::execute(crontab, {"-r", "-u", user.name()});
    qputenv("PATH", path);
}

TEST(PackedServiceCommands, AccessRightsAreSetAndReadBackFromTheFoldersList)
{
    SetupFolder f;
    const QString folder = f.machineRoot() + "/drive_c/Acl";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 0700, so all the other entries the test sees come from the commands.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Builds sixteen values: path, four account flags, the named account, two rights flags, three
    // mode flags, then five fixed values. For example, setAccess("0001", "10", "100") grants
    // nobody read access.
    auto setAccess = [](const QString& accounts, const QString& rights, const QString& modes) {
        // accounts: everyone, current user, authenticated, named; rights: read, full;
        // modes: grant, empty, remove
        QStringList p{"C:\\Acl"};
        for (QChar c : accounts)
            p << (c == u'1' ? "TRUE" : "FALSE");
        p << "nobody";
        for (QChar c : rights + modes)
            p << (c == u'1' ? "TRUE" : "FALSE");
        p << "TRUE" << "FALSE" << "FALSE" << "FALSE" << "FALSE";
        return Command("Set Access Control", p);
    };
    // Read access for nobody, then full control for everyone.
    runToEnd(f, setAccess("0001", "10", "100") + setAccess("1000", "01", "100"));
    const QString access = aclText(folder, ACL_TYPE_ACCESS);
    EXPECT_TRUE(access.contains("user:nobody:r-x")) << access.toStdString();
    // Full control for everyone stops short of writing.
    EXPECT_TRUE(access.contains("other::r-x")) << access.toStdString();
    // The default list, which new entries in the folder inherit, gets nobody too.
    EXPECT_TRUE(aclText(folder, ACL_TYPE_DEFAULT).contains("user:nobody:r-x")) << aclText(folder, ACL_TYPE_DEFAULT).toStdString();

    // Remove mode for nobody takes it out of the access list and empties the default list.
    runToEnd(f, setAccess("0000", "00", "001"));
    EXPECT_FALSE(aclText(folder, ACL_TYPE_ACCESS).contains("nobody")) << aclText(folder, ACL_TYPE_ACCESS).toStdString();
    EXPECT_TRUE(aclText(folder, ACL_TYPE_DEFAULT).isEmpty());

    // Grant, then empty, in one command: only the three base entries remain, all without rights,
    // owner included.
    runToEnd(f, setAccess("0001", "10", "110"));
    EXPECT_EQ(aclText(folder, ACL_TYPE_ACCESS), "user::---\ngroup::---\nother::---\n");
}

TEST(PackedServiceCommands, AnAccessChangeRefusedOnALinkIsNamedInTheTraceLogWithItsReason)
{
    SetupFolder f;
    const QString target = f.path("outside");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(f.machineRoot() + "/drive_c"));
    const QString link = f.machineRoot() + "/drive_c/AclLink";
    // A link inside the machine root that points at a folder outside it.
    ASSERT_TRUE(QFile::link(target, link));
    // Recorded so the target's list can be shown unchanged.
    const QString before = aclText(target, ACL_TYPE_ACCESS);

    // Everyone gets read access, then the list is emptied: both refused at the link.
    f.build(ScriptHeader() + Command("Set Access Control", {"C:\\AclLink", "TRUE", "FALSE", "FALSE", "FALSE", "nobody", "TRUE",
                                                            "FALSE", "TRUE", "TRUE", "FALSE", "TRUE", "FALSE", "FALSE",
                                                            "FALSE", "FALSE"}));
    const QString log = f.path("trace.log");
    // The refusal does not make the run fail.
    EXPECT_EQ(f.run({"/s", "/l=" + log}), 0) << f.output().toStdString();
    QStringList trace;
    // The log's lines end in CR LF. Trimming each line lets whole lines be compared.
    for (const QString& line : ReadCrLfLines(log))
        trace << line.trimmed();
    EXPECT_TRUE(trace.contains("Set Access Control: \"" + link + "\" was left as it was: it is a link, which is never followed"))
        << trace.join('\n').toStdString();
    // The link was not followed, so the outside folder's list is as it was.
    EXPECT_EQ(aclText(target, ACL_TYPE_ACCESS), before);
}
