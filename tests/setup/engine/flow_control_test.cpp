/*
 * Checks how the script interpreter walks If, Else If, Else, End, GoTo Label and Label, how If
 * conditions compare, and how Terminate, Wizard Loop and Reboot and Resume end or repeat a run.
 * Most cases are word lists. scriptFromWords turns each word into one command, and traceOf runs
 * that script through ScriptRun and returns TRACE, so each case states the order in which the
 * plain commands ran. The wizard test replaces Display Dialog with fakeDisplayDialog, which takes
 * its answers from the services' queued dialog results and sets the loop's direction.
 */
#include "setup/engine/script_check.h"
#include "setup/engine/command_call.h"
#include "setup/engine/resume_entry.h"
#include "tests/setup/engine/script_run.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// A script from words: IF1/IF0 an If that holds / does not hold, EI1/EI0 the same for
// Else If, ELSE, END, GOTO:x, LABEL:x, OFF:<word> a disabled command; any other word
// is appended to TRACE when its command runs.
QString scriptFromWords(const QString& words)
{
    // TRACE starts empty so the result holds only marks, and ONE=1 is the value that every IF and
    // EI word compares against.
    QString s = SetVar(QStringLiteral("TRACE"), QString()) + SetVar(QStringLiteral("ONE"), QStringLiteral("1"));
    for (QString w : words.split(u' ', Qt::SkipEmptyParts)) {
        QString disabled;
        if (w.startsWith(QLatin1String("OFF:"))) {
            w = w.mid(4);
            disabled = QStringLiteral("@disabled\n");
        }
        QString command;
        // Each word becomes an If or Else If on ONE with code 0, which tests equality: IF1
        // compares ONE with 1 and holds, while IF0 compares it with 2 and fails.
        if (w == QLatin1String("IF1") || w == QLatin1String("IF0"))
            command = IfCmd(QStringLiteral("ONE"), QStringLiteral("0"), w.endsWith(u'1') ? QStringLiteral("1") : QStringLiteral("2"));
        else if (w == QLatin1String("EI1") || w == QLatin1String("EI0"))
            command = ElseIfCmd(QStringLiteral("ONE"), QStringLiteral("0"), w.endsWith(u'1') ? QStringLiteral("1") : QStringLiteral("2"));
        else if (w == QLatin1String("ELSE"))
            command = Cmd(QStringLiteral("Else"));
        else if (w == QLatin1String("END"))
            command = Cmd(QStringLiteral("End"));
        else if (w.startsWith(QLatin1String("GOTO:")))
            command = Cmd(QStringLiteral("GoTo Label"), {w.mid(5)});
        else if (w.startsWith(QLatin1String("LABEL:")))
            command = Cmd(QStringLiteral("Label"), {w.mid(6)});
        else
            command = Mark(w);
        // The @disabled flag goes right after the command's header line and before its parameter
        // lines, the same layout as a hand-written "> Set Variable\n@disabled\n| ..." command.
        const qsizetype eol = command.indexOf(u'\n');
        s += command.left(eol + 1) + disabled + command.mid(eol + 1);
    }
    return s;
}

QString traceOf(const QString& words)
{
    ScriptRun r;
    const ScriptOutcome outcome = r.run(scriptFromWords(words));
    // A failed run is reported with its words and the interpreter's last error, but the TRACE
    // gathered so far is still returned and compared.
    EXPECT_EQ(outcome, ScriptOutcome::Finished) << words.toStdString() << " / " << r.ctx.lastScriptError.toStdString();
    return r.value(QStringLiteral("TRACE"));
}

} // namespace

