/*
 * Drives the text, variable and expression commands through a ScriptRun and checks the variables
 * each script leaves behind, and calls Evaluate and IsValidExpression directly. Most tests build
 * one script from Cmd and SetVar pieces joined with +, run it through runOk, and read results with
 * ScriptRun::value or the context's queues and lists. Table-driven tests make a fresh ScriptRun
 * for every case, so no variable or generator state carries from one case to the next.
 * TheGeneratorKeepsItsStateForTheRun relies on the opposite: commands in one run share that state.
 * The environment tests set and clear process variables with qputenv and qunsetenv around their
 * runs.
 */
#include "setup/engine/expression.h"
#include "tests/setup/engine/script_run.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Records a non-fatal failure, showing the context's last script error, when the script ends with
// any outcome other than Finished. It returns the run either way, so the caller can still read its
// variables.
ScriptRun& runOk(ScriptRun& r, const QString& script)
{
    const ScriptOutcome outcome = r.run(script);
    EXPECT_EQ(outcome, ScriptOutcome::Finished) << r.ctx.lastScriptError.toStdString();
    return r;
}

} // namespace

// Each case splits the source by the pattern under the mode and writes the parts to FIRST and
// SECOND. Mode 0 splits at the first match and mode 1 at the last: "key=value=x" gives key /
// value=x and key=value / x. With no match, mode 0 puts the whole text in FIRST and mode 1 puts it
// in SECOND. Modes 2 and 3 read the pattern as a count: 2 on "abcdef" gives ab / cdef under mode 2
// and abcd / ef under mode 3.
TEST(TextCommands, ParseString)
{
    struct Case {
        const char* source;
        const char* pattern;
        const char* mode;
        bool trim;
        bool ignoreCase;
        const char* first;
        const char* second;
    };
    // Out-of-range or non-number counts and the unknown mode 7 give the parts listed, often both
    // empty. The trim row strips blanks around both parts. The ignore-case rows show "to" matching
    // "TO" only when the flag is set. In the last row the doubled backslashes reach the split as
    // single ones, so mode 1 gives C:\dir and f.
    const Case cases[] = {
        {"key=value=x", "=", "0", false, false, "key", "value=x"},
        {"key=value=x", "=", "1", false, false, "key=value", "x"},
        {"no pattern", ";", "0", false, false, "no pattern", ""},
        {"no pattern", ";", "1", false, false, "", "no pattern"},
        {"abcdef", "2", "2", false, false, "ab", "cdef"},
        {"abcdef", "0", "2", false, false, "", "abcdef"},
        {"abcdef", "9", "2", false, false, "abcdef", ""},
        {"abcdef", "x", "2", false, false, "", ""},
        {"abcdef", "2", "3", false, false, "abcd", "ef"},
        {"abcdef", "6", "3", false, false, "", ""},
        {"abcdef", "7", "3", false, false, "", "abcdef"},
        {"abcdef", "x", "3", false, false, "", ""},
        {"abcdef", "c", "7", false, false, "", ""},
        {" a : b ", ":", "0", true, false, "a", "b"},
        {"Path\\TO\\File", "to", "0", false, true, "Path\\", "\\File"},
        {"Path\\TO\\File", "to", "0", false, false, "Path\\TO\\File", ""},
        {"C:\\\\dir\\\\f", "\\", "1", false, false, "C:\\dir", "f"},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        // The first output is named as $FIRST$ and the second as a bare name, so both ways of
        // naming an output variable are exercised.
        runOk(r, Cmd("Parse String", {QString::fromLatin1(c.source), QString::fromLatin1(c.pattern), "$FIRST$", "SECOND",
                                       QString::fromLatin1(c.mode), c.trim ? "TRUE" : "FALSE", c.ignoreCase ? "TRUE" : "FALSE"}));
        EXPECT_EQ(r.value("FIRST"), QString::fromLatin1(c.first)) << c.source << " / " << c.pattern << " / " << c.mode;
        EXPECT_EQ(r.value("SECOND"), QString::fromLatin1(c.second)) << c.source << " / " << c.pattern << " / " << c.mode;
    }
}

