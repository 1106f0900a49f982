// The program runs in packed scripts run by the setup program: the child's exit code
// comes back, its arguments arrive exactly as Windows splits them, and a light-mode
// setup runs as a setup program of its own.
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

    struct Case {
        const char* variable;
        const char* folder;
        QString result;
        QString refused; // the entry below drive_c named in the trace log, if any
    };
    const Case cases[] = {
        {"OWN", "light", "42", {}},
        {"MINE", "mine", "42", {}},
        {"FOLDER", "planted", "-1", "planted"},
        {"SCRIPT", "linked", "-1", "linked/light.vaq"},
        {"KEPT", "kept", "-1", "kept/light.vaq.nox"},
        {"BUILT", "built", "-1", "built/light.vaq.to"},
        // The program runs without a library of its own, as when a copy cannot be made.
        {"LIBRARY", "library", "3", "library/libvaq.so"},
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
        if (c.refused.isEmpty())
            continue;
        const QString line = "Run Light Mode Setup: " + driveC + c.refused;
        EXPECT_TRUE(traced.contains(QRegularExpression(QRegularExpression::escape(line)
                                                       + "[^\\n]*link of another account")))
            << c.variable << "\n" << traced.toStdString();
    }
    EXPECT_EQ(tarn::test::TestTreeEntries(outside.path()), before) << "nothing outside the machine root changed";
    for (const QString& folder : ownersFolders)
        EXPECT_EQ(tarn::test::TestTreeEntries(driveC + folder), ownersBefore.value(folder))
            << folder.toStdString() << ": every script is back, the owner's links stay, nothing built or copied is left";
    EXPECT_EQ(QDir(moved.path()).entryList(QDir::Files, QDir::Name), (QStringList{"light.msi", "light.res", "light.vaq"}));
    EXPECT_EQ(ReadAll(moved.filePath("light.vaq")), inner);
}

TEST(PackedProgramRuns, RunProgramOpensADocumentThroughTheDesktopsOpener)
{
    SetupFolder f;
    QTemporaryDir standIns;
    const QString log = standIns.path() + "/xdg-open.log";
    const QString opener = standIns.path() + "/xdg-open";
    WriteAll(opener, ("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + log + "'\necho >> '" + log
                      + "'\n")
                         .toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(standIns.path()) + ':' + path);

    const QString document = f.path("read me.txt");
    WriteAll(document, "hello");
    const QString body = Command("Run Program", {windowsForm(document), "FALSE", "--not-for-the-opener", "TRUE", "CODE"})
        + Keep("CODE");
    const PackedOutcome outcome = RunPacked(f, body);
    qputenv("PATH", path);
    EXPECT_EQ(outcome.kept.value("K_CODE"), "0") << outcome.output.toStdString();
    EXPECT_EQ(linesOf(log), QStringList{"[" + document + "]"});
}
