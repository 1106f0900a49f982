// The program runs in packed scripts run by the setup program: the child's exit code
// comes back, its arguments arrive exactly as Windows splits them, and a light-mode
// setup runs as a setup program of its own.
#include "platform/process/desktop_exec.h"
#include "tests/setup/files/packed_run.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"
#include "tools/scriptpack/script_packer.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// A native path in the form the script uses: the Linux root is drive Z.
QString windowsForm(const QString& native)
{
    return "Z:" + QString(native).replace(u'/', u'\\');
}

// A light-mode setup that ends with the code of its command line when the archive
// library lies beside it, else with 3.
QByteArray lightSetupScript()
{
    QString error;
    const QByteArray packed = tarn::scriptpack::PackScript(
        ScriptHeader() + Command("Does File/Folder Exist", {"LIB", "$EXEDIR$libvaq.so", "TRUE"})
            + Command("If", {"LIB", "0", "TRUE", "FALSE"}) + Command("Terminate with Exit Code", {"$CODE$"})
            + Command("End") + Command("Terminate with Exit Code", {"3"}),
        &error);
    EXPECT_FALSE(packed.isEmpty()) << error.toStdString();
    return packed;
}

QStringList linesOf(const QString& native)
{
    QString text = QString::fromUtf8(ReadAll(native));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace

TEST(PackedProgramRuns, TheChildsExitCodeAndItsArgumentsComeBackExactly)
{
    SetupFolder f;
    const QString child = windowsForm(QStringLiteral(EXIT_WITH_FILE));
    const QString out = f.path("args.txt");
    const QString parameters = "\"" + out
        + "\" 7 \"two  words\" \"say \\\"hi\\\"\" tab\\path \"\" a\"b c\"d \"x\"\"y\"";
    const QString body = Command("Run Program", {child, "TRUE", parameters, "TRUE", "CODE"}) + Keep("CODE")
        + Command("Run Program", {child, "TRUE", "\"" + f.path("later.txt") + "\" 3", "FALSE", "LATER"})
        + Keep("LATER") + Command("Run Program", {"Z:\\no\\such\\program", "TRUE", "", "TRUE", "MISSING"})
        + Keep("MISSING");
    const PackedOutcome outcome = RunPacked(f, body);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "7");
    EXPECT_EQ(outcome.kept.value("K_LATER"), "259");
    EXPECT_EQ(outcome.kept.value("K_MISSING"), "-1");
    const QStringList expected{"7", "two  words", "say \"hi\"", "tab\\path", "", "ab cd", "x\"y"};
    EXPECT_EQ(linesOf(out), expected);
}

TEST(PackedProgramRuns, RunProgramAsStartsTheProgramOrGivesItsFailureCode)
{
    SetupFolder f;
    const QString child = windowsForm(QStringLiteral(EXIT_WITH_FILE));
    const QString out = f.path("as.txt");
    const QString body = Command("Run Program As", {child, "", "\"" + out + "\" 5 \"a b\"", "9", "", "",
                                                    "", "CODE", "TRUE", ""})
        + Keep("CODE")
        + Command("Run Program As",
                  {child, "", "\"" + out + "\" 6", "0", "no-such-account-x", "pw", "", "NOBODY", "TRUE", ""})
        + Keep("NOBODY");
    const PackedOutcome outcome = RunPacked(f, body);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "5");
    // Root may switch accounts but the account is unknown; anyone else may not switch.
    EXPECT_EQ(outcome.kept.value("K_NOBODY"), geteuid() == 0 ? "-3" : "-2");
    EXPECT_EQ(linesOf(out), (QStringList{"5", "a b"}));
}

