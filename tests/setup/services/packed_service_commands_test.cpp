// Service, process, share, scheduled-task and access-control commands in packed
// scripts run by the setup program. systemctl, net and crontab are recording
// stand-ins first on PATH, which write each call's arguments as "[arg]" sequences;
// /proc and the access-control lists are real.
#include "tests/setup/files/packed_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/acl.h>

using namespace tarn::setup::testing;

namespace {

const char* const kRecorder = "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n"
                              "echo >> \"$STANDIN_DIR/$(basename \"$0\").log\"\n";

// The stand-ins in a folder of their own, put first on PATH for the tests' runs.
class StandIns {
public:
    StandIns()
    {
        write("systemctl", "for unit; do :; done\n"
                           "case \"$unit\" in\n"
                           "  running-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=running\\n' ;;\n"
                           "  frozen-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=frozen\\n' ;;\n"
                           "  freezing-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=freezing\\n' ;;\n"
                           "  thawing-one.service) printf 'LoadState=loaded\\nActiveState=active\\nFreezerState=thawing\\n' ;;\n"
                           "  stopped-one.service) printf 'LoadState=loaded\\nActiveState=inactive\\n' ;;\n"
                           "  *) printf 'LoadState=not-found\\nActiveState=inactive\\n' ;;\n"
                           "esac\n");
        write("net", "");
        write("crontab", "if [ \"$1\" = -l ]; then\n"
                         "  [ -f \"$STANDIN_DIR/crontab.txt\" ] || { echo 'no crontab for user' >&2; exit 1; }\n"
                         "  cat \"$STANDIN_DIR/crontab.txt\"\n"
                         "else\n"
                         "  cat > \"$STANDIN_DIR/crontab.txt\"\n"
                         "fi\n");
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        qputenv("STANDIN_DIR", QFile::encodeName(m_dir.path()));
    }
    ~StandIns()
    {
        qputenv("PATH", m_path);
        qunsetenv("STANDIN_DIR");
    }

    QStringList calls(const QString& tool) const
    {
        const QString text = QString::fromUtf8(ReadAll(m_dir.path() + u'/' + tool + QStringLiteral(".log")));
        return text.split(u'\n', Qt::SkipEmptyParts);
    }
    QString crontab() const { return QString::fromUtf8(ReadAll(m_dir.path() + QStringLiteral("/crontab.txt"))); }
    void setCrontab(const QByteArray& text) const { WriteAll(m_dir.path() + QStringLiteral("/crontab.txt"), text); }

private:
    void write(const QString& name, const QByteArray& behaviour)
    {
        const QString file = m_dir.path() + u'/' + name;
        WriteAll(file, QByteArray("#!/bin/sh\n") + kRecorder + behaviour);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
};

QString aclText(const QString& native, acl_type_t type)
{
    acl_t acl = acl_get_file(QFile::encodeName(native).constData(), type);
    if (!acl)
        return QStringLiteral("(no list)");
    char* text = acl_to_text(acl, nullptr);
    const QString out = QString::fromLocal8Bit(text);
    acl_free(text);
    acl_free(acl);
    return out;
}

// Each script ends by keeping DONE, so a run that stopped early shows.
PackedOutcome runToEnd(SetupFolder& f, const QString& body)
{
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
    for (const char* unit : {"running-one", "stopped-one", "frozen-one", "freezing-one", "thawing-one", "no-such-one"})
        queried << query + "[" + unit + ".service]";
    EXPECT_EQ(standIns.calls("systemctl"), queried);
}

TEST(PackedServiceCommands, SharesAreMadeAndRemovedWithReadAccessForEveryone)
{
    StandIns standIns;
    SetupFolder f;
    const QString body = Command("Create Share", {"C:\\Shared Data|", "Data Share", "Tarn files"})
        + Command("Create Share", {"C:\\Other", "bad;rm -rf", ""}) + Command("Create Share", {"C:\\Far|\\\\FARAWAY", "Far", ""})
        + Command("Delete Share", {"Data Share"}) + Command("Delete Share", {"--all"});
    runToEnd(f, body);
    EXPECT_EQ(standIns.calls("net"),
              (QStringList{"[usershare][add][Data Share][" + f.machineRoot() + "/drive_c/Shared Data][Tarn files][Everyone:R][guest_ok=n]",
                           "[usershare][delete][Data Share]"}));
}

TEST(PackedServiceCommands, ScheduledTasksLiveInTheCrontabWithEachArgumentQuoted)
{
    StandIns standIns;
    standIns.setCrontab("MAILTO=ops\n");
    SetupFolder f;
    const QString weekly = Command("Schedule Task", {"Tarn Backup", "", "FALSE", "FALSE", "TRUE", "every monday", "3:30 PM",
                                                     "FALSE", "FALSE", "C:\\Work", "C:\\Tools\\backup",
                                                     "\"two words\" 50% it's", "", "secret"});
    runToEnd(f, weekly);
    const QString root = f.machineRoot();
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n# vaqstub task: Tarn Backup\n30 15 * * 1 cd '" + root + "/drive_c/Work' && '" + root
                                      + "/drive_c/Tools/backup' 'two words' '50\\%' 'it'\\''s'\n")
        << standIns.calls("crontab").join(" ").toStdString();
    EXPECT_FALSE(standIns.crontab().contains("secret")) << standIns.calls("crontab").join(" ").toStdString();

    const QString atStart = Command("Schedule Task", {"Tarn Backup", "", "TRUE", "FALSE", "FALSE", "", "", "FALSE", "FALSE", "",
                                                      "C:\\Tools\\backup", "", "", ""})
        + Command("Delete Scheduled Task", {"Other Task", ""}) + Command("Schedule Task", {"bad\ttask"});
    runToEnd(f, atStart);
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n# vaqstub task: Tarn Backup\n@reboot '" + root + "/drive_c/Tools/backup'\n");

    runToEnd(f, Command("Delete Scheduled Task", {"Tarn Backup", ""}));
    EXPECT_EQ(standIns.crontab(), "MAILTO=ops\n");
}

TEST(PackedServiceCommands, AccessRightsAreSetAndReadBackFromTheFoldersList)
{
    SetupFolder f;
    const QString folder = f.machineRoot() + "/drive_c/Acl";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
    runToEnd(f, setAccess("0001", "10", "100") + setAccess("1000", "01", "100"));
    const QString access = aclText(folder, ACL_TYPE_ACCESS);
    EXPECT_TRUE(access.contains("user:nobody:r-x")) << access.toStdString();
    // Full control for everyone stops short of writing.
    EXPECT_TRUE(access.contains("other::r-x")) << access.toStdString();
    EXPECT_TRUE(aclText(folder, ACL_TYPE_DEFAULT).contains("user:nobody:r-x")) << aclText(folder, ACL_TYPE_DEFAULT).toStdString();

    runToEnd(f, setAccess("0000", "00", "001"));
    EXPECT_FALSE(aclText(folder, ACL_TYPE_ACCESS).contains("nobody")) << aclText(folder, ACL_TYPE_ACCESS).toStdString();
    EXPECT_TRUE(aclText(folder, ACL_TYPE_DEFAULT).isEmpty());

    runToEnd(f, setAccess("0001", "10", "110"));
    EXPECT_EQ(aclText(folder, ACL_TYPE_ACCESS), "user::---\ngroup::---\nother::---\n");
}
