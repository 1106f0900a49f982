// The suite installed by root for all users, as another account meets it: it starts
// TarnQ750 and Quillon from the desktop entries, TarnQ750 talks to the simulated
// regulator and keeps the port the account picked for its next start, all in a place
// of the account's own, while root's machine root stays as it was and closed to it; the
// account's removal is refused, saying who may remove the suite; root's removal from a
// shell whose desktop variables name the folders in another order leaves nothing.
#include "platform/registry/registry.h"
#include "setup/shell/exit_codes.h"
#include "tests/setup/suite/suite_machine.h"
#include "tests/support/local_user.h"
#include "tests/support/patient_replies.h"
#include "tests/support/regsim_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

const QString kAllUsersPassword = QStringLiteral(TARN_INSTALLED_PASSWORD);
const QString kAllUsersProbe = QStringLiteral(TARN_PROBE_LIBRARY);

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeBitsOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every file, folder and link below the machine root but the simulator's (its port link
// and wire log): path -> mode and a digest of its bytes.
QMap<QString, QString> stateOf(const QString& folder)
{
    QMap<QString, QString> state;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(folder + QStringLiteral("/dosdevices")) || path.startsWith(folder + QStringLiteral("/regsim")))
            continue;
        const QFileInfo info(path);
        QString digest;
        if (info.isFile() && !info.isSymLink())
            digest = QString::fromLatin1(QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Sha256).toHex());
        state.insert(path, QString::number(modeBitsOf(path), 8) + u' ' + digest);
    }
    return state;
}

// What differs between two states: each path with what it was and what it is.
QString differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList lines;
    QStringList paths = before.keys() + after.keys();
    paths.removeDuplicates();
    for (const QString& path : paths)
        if (before.value(path) != after.value(path))
            lines.append(path + QStringLiteral(": ") + before.value(path, QStringLiteral("(none)")) + QStringLiteral(" -> ")
                         + after.value(path, QStringLiteral("(none)")));
    return lines.join(u'\n');
}

// The suite's entries in the desktop's first system data folder: file name -> its Exec line.
QMap<QString, QString> execLines()
{
    QMap<QString, QString> lines;
    const QDir folder(qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0) + QStringLiteral("/applications"));
    for (const QString& name : folder.entryList({QStringLiteral("tarnq750-suite-*")}, QDir::Files))
        for (const QByteArray& line : bytesOf(folder.filePath(name)).split('\n'))
            if (line.startsWith("Exec="))
                lines.insert(name, QString::fromUtf8(line.mid(5)));
    return lines;
}

QMap<QString, QString> probeReport(const QString& path)
{
    QMap<QString, QString> report;
    for (const QByteArray& line : bytesOf(path).split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            report.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    return report;
}

// Another account at its desktop: its own ids, home and environment (no machine root
// named, no data folder of its own named), starting a desktop entry's Exec line.
class OtherAccount {
public:
    OtherAccount(const tarn::testing::LocalUser& user, const QString& home) : user_(user), home_(home)
    {
        QDir().mkpath(home);
        ok_ = ::chown(QFile::encodeName(home).constData(), user.uid(), user.gid()) == 0
            && ::chmod(QFile::encodeName(home).constData(), 0700) == 0;
    }
    bool ok() const { return ok_; }
    QString home() const { return home_; }
    QString output() const { return output_; }

    int start(const QString& exec, const QStringList& arguments, const QMap<QString, QString>& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TARN_ROOT", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("USER"), user_.name());
        env.insert(QStringLiteral("LOGNAME"), user_.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // This test is about the programs the setup installed, not about their leaks.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        QString command = exec;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            if (it.key() != QLatin1String("LD_PRELOAD")) {
                env.insert(it.key(), it.value());
                continue;
            }
            // Only the program the entry starts takes the probe: the shell and env before
            // it are not built as it is (under the sanitizers they would not start).
            const qsizetype space = command.indexOf(u' ', command.indexOf(QLatin1String("TARN_ROOT=")));
            if (space < 0)
                return -1;
            command.insert(space + 1, QStringLiteral("env LD_PRELOAD=") + it.value() + u' ');
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home_);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const uid_t uid = user_.uid();
        const gid_t gid = user_.gid();
        process.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + u' ' + arguments.join(u' ')});
        const bool ended = process.waitForFinished(180000);
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        output_ = QString::fromLocal8Bit(process.readAll());
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    const tarn::testing::LocalUser& user_;
    QString home_;
    QString output_;
    bool ok_ = false;
};