TEST(PackedProgramRuns, RunLightModeSetupRunsTheScriptAsASetupProgramAndPutsTheScriptBack)
{
    SetupFolder f;
    const QString light = f.path("light");
    ASSERT_TRUE(QDir().mkpath(light));
    const QByteArray inner = lightSetupScript();
    ASSERT_FALSE(inner.isEmpty());
    const QString script = light + "/light.vaq";
    WriteAll(script, inner);
    WriteZip(light + "/light.res", {{"readme.txt", "light\r\n"}});
    WriteAll(light + "/light.msi", "installer database stand-in");

    const QString body = Command("Run Light Mode Setup", {windowsForm(script), "CODE", "/s CODE=42", "TRUE"})
        + Keep("CODE") + Command("Run Light Mode Setup", {windowsForm(light + "/none.vaq"), "NONE", "/s", "TRUE"})
        + Keep("NONE");
    const PackedOutcome outcome = RunPacked(f, body);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "42") << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_NONE"), "-1");
    EXPECT_EQ(ReadAll(script), inner) << "the script file is back as it was";
    EXPECT_EQ(QDir(light).entryList(QDir::Files, QDir::Name), (QStringList{"light.msi", "light.res", "light.vaq"}))
        << "the built program, its library copy and the kept script are gone";
}

TEST(PackedProgramRuns, RunLightModeSetupLeavesAScriptAloneWhoseKeptCopyExists)
{
    SetupFolder f;
    const QString script = f.path("light.vaq");
    WriteAll(script, "script");
    WriteAll(script + ".nox", "an older kept copy");
    const PackedOutcome outcome = RunPacked(
        f, Command("Run Light Mode Setup", {windowsForm(script), "CODE", "/s", "TRUE"}) + Keep("CODE"));
    EXPECT_EQ(outcome.kept.value("K_CODE"), "-1");
    EXPECT_EQ(ReadAll(script), "script");
    EXPECT_EQ(ReadAll(script + ".nox"), "an older kept copy");
}

// A pipe at the script's name (another account's, in a folder that account may change)
// neither holds the run until a writer comes nor counts as a script: the run goes on,
// the command answers -1, and the trace log says why.
TEST(PackedProgramRuns, RunLightModeSetupRefusesAPipeAtTheScriptsName)
{
    SetupFolder f;
    const QString script = f.path("light.vaq");
    ASSERT_EQ(::mkfifo(QFile::encodeName(script).constData(), 0666), 0);
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(
        f, Command("Run Light Mode Setup", {windowsForm(script), "CODE", "/s", "TRUE"}) + Keep("CODE"), {"/s", "/l=" + log});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "-1");
    const QString traced = QString::fromUtf8(ReadAll(log));
    EXPECT_TRUE(traced.contains(QRegularExpression(QRegularExpression::escape(script) + "[^\\n]*not a regular file")))
        << traced.toStdString();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(script).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe stays";
}

// What others put beside the script stays as it was: a planted link at the built
// program's name is never written through, and a library of that name is neither
// replaced nor deleted.
TEST(PackedProgramRuns, RunLightModeSetupTouchesNothingItDidNotMake)
{
    SetupFolder f;
    const QString victim = f.path("victim.txt");
    WriteAll(victim, "precious");
    const QString plantedLink = f.path("linked");
    ASSERT_TRUE(QDir().mkpath(plantedLink));
    ASSERT_TRUE(QFile::link(victim, plantedLink + "/light.vaq.to"));
    const QString plantedLibrary = f.path("library");
    ASSERT_TRUE(QDir().mkpath(plantedLibrary));
    WriteAll(plantedLibrary + "/libvaq.so", "another library");

    for (const QString& folder : {plantedLink, plantedLibrary}) {
        const QString script = folder + "/light.vaq";
        WriteAll(script, "script");
        RunPacked(f, Command("Run Light Mode Setup", {windowsForm(script), "CODE", "/s", "TRUE"}) + Keep("CODE"));
        EXPECT_EQ(ReadAll(script), "script") << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(script + ".nox")) << folder.toStdString();
    }
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_TRUE(QFileInfo(plantedLink + "/light.vaq.to").isSymLink());
    EXPECT_EQ(ReadAll(plantedLibrary + "/libvaq.so"), "another library");
}

