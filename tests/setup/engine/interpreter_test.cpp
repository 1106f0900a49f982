/*
 * Checks a whole interpreter run through ScriptRun and its recording services. It covers how a
 * runtime error is reported and ends the script, plug-in look-up, the message pump's spacing,
 * disabled, unknown and ignored commands, the trace tags, predefined and command-line variables,
 * the clock variables, the cancel state with progress refresh, and the language choice. Each test
 * loads a script built with SetVar, Cmd, IfCmd and Mark, runs it, and then reads the run's
 * variables and what the services recorded.
 */
#include "setup/engine/command_call.h"
#include "setup/engine/script_check.h"
#include "tests/setup/engine/script_run.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

TEST(Interpreter, AnErrorIsReportedWithItsLineAndEndsTheScript)
{
    const QString script = SetVar("A", "1") + SetVar("B", "2") + IfCmd("UNDEFINED", "0", "x") + Cmd("End") + SetVar("AFTER", "yes");
    for (bool silent : {true, false}) {
        ScriptRun r;
        r.load(QStringLiteral("title: Tarn Suite\n") + script);
        EXPECT_EQ(r.run(silent), ScriptOutcome::ScriptError);
        const QString report = "Runtime error in setup script:\n\nLine 3: Attempting to get value of undefined variable UNDEFINED";
        EXPECT_EQ(r.ctx.lastScriptError, report);
        // A silent run shows no message box, so the report reaches only lastScriptError and the
        // trace.
        EXPECT_EQ(r.services.errorMessages, silent ? QStringList() : QStringList{report});
        if (!silent) {
            EXPECT_EQ(r.services.errorCaptions.first(), "Tarn Suite - Kestrel Wizard");
        }
        EXPECT_EQ(r.value("AFTER"), "");
        EXPECT_EQ(r.value("B"), "2") << "values set before the error stay";
        EXPECT_EQ(r.ctx.exitCode, kScriptErrorExitCode) << "a failed run never reads as success";
        EXPECT_TRUE(r.services.traceLines.contains(
            "  <ScriptError>Runtime error in setup script: Line 3: Attempting to get value of undefined variable UNDEFINED</ScriptError>"));
        // Even after an error the run writes instance data once and frees its dialogs once, but it
        // never reaches the closing qopf tag.
        EXPECT_EQ(r.services.instanceDataWrites, 1);
        EXPECT_EQ(r.services.freedDialogs, 1);
        EXPECT_FALSE(r.services.traceLines.contains("  </qopf>"));
    }
}

// Marks the run's variables instead of running the plug-in.
void markPluginRun(CommandCall& call)
{
    // Records the name of the command the plug-in handler was called for.
    call.vars().AssignVariable(QStringLiteral("PLUGIN"), call.name(), QStringLiteral("test"));
}

TEST(Interpreter, PluginNamesComeBeforeTheBuiltInCommands)
{
    ScriptRun p;
    p.ctx.commands.setPluginHandler(markPluginRun);
    // The header "plugin: Set Variable" makes that name a plug-in, so the handler runs in place of
    // the built-in Set Variable and PLUGIN holds the command name.
    EXPECT_EQ(p.run(QStringLiteral("plugin: Set Variable\n") + SetVar("X", "1")), ScriptOutcome::Finished)
        << p.ctx.lastScriptError.toStdString();
    EXPECT_EQ(p.value("PLUGIN"), "Set Variable") << "plug-in names are tried before the built-in commands";
}

TEST(Interpreter, TheMessagePumpRunsEvery314Positions)
{
    QString script;
    for (int i = 0; i < 700; ++i)
        script += SetVar("N", QString::number(i));
    ScriptRun r;
    EXPECT_EQ(r.run(script), ScriptOutcome::Finished);
    // 700 commands take positions 0 to 699, and the pump runs at 0, 314 and 628, the multiples of
    // 314 below 700.
    EXPECT_EQ(r.services.pumpPositions, (QList<int>{0, 314, 628}));
    EXPECT_EQ(r.value("N"), "699");

    // Skipped commands count by position: a skip over a mark still pumps once past it.
    QString skipping = SetVar("ONE", "1") + IfCmd("ONE", "0", "2");
    for (int i = 0; i < 400; ++i)
        skipping += SetVar("N", "skipped");
    skipping += Cmd("End") + SetVar("N", "done");
    ScriptRun s;
    // The If fails because ONE is not 2, so the 400 Set Variables are skipped in one move. The
    // pump then runs once at the first position reached past 314, which is why only its lower
    // bound is checked.
    EXPECT_EQ(s.run(skipping), ScriptOutcome::Finished);
    EXPECT_EQ(s.services.pumpPositions.size(), 2);
    EXPECT_EQ(s.services.pumpPositions.first(), 0);
    EXPECT_GE(s.services.pumpPositions.last(), 314);
    EXPECT_EQ(s.value("N"), "done");
}