void useAnInstallForAllUsers(mode_t administratorsUmask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing for all users and a second account need root";
    const tarn::testing::LocalUser user(QStringLiteral("a"));
    if (!user.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SuiteMachine m;
    ASSERT_EQ(::chmod(QFile::encodeName(m.path(QString())).constData(), 0755), 0);
    // The setup makes the machine root itself, under the administrator's umask.
    ASSERT_TRUE(QDir(m.root()).removeRecursively());
    const mode_t before = ::umask(administratorsUmask);
    const int installed = m.run(m.setupProgram(), {QStringLiteral("/s")});
    ::umask(before);
    ASSERT_EQ(installed, 0) << m.output().toStdString();

    // Programs and folders 0755, every other file 0644, whatever the umask.
    const QString programs = m.root() + QStringLiteral("/drive_c/Program Files/TarnQ750 Suite");
    for (const QString& path : {m.root(), m.root() + QStringLiteral("/drive_c"), programs})
        EXPECT_EQ(modeBitsOf(path), mode_t(0755)) << path.toStdString();
    for (const char* name : {"TarnQ750", "Quillon"})
        EXPECT_EQ(modeBitsOf(programs + u'/' + QLatin1String(name)), mode_t(0755)) << name;
    for (const char* name : {"Default.tarn", "libCELTA10.so"})
        EXPECT_NE(modeBitsOf(programs + u'/' + QLatin1String(name)) & 0044, mode_t(0)) << name;
    EXPECT_EQ(modeBitsOf(m.root() + QStringLiteral("/registry.db")), mode_t(0644));
    const QMap<QString, QString> entries = execLines();
    ASSERT_EQ(entries.keys(), (QStringList{"tarnq750-suite-quillon.desktop", "tarnq750-suite-remove-tarnq750-suite.desktop",
                                           "tarnq750-suite-tarnq750.desktop"}));
    const QString system = qEnvironmentVariable("XDG_DATA_DIRS").section(u':', 0, 0);
    for (const QString& name : entries.keys())
        EXPECT_EQ(modeBitsOf(system + QStringLiteral("/applications/") + name), mode_t(0644)) << name.toStdString();

    // The regulator on COM3, its pseudo-terminal given to the account as the dialout
    // group would give it a serial device.
    tarn::test::RegSimOptions options;
    options.port = 3;
    options.root = m.root();
    tarn::test::RegSim sim(options);
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    const QString terminal = QFileInfo(sim.devicePath()).canonicalFilePath();
    ASSERT_EQ(::chown(QFile::encodeName(terminal).constData(), user.uid(), user.gid()), 0) << terminal.toStdString();
    const QMap<QString, QString> machineBefore = stateOf(m.root());

    OtherAccount account(user, m.path(QStringLiteral("home")));
    ASSERT_TRUE(account.ok());
    const QString report = account.home() + QStringLiteral("/probe.txt");
    QMap<QString, QString> probe = {{QStringLiteral("LD_PRELOAD"), kAllUsersProbe},
                                    {QStringLiteral("TARN_PROBE_REPORT"), report},
                                    {QStringLiteral("TARN_PROBE_PASSWORD"), kAllUsersPassword.toLower()},
                                    // Reply windows as the in-process tests have them: on a
                                    // loaded machine the simulator answers late.
                                    {QStringLiteral("TARN_TIME_SCALE"),
                                     QString::number(tarn::test::PatientReplies::kScale)}};
    // First start: the account picks COM3 in the port dialog and logs on.
    QMap<QString, QString> first = probe;
    first.insert(QStringLiteral("TARN_PROBE_PORT"), QStringLiteral("3"));
    EXPECT_EQ(account.start(entries.value(QStringLiteral("tarnq750-suite-tarnq750.desktop")), {}, first), 0)
        << account.output().toStdString();
    QMap<QString, QString> seen = probeReport(report);
    EXPECT_EQ(seen.value(QStringLiteral("port")), QStringLiteral("COM3")) << bytesOf(report).toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("logon")), QStringLiteral("1")) << bytesOf(report).toStdString()
                                                                          << account.output().toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("box txtVersion_1")), QStringLiteral("1.06.02"));
    // Its next start offers COM3 again, from the account's own registry, and logs on there.
    QFile::remove(report);
    EXPECT_EQ(account.start(entries.value(QStringLiteral("tarnq750-suite-tarnq750.desktop")), {}, probe), 0)
        << account.output().toStdString();
    seen = probeReport(report);
    EXPECT_EQ(seen.value(QStringLiteral("port")), QStringLiteral("COM3")) << bytesOf(report).toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("logon")), QStringLiteral("1")) << bytesOf(report).toStdString();
    EXPECT_TRUE(sim.heard().contains("Read cnf ")) << sim.heard().constData();
    // The pick is the account's own value, in its own root's registry.
    {
        const tarn::registry::Registry own(account.home() + QStringLiteral("/.local/share/tarnq750-suite/registry.db"));
        const auto port = own.value(tarn::registry::Root::CurrentUser, QStringLiteral("Software\\Tallis\\TarnQ750\\CommSettings"),
                                    QStringLiteral("ComPort"));
        EXPECT_EQ(port ? port->text : own.lastError(), QStringLiteral("COM3"));
    }
    // Quillon starts from its entry too and ends as the probe ends it.
    QFile::remove(report);
    QMap<QString, QString> loader = probe;
    loader.remove(QStringLiteral("TARN_PROBE_PASSWORD"));
    EXPECT_EQ(account.start(entries.value(QStringLiteral("tarnq750-suite-quillon.desktop")), {}, loader), 0)
        << account.output().toStdString();
    seen = probeReport(report);
    EXPECT_TRUE(seen.value(QStringLiteral("program")).endsWith(QStringLiteral("/Quillon"))) << bytesOf(report).toStdString();
    EXPECT_EQ(seen.value(QStringLiteral("ended")), QStringLiteral("1")) << account.output().toStdString();

    // The account's removal is refused up front, saying why and who may.
    EXPECT_EQ(account.start(entries.value(QStringLiteral("tarnq750-suite-remove-tarnq750-suite.desktop")), {QStringLiteral("/s")}),
              tarn::setup::kExitStatusOutOfRange);
    EXPECT_TRUE(account.output().contains(QStringLiteral("installed for all users by root")))
        << account.output().toStdString();
    EXPECT_TRUE(account.output().contains(QStringLiteral("only root may"))) << account.output().toStdString();
    EXPECT_FALSE(account.output().contains(QStringLiteral("readonly"))) << account.output().toStdString();

    // Root's machine root is as it was, and the account may write nothing in it.
    EXPECT_EQ(differences(machineBefore, stateOf(m.root())), QString());
    {
        const tarn::testing::ActingAs other(user);
        ASSERT_TRUE(other.ok());
        for (const QString& path : machineBefore.keys())
            EXPECT_NE(::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW), 0)
                << path.toStdString();
    }
    sim.stop();

    // Root removes it from a shell that names the desktop's folders in another order.
    QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':');
    std::reverse(dirs.begin(), dirs.end());
    QProcessEnvironment reordered = m.environment();
    reordered.insert(QStringLiteral("XDG_DATA_DIRS"), dirs.join(u':'));
    const QStringList words = {m.root() + QStringLiteral("/drive_c/ProgramData/{3117E0D3-BB3B-4A27-B0EF-FE8DCC2E301D}/setup"),
                               QStringLiteral("REMOVE=TRUE"), QStringLiteral("MODIFY=FALSE"), QStringLiteral("/s")};
    EXPECT_EQ(m.run(words.first(), words.mid(1), reordered), 0) << m.output().toStdString();
    EXPECT_TRUE(execLines().isEmpty());
    EXPECT_TRUE(m.uninstallString().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(programs));
}

} // namespace

TEST(SuiteForAllUsers, AnotherAccountUsesWhatRootInstalledUnderTheUsualUmask)
{
    useAnInstallForAllUsers(022);
}

TEST(SuiteForAllUsersUnderAStrictUmask, AnotherAccountUsesWhatRootInstalledUnderUmask077)
{
    useAnInstallForAllUsers(077);
}