// An administrator runs light-mode setups from a machine root whose drive C: is opened
// to another account, who has planted links in it: at the script's folder, at the script, at the
// names of the kept script, of the built program and of the library copy. None of
// them is followed, replaced or removed, each refusal is traced with its path and
// reason, and the administrator's own link still leads where it points.
TEST(PackedProgramRuns, RunLightModeSetupFollowsNoLinkOfTheMachineRootsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as root over a second account's machine root needs root";
    tarn::testing::LocalUser owner(QStringLiteral("l"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SetupFolder f;
    const QByteArray inner = lightSetupScript();
    ASSERT_FALSE(inner.isEmpty());
    // The owner reaches the root through the test's folder, which only root may change;
    // the root is root's alone, its drive C: opened to the owner (as a script's permission
    // commands can).
    ASSERT_EQ(::chmod(QFile::encodeName(f.path("")).constData(), 0711), 0);
    ASSERT_TRUE(QDir().mkpath(f.machineRoot() + "/drive_c"));
    ASSERT_EQ(::chown(QFile::encodeName(f.machineRoot() + "/drive_c").constData(), owner.uid(), owner.gid()), 0);
    QTemporaryDir outside;
    WriteAll(outside.filePath("light.vaq"), inner);
    WriteAll(outside.filePath("victim.txt"), "precious");
    // A light-mode setup needs its resources and installer database beside it.
    const auto layOut = [&inner](const QString& folder) {
        WriteAll(folder + "/light.vaq", inner);
        WriteZip(folder + "/light.res", {{"readme.txt", "light\r\n"}});
        WriteAll(folder + "/light.msi", "installer database stand-in");
    };
    QTemporaryDir moved; // the administrator's own folder, linked into the root by root
    layOut(moved.path());

    const QString driveC = f.machineRoot() + "/drive_c/";
    {
        const tarn::testing::ActingAs acting(owner);
        ASSERT_TRUE(acting.ok());
        for (const char* folder : {"light", "linked", "kept", "built", "library"})
            ASSERT_TRUE(QDir().mkpath(driveC + folder));
        for (const char* folder : {"light", "kept", "built", "library"})
            layOut(driveC + folder);
        ASSERT_TRUE(QFile::link(outside.path(), driveC + "planted"));
        ASSERT_TRUE(QFile::link(outside.filePath("light.vaq"), driveC + "linked/light.vaq"));
        ASSERT_TRUE(QFile::link(outside.filePath("victim.txt"), driveC + "kept/light.vaq.nox"));
        ASSERT_TRUE(QFile::link(outside.filePath("made"), driveC + "built/light.vaq.to"));
        ASSERT_TRUE(QFile::link(outside.filePath("libvaq.so"), driveC + "library/libvaq.so"));
    }
    ASSERT_TRUE(QFile::link(moved.path(), driveC + "mine"));
    const QMap<QString, QByteArray> before = tarn::test::TestTreeEntries(outside.path());
    const QStringList ownersFolders{"light", "linked", "kept", "built", "library"};
    QMap<QString, QMap<QString, QByteArray>> ownersBefore;
    for (const QString& folder : ownersFolders)
        ownersBefore.insert(folder, tarn::test::TestTreeEntries(driveC + folder));

    // Each refusal the trace log must hold: the entry below drive_c and why.
    struct Refusal {
        QString entry;
        QString because;
    };
    struct Case {
        const char* variable;
        const char* folder;
        QString result;
        QList<Refusal> refusals;
    };
    const QString foreignLink = QStringLiteral("link of another account");
    const QString owners = QStringLiteral("it belongs to ") + owner.name();
    const Case cases[] = {
        // Built in the owner's folder, the program is the owner's to change: root does not start it.
        {"OWN", "light", "-1", {{"light", owners}}},
        {"MINE", "mine", "42", {}},
        {"FOLDER", "planted", "-1", {{"planted", foreignLink}}},
        {"SCRIPT", "linked", "-1", {{"linked/light.vaq", foreignLink}}},
        {"KEPT", "kept", "-1", {{"kept/light.vaq.nox", foreignLink}}},
        {"BUILT", "built", "-1", {{"built/light.vaq.to", foreignLink}}},
        // No copy of the library is made through the link, and the program is not started.
        {"LIBRARY", "library", "-1", {{"library/libvaq.so", foreignLink}, {"library", owners}}},
    };
    QString body;
    for (const Case& c : cases)
        body += Command("Run Light Mode Setup", {QStringLiteral("C:\\%1\\light.vaq").arg(c.folder), c.variable,
                                                 "/s CODE=42", "TRUE"})
            + Keep(c.variable);
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    const QString traced = QString::fromUtf8(ReadAll(log));
    for (const Case& c : cases) {
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_") + c.variable), c.result) << c.variable;
        for (const Refusal& r : c.refusals) {
            const QString line = "Run Light Mode Setup: " + driveC + r.entry;
            EXPECT_TRUE(traced.contains(QRegularExpression(QRegularExpression::escape(line) + "[^\\n]*"
                                                           + QRegularExpression::escape(r.because))))
                << c.variable << "\n" << traced.toStdString();
        }
    }
    EXPECT_EQ(tarn::test::TestTreeEntries(outside.path()), before) << "nothing outside the machine root changed";
    for (const QString& folder : ownersFolders)
        EXPECT_EQ(tarn::test::TestTreeEntries(driveC + folder), ownersBefore.value(folder))
            << folder.toStdString() << ": every script is back, the owner's links stay, nothing built or copied is left";
    EXPECT_EQ(QDir(moved.path()).entryList(QDir::Files, QDir::Name), (QStringList{"light.msi", "light.res", "light.vaq"}));
    EXPECT_EQ(ReadAll(moved.filePath("light.vaq")), inner);
}

// A document goes to the desktop's opener; one it cannot open gives -1, and the trace
// log says why (the opener's own words go to standard error only).
TEST(PackedProgramRuns, RunProgramOpensADocumentThroughTheDesktopsOpener)
{
    SetupFolder f;
    QTemporaryDir standIns;
    const QString log = standIns.path() + "/xdg-open.log";
    const QString opener = standIns.path() + "/xdg-open";
    WriteAll(opener, ("#!/bin/sh\ncase \"$1\" in *unopened*) echo \"xdg-open: no method available\" >&2; exit 3;; esac\n"
                      "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + log + "'\necho >> '" + log + "'\n")
                         .toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(standIns.path()) + ':' + path);

    const QString document = f.path("read me.txt");
    WriteAll(document, "hello");
    const QString unopened = f.path("unopened.dat");
    WriteAll(unopened, "data");
    const QString body = Command("Run Program", {windowsForm(document), "FALSE", "--not-for-the-opener", "TRUE", "CODE"})
        + Keep("CODE") + Command("Run Program", {windowsForm(unopened), "FALSE", "", "TRUE", "UNOPENED"}) + Keep("UNOPENED");
    const QString trace = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + trace});
    qputenv("PATH", path);
    EXPECT_EQ(outcome.kept.value("K_CODE"), "0") << outcome.output.toStdString();
    EXPECT_EQ(linesOf(log), QStringList{"[" + document + "]"});
    EXPECT_EQ(outcome.kept.value("K_UNOPENED"), "-1") << outcome.output.toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadAll(trace))
                    .contains("Run Program: " + unopened
                              + ": it may not be executed (no execute permission), so it was handed to xdg-open, which "
                                "could not open it: no program on this machine opens it (exit status 3)"))
        << ReadAll(trace).toStdString();
}