TEST(FlowControl, BranchesAndTheirNesting)
{
    struct Case {
        const char* words;
        const char* trace;
    };
    // Each trace lists the marks that ran, in order; the final z shows that control came out of
    // every block and reached the script's end.
    const Case cases[] = {
        // The typical sequences.
        {"IF1 a END z", "az"},
        {"IF1 a ELSE b END z", "az"},
        {"IF0 a ELSE b END z", "bz"},
        {"IF0 a EI1 b END z", "bz"},
        {"IF0 a END z", "z"},
        {"IF0 a EI0 b ELSE c END z", "cz"},
        {"IF0 a EI0 b EI1 c ELSE d END z", "cz"},
        {"IF1 a EI1 b ELSE c END z", "az"},
        {"IF0 a EI1 b EI1 c ELSE d END z", "bz"},
        // A false If without an Else must not let a later Else If run after its branch.
        {"IF0 x END IF1 a EI1 b END z", "az"},
        {"IF0 x END IF0 y END IF1 a EI1 b ELSE c END z", "az"},
        // Inner blocks, whatever their branches did, leave the outer block intact.
        {"IF1 IF0 a ELSE b END EI1 c END z", "bz"},
        {"IF1 IF1 a ELSE b END EI1 c ELSE d END z", "az"},
        {"IF1 IF0 a END EI1 c END z", "z"},
        {"IF0 IF1 a END ELSE IF0 b EI1 c END END z", "cz"},
        {"IF0 IF1 a ELSE b END EI1 IF1 c END d END z", "cdz"},
        {"IF1 IF1 IF1 a END END EI1 b END IF0 c EI1 d END z", "adz"},
        // Disabled commands are not part of the block structure.
        {"IF0 a OFF:ELSE b END z", "z"},
        {"IF1 a OFF:ELSE b END z", "abz"},
        {"IF1 OFF:IF0 a END b z", "abz"},
        {"IF0 a OFF:END ELSE b END z", "bz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(traceOf(QString::fromLatin1(c.words)), QString::fromLatin1(c.trace)) << c.words;
}

TEST(FlowControl, GoToLeavesABlockAndClearsItsState)
{
    struct Case {
        const char* words;
        const char* trace;
    };
    // After a GoTo jumps out of a block, the next If starts fresh: in the second case d's If
    // holds, so the Else If with e is skipped. The last two cases show that GoTo skips the
    // commands between it and the label, and that "Mixed" finds "MIXED", so label names match
    // regardless of case.
    const Case cases[] = {
        {"IF1 a GOTO:out b END LABEL:out c", "ac"},
        {"IF1 a GOTO:1 b ELSE c END LABEL:1 IF1 d EI1 e END z", "adz"},
        {"IF0 a ELSE b GOTO:2 END LABEL:3 c LABEL:2 IF0 x EI1 d END z", "bdz"},
        {"GOTO:late a LABEL:early b LABEL:late c", "c"},
        {"GOTO:Mixed a LABEL:MIXED b", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(traceOf(QString::fromLatin1(c.words)), QString::fromLatin1(c.trace)) << c.words;
}

TEST(FlowControl, LabelNamesThatLookLikeIndexesAreLooksUpAsNames)
{
    // Label "5" sits at another position than 5; the look-up must find it by name.
    EXPECT_EQ(traceOf(QStringLiteral("GOTO:5 a b LABEL:6 c LABEL:5 d")), "d");
}

TEST(FlowControl, ConditionCodes)
{
    struct Case {
        const char* left;
        const char* code;
        const char* right;
        bool negate;
        bool holds;
    };
    // As the cases show, code 0 tests equality, 1 tests case-sensitive containment, 2 tests left
    // greater than right, 3 tests containment ignoring case and 4 tests equality ignoring case;
    // negate inverts the result, even for an unknown code. For example, "9" against "10" both read
    // as numbers and 9 > 10 fails, but "9x" makes both sides texts, and the byte '9' (0x39) beats
    // '1' (0x31).
    const Case cases[] = {
        {"10", "0", "10", false, true},
        {"10", "0", "$A", false, true},      // hexadecimal reads as a number
        {"abc", "0", "ABC", false, false},
        {"10", "1", "1", false, false},      // numbers: equality, not containment
        {"hello", "1", "ell", false, true},
        {"hello", "1", "ELL", false, false},
        {"hello", "1", "", false, false},    // an empty text occurs nowhere
        {"hello", "1", "", true, true},
        {"9", "2", "10", false, false},      // numbers compare by value
        {"9x", "2", "10", false, true},      // texts compare byte-wise
        {"-5", "2", "-6", false, true},
        {"don’t", "2", "doné", false, false}, // the Windows-1252 bytes: ’ is 0x92, é is 0xE9
        {"doné", "2", "don’t", false, true},
        {"Ÿ", "2", "ÿ", false, false},        // 0x9F against 0xFF
        {"ä", "2", "z", false, true},
        {"Hello", "3", "ELL", false, true},
        {"Hello", "3", "", false, false},
        {"Straße", "4", "STRAßE", false, true},
        {"abc", "4", "ABD", false, false},
        {"x", "9", "x", false, false},       // unknown codes never hold
        {"x", "9", "x", true, true},
        {"x", "0", "x", true, false},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        // R is set to no first and to yes only inside the If, so R tells whether the condition
        // held.
        const QString script = SetVar(QStringLiteral("LEFT"), QString::fromUtf8(c.left)) + SetVar(QStringLiteral("R"), QStringLiteral("no"))
            + IfCmd(QStringLiteral("LEFT"), QString::fromLatin1(c.code), QString::fromUtf8(c.right), c.negate)
            + SetVar(QStringLiteral("R"), QStringLiteral("yes")) + Cmd(QStringLiteral("End"));
        ASSERT_EQ(r.run(script), ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();
        EXPECT_EQ(r.value(QStringLiteral("R")), c.holds ? "yes" : "no") << c.left << " " << c.code << " " << c.right;
    }
}

TEST(FlowControl, ExistenceTestAndReferencesOnBothSides)
{
    ScriptRun r;
    // Code 5 tests whether a variable exists and takes its left side as written. "have" finds
    // HAVE, so a runs, but "$HAVE$" is looked up under that very name, so b is skipped. With code
    // 0 both $V$ and $W$ expand to abc, so c runs.
    const QString script = SetVar(QStringLiteral("HAVE"), QString()) + SetVar(QStringLiteral("V"), QStringLiteral("abc"))
        + SetVar(QStringLiteral("W"), QStringLiteral("abc")) + SetVar(QStringLiteral("T"), QString())
        + IfCmd(QStringLiteral("have"), QStringLiteral("5"), QString()) + Mark(QStringLiteral("a")) + Cmd(QStringLiteral("End"))
        + IfCmd(QStringLiteral("$HAVE$"), QStringLiteral("5"), QString()) + Mark(QStringLiteral("b")) + Cmd(QStringLiteral("End"))
        + IfCmd(QStringLiteral("$V$"), QStringLiteral("0"), QStringLiteral("$W$")) + Mark(QStringLiteral("c")) + Cmd(QStringLiteral("End"));
    ASSERT_EQ(r.run(SetVar(QStringLiteral("TRACE"), QString()) + script), ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();
    EXPECT_EQ(r.value(QStringLiteral("TRACE")), "ac") << "code 5 takes the name as written";
}

TEST(FlowControl, TerminateCommandsEndTheRun)
{
    struct Case {
        const char* command;
        const char* parameter;
        int exitCode;
    };
    // The exit code parameter is expanded first, so $CODE$ gives 1603, and text that is not a
    // number gives exit code 0.
    const Case cases[] = {
        {"Terminate Install", "", 0},
        {"Terminate with Exit Code", "3010", 3010},
        {"Terminate with Exit Code", "$CODE$", 1603},
        {"Terminate with Exit Code", "not a number", 0},
        {"Reboot Computer", "", 0},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        const QString script = SetVar(QStringLiteral("CODE"), QStringLiteral("1603")) + SetVar(QStringLiteral("AFTER"), QStringLiteral("no"))
            + Cmd(QString::fromLatin1(c.command), {QString::fromLatin1(c.parameter)}) + SetVar(QStringLiteral("AFTER"), QStringLiteral("yes"));
        EXPECT_EQ(r.run(script), ScriptOutcome::Finished);
        EXPECT_EQ(r.ctx.exitCode, c.exitCode) << c.command << " " << c.parameter;
        EXPECT_EQ(r.value(QStringLiteral("AFTER")), "no") << c.command;
        EXPECT_EQ(r.services.reboots, QString::fromLatin1(c.command).startsWith("Reboot") ? 1 : 0);
        // The closing qopf tag shows that these commands end the run the normal way; a script
        // error leaves no such line.
        EXPECT_TRUE(r.services.traceLines.contains("  </qopf>"));
    }
}

namespace {

// Stands in for the dialog part: a dialog in a wizard loop answers from the services.
void fakeDisplayDialog(CommandCall& call)
{
    const qintptr result = call.ctx.services().ShowDialog(call.param(1), nullptr, true);
    // The dialog's first parameter is appended to TRACE, so the test sees the order in which the
    // dialogs were shown.
    call.vars().AssignVariable(QStringLiteral("TRACE"), call.vars().GetExpandedVariable(QStringLiteral("TRACE")) + call.param(1),
                               QStringLiteral("Display Dialog"));
    // Inside a wizard loop, answer 6 sets the direction to 1 (Next), 7 sets it to -1 (Back) and 2
    // sets it to 0; any other answer keeps the current direction.
    if (call.ctx.exec.flow.wizard)
        call.ctx.exec.flow.wizardDirection = result == 6 ? 1 : result == 7 ? -1 : result == 2 ? 0 : call.ctx.exec.flow.wizardDirection;
}

} // namespace

TEST(FlowControl, WizardLoopStepsThroughItsDialogs)
{
    struct Case {
        QList<qintptr> answers; // 6 Next, 7 Back, 2 Cancel
        const char* trace;
    };
    // In {6, 7, 6, 6, 6}, A goes Next, B goes Back to A, then A, B and C go Next and the loop
    // ends, which gives ABABCz. Back from B lands on A, so the Comment and the disabled Set
    // Variable between dialogs never count as steps.
    const Case cases[] = {
        {{6, 6, 6}, "ABCz"},
        {{6, 7, 6, 6, 6}, "ABABCz"},
        {{7}, "Az"},          // Back on the first dialog leaves the loop
        {{6, 2}, "ABz"},      // Cancel leaves it from anywhere
        {{6, 6, 7, 6}, "ABCBCz"},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        r.ctx.commands.add({QStringLiteral("Display Dialog"), fakeDisplayDialog, {}});
        r.services.dialogResults = c.answers;
        const QString script = SetVar(QStringLiteral("TRACE"), QString()) + Cmd(QStringLiteral("Wizard Loop"))
            + Cmd(QStringLiteral("Display Dialog"), {"A"}) + Cmd(QStringLiteral("Comment")) + Cmd(QStringLiteral("Display Dialog"), {"B"})
            + "> Set Variable\n@disabled\n| TRACE\n| never\n" + Cmd(QStringLiteral("Display Dialog"), {"C"}) + Cmd(QStringLiteral("End"))
            + Mark(QStringLiteral("z"));
        ASSERT_EQ(r.run(script, false), ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();
        EXPECT_EQ(r.value(QStringLiteral("TRACE")), QString::fromLatin1(c.trace));
    }
}

TEST(FlowControl, RebootAndResumeRegistersTheProgramToRunAgain)
{
    // The desktop's autostart entry goes to the test's own configuration folder.
    QTemporaryDir config;
    // XDG_CONFIG_HOME points at a temporary folder so the autostart .desktop file lands there; the
    // old value is put back at the end.
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The file name takes the first group of the product code: {ABCDEF12-...} gives ABCDEF12.
    const QString autostart = config.path() + "/autostart/vaqstub-resume-ABCDEF12.desktop";
    ScriptRun r;
    r.load(QStringLiteral("product-code: {ABCDEF12-0000-0000-0000-000000000000}\n") + SetVar(QStringLiteral("ALLUSERS"), QStringLiteral("FALSE"))
           + Cmd(QStringLiteral("Reboot and Resume")));
    r.ctx.run.CommandLineArguments = QStringList{QStringLiteral("/s"), QStringLiteral("TARGET=x")};
    r.ctx.run.CommandLineTail = QStringLiteral("/s TARGET=x");
    EXPECT_EQ(r.run(), ScriptOutcome::Finished);
    EXPECT_EQ(r.services.reboots, 1);
    const ResumeEntry entry = MakeResumeEntry(r.ctx);
    EXPECT_EQ(entry.name, "ABCDEF12");
    // The resume entry runs the setup program's Windows path with the original command-line tail,
    // so the resumed run gets "/s TARGET=x" again; ALLUSERS FALSE makes the entry per user.
    EXPECT_EQ(entry.data, "C:\\setup\\setup.exe /s TARGET=x");
    EXPECT_FALSE(entry.allUsers);
    EXPECT_TRUE(QFile::exists(autostart));

    // The next run removes the entry before its first command.
    ScriptRun again;
    again.load(QStringLiteral("product-code: {ABCDEF12-0000-0000-0000-000000000000}\n") + Cmd(QStringLiteral("Comment")));
    EXPECT_EQ(again.run(), ScriptOutcome::Finished);
    EXPECT_FALSE(QFile::exists(autostart));

    // A refused restart ends the script with its reason and takes the entries back.
    ScriptRun refused;
    refused.services.rebootRefusal = QStringLiteral("no permission");
    refused.load(QStringLiteral("product-code: {ABCDEF12-0000-0000-0000-000000000000}\n") + Cmd(QStringLiteral("Reboot and Resume")));
    EXPECT_EQ(refused.run(), ScriptOutcome::ScriptError);
    EXPECT_TRUE(refused.ctx.lastScriptError.contains("The computer cannot be restarted: no permission"))
        << refused.ctx.lastScriptError.toStdString();
    EXPECT_FALSE(QFile::exists(autostart));
    // An empty previous value is restored as unset, so a variable that held empty text before the
    // test comes back unset.
    previousConfig.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", previousConfig);
}
