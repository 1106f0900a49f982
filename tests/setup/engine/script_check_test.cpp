/*
 * Checks CheckScript, the pass that vets a loaded script before any command runs. Each bad script
 * must give the expected index and message. RunScript on it must stop with CheckFailed, and the
 * recording services must show that no command executed. Good scripts must give -1 and the success
 * message. The built-in CommandTable must hold exactly the engine's own command names, matched
 * with case.
 */
#include "setup/engine/script_check.h"
#include "tests/setup/engine/script_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

TEST(ScriptCheck, BadScriptsAreRefusedWith314BeforeAnyCommandRuns)
{
    // index is what CheckScript returns: kEndImbalance for unbalanced blocks, otherwise the
    // zero-based position of the offending command, counting the leading RAN command.
    struct Case {
        QString script;
        int index;
        QString message;
    };
    // Every bad script starts with this Set Variable at position 0. If RAN ever reads "yes", a
    // command ran despite the failed check. It also shifts each offending index by one: ran, var,
    // If, Label puts the Label at 3.
    const QString ran = SetVar(QStringLiteral("RAN"), QStringLiteral("yes"));
    // V is defined so that the If tests on V pass the defined-variable rule, leaving only the
    // fault each case targets.
    const QString var = SetVar(QStringLiteral("V"), QStringLiteral("x"));
    // Order matters: Convert Case naming LATER fails even though a later command defines LATER.
    // Label names clash regardless of case, and the message reports the second spelling.
    const Case cases[] = {
        {ran + IfCmd("V", "0", "x"), kEndImbalance, "Insufficient END statements"},
        {ran + Cmd("End"), kEndImbalance, "Too many END statements"},
        {ran + Cmd("Wizard Loop"), kEndImbalance, "Insufficient END statements"},
        {ran + var + IfCmd("V", "0", "x") + Cmd("Label", {"L"}) + Cmd("End"), 3, "LABEL statements cannot be nested inside loops/conditionals"},
        {ran + Cmd("Label", {"Here"}) + Cmd("Label", {"HERE"}), 2, "LABEL re-defined: HERE"},
        {ran + Cmd("GoTo Label", {"nowhere"}), 1, "LABEL undefined: nowhere"},
        {ran + Cmd("If", {"", "0", "x"}) + Cmd("End"), 1, "Variable required"},
        {ran + var + IfCmd("V", "0", "$NOPE$") + Cmd("End"), 2, "Variable not defined: $NOPE$"},
        {ran + Cmd("Convert Case", {"LATER", "TRUE"}) + SetVar("LATER", "x"), 1, "Variable not defined: LATER"},
        {ran + Cmd("Replace String", {"$NOPE$", "a", "b"}), 1, "Variable not defined: $NOPE$"},
        {ran + Cmd("Evaluate Expression", {"$A$ = ", "R"}), 1,
         "Syntax error in expression. Please review the help topic \"Evaluate Expression\" for the correct syntax."},
        {ran + Cmd("Wizard Loop") + Cmd("Display Dialog", {"A"}) + ran + Cmd("End"), 3,
         "Statements other than DISPLAY DIALOG not allowed inside WIZARD LOOP"},
    };
    // A fresh ScriptRun per case, so variables, traces and counters from one script never reach
    // the next.
    for (const Case& c : cases) {
        ScriptRun r;
        r.load(c.script);
        QString message;
        EXPECT_EQ(CheckScript(r.ctx, message), c.index) << c.message.toStdString();
        EXPECT_EQ(message, c.message);

        // run() repeats the check itself, so it must refuse the script and set the check's exit
        // code.
        EXPECT_EQ(r.run(), ScriptOutcome::CheckFailed) << c.message.toStdString();
        EXPECT_EQ(r.ctx.exitCode, kScriptCheckExitCode);
        EXPECT_NE(r.value(QStringLiteral("RAN")), "yes") << "no command may run: " << c.message.toStdString();
        // These three records would only fill if commands ran or compiling finished. The closing
        // CompileScript trace line must be absent.
        EXPECT_TRUE(r.services.pumpPositions.isEmpty());
        EXPECT_FALSE(r.services.traceLines.contains("  </CompileScript>"));
        EXPECT_EQ(r.services.instanceDataWrites, 0);
    }
}

TEST(ScriptCheck, ScriptsThatPass)
{
    // These must pass: a GoTo to a label defined later, variables defined by earlier commands
    // including Mathematics, disabled commands left out of END balancing and the Wizard Loop rule,
    // a GoTo to a disabled label, 300 nested parentheses, and a command the table does not know.
    const QString passing[] = {
        Cmd("GoTo Label", {"later"}) + Cmd("Label", {"later"}),
        SetVar("EARLY", "x") + Cmd("Convert Case", {"EARLY", "TRUE"}),
        Cmd("Mathematics", {"1", "2", "0", "SUM"}) + Cmd("Replace String", {"$SUM$", "1", "2"}),
        SetVar("KEEP$QOPF$QOPF$TRUE", "x") + Cmd("Convert Case", {"KEEP", "TRUE"}),
        Cmd("Wizard Loop") + "> Set Variable\n@disabled\n| A\n| b\n" + Cmd("Comment") + Cmd("Display Dialog", {"D"}) + Cmd("End"),
        "> If\n@disabled\n| X\n| 0\n| 1\n" + Cmd("Comment"),
        "> Label\n@disabled\n| L\n" + Cmd("GoTo Label", {"L"}),
        SetVar("A", "1") + Cmd("Evaluate Expression", {"$A$ = \"1\" and (\"b\" < \"c\")", "R"}),
        SetVar("A", "1") + Cmd("Evaluate Expression", {QString(300, u'(') + "$A$ = \"1\"" + QString(300, u')'), "R"}),
        Cmd("Some Unknown Command", {"anything"}),
    };
    for (const QString& script : passing) {
        ScriptRun r;
        r.load(script);
        QString message;
        // -1 means no command failed. The message goes into the output so a failure shows which
        // script broke.
        EXPECT_EQ(CheckScript(r.ctx, message), -1) << script.toStdString() << " -> " << message.toStdString();
        EXPECT_EQ(message, "Script compiled successfully");
    }
}

TEST(ScriptCheck, TheEngineTableKnowsItsOwnCommands)
{
    const CommandTable table = CommandTable::builtIn();
    const char* names[] = {"GoTo Label", "If", "Else If", "Else", "End", "Wizard Loop", "Terminate Install", "Terminate with Exit Code",
                           "Reboot Computer", "Reboot and Resume", "Set Variable", "Localization Variable", "Parse String",
                           "Replace String", "Convert Case", "Mathematics", "Evaluate Expression", "Get Temporary File",
                           "Get Environment", "Set Environment", "Comment", "Ignore", "Label", "Code Folding Region",
                           "Compiler Variable End"};
    for (const char* name : names)
        EXPECT_NE(table.find(QString::fromLatin1(name)), nullptr) << name;
    // Lookup is exact: a lower-case spelling finds nothing.
    EXPECT_EQ(table.find(QStringLiteral("set variable")), nullptr) << "names match exactly";
    // Commands such as Create Folder are not in the built-in table.
    EXPECT_EQ(table.find(QStringLiteral("Create Folder")), nullptr) << "the command groups add their own commands";
}