// A run as root starts no program that another account could have changed: neither by
// "Run Program" (the shell's way, a desktop entry included) nor by "Run Program As"
// (the suite's way to start its program after setup), whether the program is that
// account's, lies in a folder the script opened to it, or is its link to root's own
// program, nor by root's own desktop entry that starts such a program (directly or
// through env). Each refusal answers the command's failure code and is named in the
// trace log; root's own program in root's folder still runs, and so does the one root's
// entry starts.
TEST(PackedProgramRuns, RootStartsNoProgramAnotherAccountCouldChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    tarn::testing::LocalUser account(QStringLiteral("p"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SetupFolder f;
    const QString driveC = f.machineRoot() + "/drive_c/";
    const QString started = f.path("started");
    ASSERT_TRUE(QDir().mkpath(started));
    const auto program = [&](const QString& below, const QString& name) {
        ASSERT_TRUE(QDir().mkpath(driveC + below));
        const QString file = driveC + below + "/" + name;
        WriteAll(file, ("#!/bin/sh\ntouch '" + started + "/" + name + "'\nexit 7\n").toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                        | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther);
    };
    const auto giveToAccount = [&](const QString& below) {
        ASSERT_EQ(::lchown(QFile::encodeName(driveC + below).constData(), account.uid(), account.gid()), 0);
    };
    program("Tools", "mine");
    program("Tools", "theirs");
    giveToAccount("Tools/theirs");
    // A folder opened to the account, as the access commands of a script can.
    program("Shared", "inshared");
    giveToAccount("Shared");
    ASSERT_TRUE(QFile::link(driveC + "Tools/mine", driveC + "Shared/linked"));
    giveToAccount("Shared/linked");
    WriteAll(driveC + "Shared/start.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\n");
    giveToAccount("Shared/start.desktop");
    // Root's own entries in root's folder: what they start decides.
    program("Tools", "byentry");
    const auto entry = [&](const QString& name, const QString& exec) {
        WriteAll(driveC + "Tools/" + name, ("[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\n").toUtf8());
    };
    entry("own.desktop", tarn::process::DesktopExecValue(driveC + "Tools/byentry", {}));
    entry("theirs.desktop", tarn::process::DesktopExecValue(driveC + "Tools/theirs", {"%f"}, 0));
    entry("theirsenv.desktop", tarn::process::DesktopExecValueInRoot(f.machineRoot(), driveC + "Tools/theirs", {}));
    // The desktop's opener, standing in: it starts what the entry's Exec line says.
    QTemporaryDir standIns;
    const QString opener = standIns.path() + "/xdg-open";
    WriteAll(opener, "#!/bin/sh\neval \"$(sed -n 's/^Exec=//p' \"$1\" | sed 's/%f//')\"\nexit 0\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(standIns.path()) + ':' + path);

    struct Case {
        const char* variable;
        QString command; // "Run Program" or "Run Program As"
        QString program; // below drive_c
        QString result;
        QString refused; // the entry below drive_c the trace log names, and why
        QString because;
    };
    const QString belongs = QStringLiteral("it belongs to ") + account.name();
    const QString run = QStringLiteral("Run Program");
    const QString runAs = QStringLiteral("Run Program As");
    const Case cases[] = {
        {"MINE", run, "Tools/mine", "7", {}, {}},
        {"MINEAS", runAs, "Tools/mine", "7", {}, {}},
        {"THEIRS", run, "Tools/theirs", "-1", "Tools/theirs", belongs},
        {"THEIRSAS", runAs, "Tools/theirs", "-11", "Tools/theirs", belongs},
        {"SHARED", run, "Shared/inshared", "-1", "Shared", belongs},
        {"SHAREDAS", runAs, "Shared/inshared", "-11", "Shared", belongs},
        {"LINKED", run, "Shared/linked", "-1", "Shared/linked", "link of another account"},
        {"ENTRY", run, "Shared/start.desktop", "-1", "Shared", belongs},
        {"OWNENTRY", run, "Tools/own.desktop", "0", {}, {}},
        {"THEIRSENTRY", run, "Tools/theirs.desktop", "-1", "Tools/theirs.desktop", driveC + "Tools/theirs: " + belongs},
        {"THEIRSENVENTRY", run, "Tools/theirsenv.desktop", "-1", "Tools/theirsenv.desktop",
         driveC + "Tools/theirs: " + belongs},
    };
    QString body;
    for (const Case& c : cases) {
        const QString windows = "C:\\" + QString(c.program).replace(u'/', u'\\');
        body += c.command == run ? Command(run, {windows, "TRUE", "", "TRUE", c.variable})
                                 : Command(runAs, {windows, "", "", "0", "", "", "", c.variable, "TRUE", ""});
        body += Keep(c.variable);
    }
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    qputenv("PATH", path);
    qputenv("PATH", path);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    const QString traced = QString::fromUtf8(ReadAll(log));
    for (const Case& c : cases) {
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_") + c.variable), c.result) << c.variable;
        if (c.refused.isEmpty())
            continue;
        const QString line = c.command + ": " + driveC + c.refused + ": ";
        EXPECT_TRUE(traced.contains(QRegularExpression(QRegularExpression::escape(line) + "[^\\n]*"
                                                       + QRegularExpression::escape(c.because))))
            << c.variable << "\n" << traced.toStdString();
    }
    EXPECT_EQ(QDir(started).entryList(QDir::Files), (QStringList{"byentry", "mine"})) << "only root's own programs ran";
}