TEST(TextCommands, Mathematics)
{
    struct Case {
        const char* a;
        const char* b;
        const char* op;
        const char* result;
    };
    // Codes 5, 6 and 7 on 12 and 10 give 8, 14 and 6, the bitwise AND, OR and XOR. Code 10 turns 5
    // into -6, its complement. Code 11 gives the character code of the first letter, and code 12
    // gives the letter for a code. "$FF" reads as hexadecimal 255, so adding 1 gives 256. Text
    // that is no number, unknown codes such as 16 or "add", and a missing B all leave RESULT
    // empty, and the script still finishes.
    const Case cases[] = {
        {"7", "5", "0", "12"},
        {"7", "5", "1", "2"},
        {"2147483647", "2", "2", "4294967294"},   // 64-bit results
        {"-7", "2", "3", "-3"},
        {"7", "0", "3", ""},                      // division by zero: empty, no error
        {"-7", "3", "4", "-1"},
        {"7", "0", "4", ""},
        {"12", "10", "5", "8"},
        {"12", "10", "6", "14"},
        {"12", "10", "7", "6"},
        {"1", "4", "8", "16"},
        {"1", "70", "8", "64"},                   // shift counts wrap at 64
        {"-1", "-1", "8", "-9223372036854775808"},
        {"-1", "60", "9", "15"},                  // logical shift of the 64-bit pattern
        {"256", "4", "9", "16"},
        {"5", "", "10", "-6"},
        {"Abc", "", "11", "65"},
        {"", "", "11", ""},
        {"65", "", "12", "A"},
        {"$FF", "", "0", ""},                     // B missing for an operation that reads it
        {"$FF", "1", "0", "256"},
        {"x", "1", "0", ""},
        {"1", "1", "16", ""},
        {"1", "1", "add", ""},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        runOk(r, Cmd("Mathematics", {QString::fromLatin1(c.a), QString::fromLatin1(c.b), QString::fromLatin1(c.op), "RESULT"}));
        EXPECT_EQ(r.value("RESULT"), QString::fromLatin1(c.result)) << c.a << " op " << c.op << " " << c.b;
    }
}

// Code 14 stores 42 as the starting state and echoes it. Each code 15 then draws a number below
// its argument from state kept in the run between commands.
TEST(TextCommands, TheGeneratorKeepsItsStateForTheRun)
{
    ScriptRun r;
    runOk(r, Cmd("Mathematics", {"1103515245", "12345", "13", "R0"}) + Cmd("Mathematics", {"42", "", "14", "R1"})
                 + Cmd("Mathematics", {"100", "", "15", "R2"}) + Cmd("Mathematics", {"100", "", "15", "R3"})
                 + Cmd("Mathematics", {"0", "", "15", "R4"}));
    // v = 1103515245 * 42 + 12345 wraps in 32 bits.
    const qint32 v1 = static_cast<qint32>(1103515245u * 42u + 12345u);
    // The state carried to the next draw is the wrapped value reduced modulo 32767, not the
    // modulo-100 value that R2 reports.
    const qint32 s1 = v1 % 32767;
    // The second draw repeats the multiply-and-add on that reduced state, again wrapped through
    // unsigned 32-bit arithmetic. That is why R3 differs from R2 even though both commands pass
    // 100.
    const qint32 v2 = static_cast<qint32>(1103515245u * static_cast<quint32>(s1) + 12345u);
    // Code 13 on its own just reports the sum of its two numbers, 1103527590.
    EXPECT_EQ(r.value("R0"), QString::number(1103515245LL + 12345));
    EXPECT_EQ(r.value("R1"), "42");
    EXPECT_EQ(r.value("R2"), QString::number(v1 % 100));
    EXPECT_EQ(r.value("R3"), QString::number(v2 % 100));
    // A bound of 0 gives an empty result rather than a division by zero.
    EXPECT_EQ(r.value("R4"), "");
}