TEST(Interpreter, DisabledUnknownAndIgnoredCommands)
{
    ScriptRun r;
    // The unknown command, Ignore and Comment raise no error, and the two disabled Set Variables,
    // one in the middle and one as the last command, never add b or last.
    const QString script = SetVar("TRACE", "") + Mark("a") + Cmd("Nobody Knows Me", {"x"}) + Cmd("Ignore") + Cmd("Comment")
        + "> Set Variable\n@disabled\n| TRACE\n| $TRACE$b\n" + Mark("c") + "> Set Variable\n@disabled\n| TRACE\n| $TRACE$last\n";
    EXPECT_EQ(r.run(script), ScriptOutcome::Finished);
    EXPECT_EQ(r.value("TRACE"), "ac");
}

TEST(Interpreter, EmptyScriptAndMissingPackage)
{
    ScriptRun r;
    EXPECT_EQ(r.run(QString()), ScriptOutcome::Finished);
    EXPECT_EQ(r.ctx.exitCode, 0);

    ScriptRun m;
    m.load(SetVar("RAN", "yes"));
    m.ctx.run.SilentMode = true;
    // A package path that does not exist makes RunScript return NoPackage before any command, so
    // RAN is never set.
    EXPECT_EQ(RunScript(m.ctx, QStringLiteral("C:\\nowhere\\product.msi")), ScriptOutcome::NoPackage);
    EXPECT_NE(m.value("RAN"), "yes");
}

TEST(Interpreter, TraceTagsOfANormalRun)
{
    ScriptRun r;
    EXPECT_EQ(r.run(SetVar("A", "1")), ScriptOutcome::Finished);
    // A run without an error leaves these begin and end tags in pairs, in this order, and
    // bootstraps exactly once.
    EXPECT_EQ(r.services.traceLines,
              (QStringList{"  <Variables>", "  </Variables>", "  <CompileScript>", "  </CompileScript>", "  <BootStrap>", "  </BootStrap>",
                           "  <qopf>", "  </qopf>", "  <ExitScript>", "  </ExitScript>"}));
    EXPECT_EQ(r.services.bootStraps, 1);
}

TEST(Interpreter, PredefinedAndCommandLineVariables)
{
    ScriptRun r;
    r.load(QStringLiteral("title: Tarn\nversion: 1.2\npublisher: Tallis\n") + SetVar("TARGET", "script") + SetVar("OTHER", "script")
           + SetVar("SILENTSEEN", "$SILENT$"));
    // CommandLineVariables alternates names and values, giving TARGET=preset and NEWONE=fresh.
    r.ctx.run.CommandLineVariables = QStringList{"TARGET", "preset", "NEWONE", "fresh"};
    r.ctx.run.CommandLineTail = QStringLiteral("/s TARGET=preset");
    EXPECT_EQ(r.run(true), ScriptOutcome::Finished);
    // In a silent run the command line's value wins over the script's own Set Variable, while the
    // interactive run below keeps the script's value.
    EXPECT_EQ(r.value("TARGET"), "preset") << "a silent run keeps the command line's value";
    EXPECT_EQ(r.value("NEWONE"), "fresh");
    EXPECT_EQ(r.value("OTHER"), "script");
    EXPECT_EQ(r.value("SILENTSEEN"), "TRUE");
    struct Expected {
        const char* name;
        const char* value;
    };
    // TITLE, VERSION and COMPANY come from the title, version and publisher headers; the paths
    // point into the run's C:\setup folder.
    const Expected expected[] = {{"TITLE", "Tarn"}, {"VERSION", "1.2"}, {"COMPANY", "Tallis"}, {"WIZARD", "NEXT"}, {"REBOOTNOW", "OK"},
                                 {"EXEDIR", "C:\\setup\\"}, {"EXEFILE", "C:\\setup\\setup.exe"}, {"NEWLINE", "\r\n"},
                                 {"MSIFILE", "C:\\setup\\support\\product.msi"}, {"SUPPORTDIR", "C:\\setup\\support\\"},
                                 {"CMDLINE", "/s TARGET=preset"}, {"ABORT", "FALSE"}, {"PROGRESS", "0"}, {"RUNAPP", "TRUE"}};
    for (const Expected& e : expected)
        EXPECT_EQ(r.value(QString::fromLatin1(e.name)), QString::fromLatin1(e.value)) << e.name;
    EXPECT_FALSE(r.value("DATE").isEmpty());

    ScriptRun interactive;
    interactive.load(SetVar("TARGET", "script"));
    interactive.ctx.run.CommandLineVariables = QStringList{"TARGET", "preset"};
    EXPECT_EQ(interactive.run(false), ScriptOutcome::Finished);
    EXPECT_EQ(interactive.value("TARGET"), "script");
}

