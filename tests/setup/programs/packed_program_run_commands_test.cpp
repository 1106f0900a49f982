// The program runs in packed scripts run by the setup program: the child's exit code
// comes back, its arguments arrive exactly as Windows splits them, and a light-mode
// setup runs as a setup program of its own.
#include "tests/setup/files/packed_run.h"
#include "tools/scriptpack/script_packer.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// A native path in the form the script uses: the Linux root is drive Z.
QString windowsForm(const QString& native)
{
    return "Z:" + QString(native).replace(u'/', u'\\');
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
    // The light-mode setup ends with the code of its command line when the archive
    // library lies beside it, else with 3.
    QString error;
    const QByteArray inner = tarn::scriptpack::PackScript(
        ScriptHeader() + Command("Does File/Folder Exist", {"LIB", "$EXEDIR$libvaq.so", "TRUE"})
            + Command("If", {"LIB", "0", "TRUE", "FALSE"}) + Command("Terminate with Exit Code", {"$CODE$"})
            + Command("End") + Command("Terminate with Exit Code", {"3"}),
        &error);
    ASSERT_FALSE(inner.isEmpty()) << error.toStdString();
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