// In Replace String the fourth flag ignores case and the fifth replaces every match. S (FALSE,
// TRUE) swaps both "two"s, T (TRUE, TRUE) swaps "one" and "ONE", and U (FALSE, FALSE) swaps only
// the first "one". W's search text is longer than the value, so the value is unchanged. T is named
// as "$T$", which shows a reference also works as the variable name.
TEST(TextCommands, ReplaceConvertAndEvaluate)
{
    ScriptRun r;
    runOk(r, SetVar("S", "one two ONE two") + SetVar("T", "$S$") + SetVar("U", "$S$") + SetVar("W", "$S$") + SetVar("P", "C:\\\\Dir\\\\Sub")
                 + SetVar("Q", "\"x\"") + Cmd("Replace String", {"S", "two", "2", "FALSE", "TRUE"})
                 + Cmd("Replace String", {"$T$", "one", "1", "TRUE", "TRUE"}) + Cmd("Replace String", {"U", "one", "1", "FALSE", "FALSE"})
                 + Cmd("Replace String", {"W", "a much longer search text", "x", "FALSE", "TRUE"})
                 + Cmd("Convert Case", {"P", "TRUE"}) + Cmd("Evaluate Expression", {"$Q$ = \"x\"", "E1"})
                 + Cmd("Evaluate Expression", {"\"a\" = \"a\" and $S$ = \"nope\"", "E2"}));
    EXPECT_EQ(r.value("S"), "one 2 ONE 2");
    EXPECT_EQ(r.value("T"), "1 two 1 two");
    EXPECT_EQ(r.value("U"), "1 two ONE two");
    EXPECT_EQ(r.value("W"), "one two ONE two");
    // The script text held doubled backslashes, which the run reads as single ones before Convert
    // Case upper-cases the value.
    EXPECT_EQ(r.value("P"), "C:\\DIR\\SUB");
    // Q expands with its quotes, giving ""x" = "x"", which no longer parses.
    EXPECT_EQ(r.value("E1"), "ERROR") << "a value holding quotes breaks the expression";
    // By now S holds "one 2 ONE 2", so its comparison is false and so is the whole "and".
    EXPECT_EQ(r.value("E2"), "FALSE");
}

// A name written as NAME$QOPF$QOPF$FLAG stores the value under the part before the markers. Only
// an exact upper-case TRUE flag adds that name to the persistent list. Setting KEEP a second time
// updates its value without listing it twice, and "$REF$" given as a name is stored as REF.
TEST(VariableCommands, SetVariableKeepsOnlyExactTruePersistFlags)
{
    ScriptRun r;
    runOk(r, SetVar("KEEP$QOPF$QOPF$TRUE", "1") + SetVar("NOPE$QOPF$QOPF$FALSE", "2") + SetVar("LOWER$QOPF$QOPF$true", "3")
                 + SetVar("$REF$", "4") + SetVar("KEEP$QOPF$QOPF$TRUE", "5"));
    EXPECT_EQ(r.ctx.ScriptVariables.PersistentVariables(), QStringList{"KEEP"});
    EXPECT_EQ(r.value("KEEP"), "5");
    EXPECT_EQ(r.value("NOPE"), "2");
    EXPECT_EQ(r.value("LOWER"), "3");
    EXPECT_EQ(r.value("REF"), "4");
}

TEST(VariableCommands, EnvironmentTemporaryFilesAndInstallerProperties)
{
    qputenv("TARN_ENGINE_TEST_VALUE", "from the environment");
    qunsetenv("TARN_ENGINE_TEST_UNSET");
    ScriptRun r;
    runOk(r, SetVar("N", "TARN_ENGINE_TEST_VALUE") + Cmd("Get Environment", {"$N$", "E1"})
                 + Cmd("Get Environment", {"TARN_ENGINE_TEST_UNSET", "E2"}) + Cmd("Get Environment", {"", "ALL"})
                 + Cmd("Get Temporary File", {"TMP"}) + "> Set Environment\n@media-id 2A\n| PATH\n| C:\\\\bin$NEWLINE$x\n");
    EXPECT_EQ(r.value("E1"), "from the environment");
    // An unset variable comes back as its own name wrapped in percent signs.
    EXPECT_EQ(r.value("E2"), "%TARN_ENGINE_TEST_UNSET%");
    const QString all = r.ctx.ScriptVariables.GetVariableValue("ALL");
    // An empty name lists every variable as NAME=value joined by $NEWLINE$, so the test variable
    // is either followed by that separator or comes last.
    EXPECT_TRUE(all.contains("TARN_ENGINE_TEST_VALUE=from the environment$NEWLINE$") || all.endsWith("TARN_ENGINE_TEST_VALUE=from the environment"));
    const QString tmp = r.value("TMP");
    EXPECT_TRUE(tmp.startsWith("C:\\setup\\temp\\vaq")) << tmp.toStdString();
    // The file must really exist in the machine root, under drive_c, with the last part of the
    // reported Windows path as its name.
    EXPECT_TRUE(QFileInfo(r.nativeRoot() + "/drive_c/setup/temp/" + tmp.mid(tmp.lastIndexOf('\\') + 1)).isFile());
    // Set Environment queues its media row first inactive and then active, and then only its
    // second parameter as P2A_1. In that value the doubled backslash is read as one and $NEWLINE$
    // becomes CR LF.
    EXPECT_EQ(r.ctx.installerPropertyQueue, (QStringList{"A2A", "FALSE", "A2A", "TRUE", "P2A_1", "C:\\bin\r\nx"}));
}