TEST(Interpreter, DateAndTimeAreTheClocksBeforeEveryCommand)
{
    // Within one second the texts are not formatted again; a command that wrote over
    // them still finds them put back before the next command.
    ScriptRun r;
    // Each Set Variable overwrites DATE or TIME, yet the command after it still sees the clock
    // text, because both are put back before every command.
    EXPECT_EQ(r.run(SetVar("DATE", "then") + SetVar("TIME", "never") + SetVar("SEENDATE", "$DATE$") + SetVar("SEENTIME", "$TIME$")),
              ScriptOutcome::Finished);
    for (const char* name : {"SEENDATE", "SEENTIME"}) {
        const QString seen = r.value(QString::fromLatin1(name));
        EXPECT_FALSE(seen.isEmpty()) << name;
        EXPECT_NE(seen, "then") << name;
        EXPECT_NE(seen, "never") << name;
    }
    const QLocale locale;
    const QDate today = QDate::currentDate();
    // The run may cross midnight between the two looks.
    EXPECT_TRUE(r.value("SEENDATE") == locale.toString(today, QLocale::ShortFormat)
                || r.value("SEENDATE") == locale.toString(today.addDays(-1), QLocale::ShortFormat))
        << r.value("SEENDATE").toStdString();
}

TEST(Interpreter, CancelStateAndProgressRefresh)
{
    ScriptRun r;
    // A cancel state of -1 reads as ABORT = TRUE.
    r.services.cancelState = -1;
    EXPECT_EQ(r.run(SetVar("SEEN", "$ABORT$") + SetVar("PROGRESSTEXT", "Copying") + SetVar("PROGRESS", "40")), ScriptOutcome::Finished);
    EXPECT_EQ(r.value("SEEN"), "TRUE");
    ASSERT_EQ(r.services.refreshes.size(), 2);
    // The last of the two refreshes carries both the text set by PROGRESSTEXT and the position 40
    // set by PROGRESS.
    EXPECT_EQ(r.services.refreshes.last().text, "Copying");
    EXPECT_EQ(r.services.refreshes.last().position, 40);
    EXPECT_TRUE(r.services.progress.isEmpty()) << "no dialog window: the loop itself shows no progress";
}

TEST(Interpreter, LanguageChoiceFromTheSupportFolder)
{
    for (bool cancel : {false, true}) {
        ScriptRun r;
        const QString support = r.nativeRoot() + "/drive_c/setup/support/";
        // Of these files, only translations.German and translations.English yield offered
        // languages; Tarn.mtx, translations.Map and shared.translations.German add none, so
        // English and German are offered.
        for (const char* file : {"Tarn.mtx", "translations.German", "translations.English", "translations.Map", "shared.translations.German"}) {
            QFile f(support + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        r.load(QStringLiteral("title: Tarn\nlanguage-choice: TRUE\ndefault-language: English\n") + SetVar("SEEN", "$LANGUAGE$"));
        r.services.languageAnswerSet = true;
        // An empty optional stands for the user cancelling the choice: the run ends with
        // LanguageCancelled before its first command, so SEEN stays empty, and the exit code is
        // still 0.
        r.services.languageAnswer = cancel ? std::optional<QString>() : std::optional<QString>(QStringLiteral("German"));
        EXPECT_EQ(r.run(false), cancel ? ScriptOutcome::LanguageCancelled : ScriptOutcome::Finished);
        EXPECT_EQ(r.services.offeredLanguages, (QStringList{"English", "German"}));
        EXPECT_EQ(r.value("SEEN"), cancel ? "" : "German");
        EXPECT_EQ(r.ctx.exitCode, 0);
    }
}