TEST(VariableCommands, EnvironmentNamesMatchWithoutRegardToCase)
{
    qputenv("TARN_ENV_CASE_MIXED", "mixed");
    qputenv("TARN_ENV_CASE_TWICE", "upper");
    qputenv("tarn_env_case_twice", "lower");
    qputenv("TARN_ENV_CASE_É", "accented");
    qputenv("TARN_ENV_CASE_A", "aval");
    qputenv("TARN_ENV_CASE_EMV", "hello");
    // Makes sure the name used by the unmatched rows is absent, whatever the environment held
    // before.
    qunsetenv("TARN_ENV_CASE_NONE");
    struct Case {
        const char* name; // UTF-8
        const char* value;
    };
    // Unmatched names come back as %name% in the case they were given. In the percent rows the
    // name reads as if wrapped in % signs and expanded: TARN_ENV_CASE_NONE%TARN_ENV_CASE_EMV
    // becomes %TARN_ENV_CASE_NONE%TARN_ENV_CASE_EMV%. Its first reference has no value and stays,
    // and the trailing EMV% stays as plain text.
    const Case cases[] = {
        {"TARN_ENV_CASE_MIXED", "mixed"},
        {"tarn_env_case_mixed", "mixed"},
        {"Tarn_Env_Case_Mixed", "mixed"},
        {"tarn_env_case_twice", "lower"}, // an exact match comes first
        {"TARN_ENV_CASE_TWICE", "upper"},
        {"Tarn_Env_Case_Twice", "upper"}, // else the first in sorted order
        {"tarn_env_case_é", "accented"},
        {"tarn_env_case_none", "%tarn_env_case_none%"},
        {"TARN_ENV_CASE_MIXE", "%TARN_ENV_CASE_MIXE%"},
        // A name holding "%" is expanded as one text: each reference on its own.
        {"TARN_ENV_CASE_A%-%TARN_ENV_CASE_EMV", "aval-hello"},
        {"tarn_env_case_a%%TARN_ENV_CASE_EMV", "avalhello"},
        {"TARN_ENV_CASE_NONE%-%TARN_ENV_CASE_EMV", "%TARN_ENV_CASE_NONE%-hello"},
        {"TARN_ENV_CASE_NONE%TARN_ENV_CASE_EMV", "%TARN_ENV_CASE_NONE%TARN_ENV_CASE_EMV%"},
        {"TARN_ENV_CASE_A%-%", "aval-%%"},
        {"%TARN_ENV_CASE_A", "%%TARN_ENV_CASE_A%"},
    };
    for (const Case& c : cases) {
        ScriptRun r;
        // fromUtf8 lets the accented name arrive as É, which must match without regard to case
        // beyond ASCII.
        runOk(r, Cmd("Get Environment", {QString::fromUtf8(c.name), "V"}));
        EXPECT_EQ(r.value("V"), QString::fromUtf8(c.value)) << c.name;
    }
    // Removes what was set above so it cannot reach later tests in the same process.
    for (const char* name : {"TARN_ENV_CASE_MIXED", "TARN_ENV_CASE_TWICE", "tarn_env_case_twice", "TARN_ENV_CASE_É",
             "TARN_ENV_CASE_A", "TARN_ENV_CASE_EMV"})
        qunsetenv(name);
}

// Strings compare by their characters with case, so "B" > "a" is false, and "10" < "9" is true as
// text. A doubled quote inside a string stands for one quote. Only lower-case and/or followed by a
// blank act as operators. Unquoted words and == are errors.
TEST(Expressions, Evaluate)
{
    struct Case {
        const char* text;
        const char* result;
    };
    // The mixed or/and row gives FALSE, so the two operators apply left to right with equal
    // weight. ("a"="a" or "b"="b") is TRUE, and "and "c"="d"" then makes the whole FALSE; if "and"
    // bound tighter, the row would be TRUE.
    const Case cases[] = {
        {"", "ERROR"},
        {"\"a\" = \"a\"", "TRUE"},
        {"\"a\"=\"b\"", "FALSE"},
        {"\"a\" <> \"b\"", "TRUE"},
        {"\"10\" < \"9\"", "TRUE"},
        {"\"ab\" < \"abc\"", "TRUE"},
        {"\"b\" >= \"b\"", "TRUE"},
        {"\"B\" > \"a\"", "FALSE"},
        {"\"a\" <= \"a\"", "TRUE"},
        {"\"a\" = \"a\" AND \"b\" = \"b\"", "ERROR"},
        {"\"a\" = \"a\" and(\"b\" = \"b\")", "ERROR"},
        {"\"a\" = \"a\" or \"b\" = \"b\" and \"c\" = \"d\"", "FALSE"},
        {"(\"a\" = \"a\" or \"b\" = \"c\") and \"c\" = \"c\"", "TRUE"},
        {"\"say \"\"hi\"\"\" = \"say \"\"hi\"\"\"", "TRUE"},
        {"\"a\" == \"a\"", "ERROR"},
        {"\"a\" = ", "ERROR"},
        {"\"a\" = \"a", "ERROR"},
        {"(\"a\" = \"a\"", "ERROR"},
        {"\"a\" = \"a\")", "ERROR"},
        {"\"a\" = \"a\" and", "ERROR"},
        {"a = a", "ERROR"},
        {"  ( ( \"x\" = \"x\" ) )  ", "TRUE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(QString::fromLatin1(c.text)), QString::fromLatin1(c.result)) << c.text;
    EXPECT_EQ(Evaluate(QString(100000, u'(')), "ERROR") << "parentheses left open are a syntax error, not a crash";
    // A result is expected both at 300 levels and at 100000. The second check joins a true nested
    // term and a false nested term with "and".
    for (const int depth : {300, 100000}) {
        const QString nested = QString(depth, u'(') + QStringLiteral("\"a\" = \"a\"") + QString(depth, u')');
        EXPECT_EQ(Evaluate(nested), "TRUE") << depth << " levels deep";
        EXPECT_EQ(Evaluate(nested + QStringLiteral(" and ") + nested.left(depth) + QStringLiteral("\"a\" = \"b\"")
                           + QString(depth, u')')), "FALSE");
    }
    // A $NAME$ reference counts as an operand in the syntax check, while a bare word does not.
    EXPECT_TRUE(IsValidExpression(QStringLiteral("$A$ = $B$")));
    EXPECT_FALSE(IsValidExpression(QStringLiteral("$A$ = B")));
}

TEST(Expressions, TextsCompareByTheirWindows1252Bytes)
{
    struct Case {
        const char* text; // UTF-8
        const char* result;
    };
    // 0x80-0x9F (€ ‚ „ … ’ “ ” – — ™ Š Œ Ž š œ ž Ÿ) lie below the Latin-1 letters, whatever
    // their Unicode numbers; characters outside the code page come after every byte.
    const Case cases[] = {
        {"\"€\" < \"ÿ\"", "TRUE"},
        {"\"€\" < \"à\"", "TRUE"},
        {"\"ž\" < \"à\"", "TRUE"},
        {"\"Ÿ\" < \"ÿ\"", "TRUE"},
        {"\"™\" > \"é\"", "FALSE"},
        {"\"don’t\" < \"doné\"", "TRUE"},
        {"\"–\" >= \"—\"", "FALSE"},
        {"\"é\" > \"z\"", "TRUE"},
        {"\"ÿ\" < \"Ω\"", "TRUE"},
        {"\"Ω\" < \"☃\"", "TRUE"},
        {"\"Š\" = \"š\"", "FALSE"},
        {"\"doné\" <= \"doné\"", "TRUE"},
    };
    // The comparisons run on code-page order, not UTF-16 order: ™ sorts below é and – below —, and
    // Š and š differ.
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(QString::fromUtf8(c.text)), QString::fromLatin1(c.result)) << c.text;
}
