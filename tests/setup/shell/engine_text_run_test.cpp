// The engine's text rules end to end: scripts packed behind vaqstub, run silently in a
// fresh machine root; each table checks the exit status and the variables the script
// persisted.
#include "setup/engine/message_table.h"
#include "setup/shell/instance_data.h"
#include "tests/setup/shell/setup_fixture.h"
#include "tests/support/script_text.h"
#include "tools/scriptpack/script_packer.h"

#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::scriptpack::GeneratedBlockId;

namespace {

// Header that every script in this file starts with: fixed product and revision codes and a title.
const QString kHeader = QStringLiteral("product-code: {6A1F0C2E-2222-4333-8444-955566667777}\n"
                                       "revision-code: {0C0C0C0C-2222-4333-8444-955566667777}\n"
                                       "title: Tarn Suite\n");


// Set Variable that keeps the variable in the instance data.
QString keep(const QString& name, const QString& value)
{
    // The keep option travels as the suffix $QOPF$QOPF$TRUE on the variable name, not as an extra
    // argument.
    return SetVar(name + QStringLiteral("$QOPF$QOPF$TRUE"), value);
}

QString mathematics(const QString& a, const QString& b, int op, const QString& result)
{
    // Operands come first, then the operation as a number and the result variable. Operation 11
    // turns a character into its code and 12 turns a code into its character, as the expected
    // CODES value in the first test shows.
    return Cmd(QStringLiteral("Mathematics"), {a, b, QString::number(op), result});
}

// The variables the last run kept, as the next run would read them.
QMap<QString, QString> persisted(const SetupFolder& f)
{
    QMap<QString, QString> values;
    // Searches the machine root and all its subfolders for setup.dat and reads only the first file
    // found.
    QDirIterator it(f.machineRoot(), {QStringLiteral("setup.dat")}, QDir::Files, QDirIterator::Subdirectories);
    // A failure is recorded but an empty map is returned, so each row's checks still run and
    // report.
    if (!it.hasNext()) {
        ADD_FAILURE() << "no instance data written";
        return values;
    }
    const auto data = ParseInstanceData(ReadAll(it.next()));
    if (!data) {
        ADD_FAILURE() << "damaged instance data";
        return values;
    }
    // pairs holds names and values alternately. The i + 1 bound drops a trailing name that has no
    // value, and a repeated name keeps its last value because insert overwrites.
    for (qsizetype i = 0; i + 1 < data->pairs.size(); i += 2)
        values.insert(data->pairs.at(i), data->pairs.at(i + 1));
    return values;
}

// One expected kept variable: a label for failures, its name and its value.
struct Row {
    const char* what;
    QString variable;
    QString expected;
};

void expectKept(const SetupFolder& f, const QList<Row>& rows)
{
    const QMap<QString, QString> kept = persisted(f);
    for (const Row& r : rows) {
        // Presence is checked separately because value() gives an empty string for a missing name,
        // which would pass a row that expects empty.
        EXPECT_TRUE(kept.contains(r.variable)) << r.what;
        EXPECT_EQ(kept.value(r.variable), r.expected) << r.what;
    }
}

// A value of length 4^(steps + 1) built without expansion: Replace String quadruples it.
QString quadrupled(const QString& name, int steps)
{
    // Starts from four x. Each pass replaces every x by xxxx, so after steps passes the length is
    // 4^(steps + 1). For example, 10 steps give 4^11 = 4194304, exactly the limit.
    QString out = SetVar(name, QStringLiteral("xxxx"));
    for (int i = 0; i < steps; ++i)
        out += Cmd(QStringLiteral("Replace String"), {name, QStringLiteral("x"), QStringLiteral("xxxx"), QStringLiteral("FALSE"), QStringLiteral("TRUE")});
    return out;
}

} // namespace

TEST(EngineTextRun, ScriptTextIsWindows1252)
{
    // Characters that Windows-1252 places at 0x80 to 0x9F must survive packing, running and
    // persisting unchanged.
    const QString punctuation = QStringLiteral("\u20AC \u0160\u0152\u017D \u0161\u0153\u017E\u0178 \u201Cq\u201D \u2013\u2014 \u2122");
    SetupFolder f;
    // EURO and YDIA take the codes of two such characters, and CHAR128 and CHAR154 take the
    // characters of two such codes. The expected 128 159 € š shows these are Windows-1252 codes
    // rather than Unicode ones.
    f.build(kHeader + keep("TEXT", punctuation) + mathematics(QStringLiteral("\u20AC"), "", 11, "EURO")
            + mathematics(QStringLiteral("\u0178"), "", 11, "YDIA") + mathematics("128", "", 12, "CHAR128")
            + mathematics("154", "", 12, "CHAR154") + keep("CODES", "$EURO$ $YDIA$ $CHAR128$ $CHAR154$"));
    // Status 0 means the script ran through; the program's output is printed on failure.
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    expectKept(f, {
                      {"letters and punctuation of 0x80 to 0x9F", "TEXT", punctuation},
                      {"character codes are the code page's", "CODES", QStringLiteral("128 159 \u20AC \u0161")},
                  });
}

TEST(EngineTextRun, CaseMapsOneCharacterToOne)
{
    SetupFolder f;
    QString script = kHeader;
    // Upper-casing maps each character to exactly one: ß stays ß instead of growing to SS, and ÿ
    // becomes Ÿ.
    script += keep("UP", QStringLiteral("stra\u00DFe \u0161\u0153\u017E \u00FF \u00E9"))
        + Cmd("Convert Case", {"UP", "TRUE"});
    // Lower-casing likewise gives Š Œ Ž Ÿ their small forms and leaves ß unchanged.
    script += keep("LOW", QStringLiteral("\u00C0\u00C9\u00D6 \u0160\u0152\u017D\u0178 \u00DF"))
        + Cmd("Convert Case", {"LOW", "FALSE"});
    // Replacing X once with case ignored must still match the x after ß, giving ßy.
    script += keep("SHARP", QStringLiteral("\u00DFx")) + Cmd("Replace String", {"SHARP", "X", "y", "TRUE", "FALSE"});
    script += keep("ALL", QStringLiteral("\u00DFa\u00DFA")) + Cmd("Replace String", {"ALL", "a", "-", "TRUE", "TRUE"});
    script += keep("CARON", QStringLiteral("\u0160e\u0161iri")) + Cmd("Replace String", {"CARON", QStringLiteral("\u0161"), "s", "TRUE", "TRUE"});
    // CONTAINS turns yes only if the If body runs, which needs Œuvre Š to match œUVRE š with case
    // ignored.
    script += SetVar("WORK", QStringLiteral("\u0152uvre \u0160")) + keep("CONTAINS", "no")
        + Cmd("If", {"WORK", "3", QStringLiteral("\u0153UVRE \u0161"), "FALSE"}) + keep("CONTAINS", "yes") + Cmd("End");
    // The text splits at éB, matched against Éb with case ignored: PART1 gets ßx and PART2 the
    // empty rest.
    script += keep("PART1", "") + keep("PART2", "")
        + Cmd("Parse String", {QStringLiteral("\u00DFx\u00C9b"), QStringLiteral("\u00E9B"), "PART1", "PART2", "0", "FALSE", "TRUE"});
    f.build(script);
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    expectKept(f, {
                      {"Convert Case upper", "UP", QStringLiteral("STRA\u00DFE \u0160\u0152\u017D \u0178 \u00C9")},
                      {"Convert Case lower", "LOW", QStringLiteral("\u00E0\u00E9\u00F6 \u0161\u0153\u017E\u00FF \u00DF")},
                      {"Replace String ignoring case after a sharp s", "SHARP", QStringLiteral("\u00DFy")},
                      {"Replace String every occurrence", "ALL", QStringLiteral("\u00DF-\u00DF-")},
                      {"Replace String with letters of 0x80 to 0x9F", "CARON", QStringLiteral("sesiri")},
                      {"If code 3 ignores the case of those letters", "CONTAINS", "yes"},
                      {"Parse String ignoring case", "PART1", QStringLiteral("\u00DFx")},
                      {"Parse String second part", "PART2", ""},
                  });
}

TEST(EngineTextRun, ExpansionPastItsLimitIsAScriptError)
{
    // The limit as the error message writes it: 4 * 1024 * 1024 = 4194304 characters.
    const QString limit = QString::number(4 * 1024 * 1024);
    // A doubling chain: Dn holds "$Dn-1$$Dn-1$" (written with "%" and turned into "$"),
    // so D12 expands to 4^5 * 2^12 characters, the limit exactly, over twelve passes of
    // ever more references. (A shorter D0 only makes the passes longer: the expansion
    // bench times those.)
    QString chain = quadrupled("D0", 4);
    // D1 to D13 each reference the one before twice. D13, at twice the limit, is the value that
    // must fail.
    for (int i = 1; i <= 13; ++i) {
        const QString name = QStringLiteral("D%1").arg(i);
        chain += SetVar(name, QStringLiteral("%D%1%%D%1%").arg(i - 1))
            + Cmd("Replace String", {name, "%", "$", "FALSE", "TRUE"});
    }
    struct Case {
        const char* what;
        QString script;
        QString variable; // named by the error
    };
    // Each case expands a value at the limit, sets REACHED, then expands one past it. The three
    // overflows are A plus one character, A lengthened by one through replacing its first xx by
    // xxx, and D13.
    const Case cases[] = {
        {"one character over the limit", quadrupled("A", 10) + SetVar("B", "$A$") + keep("REACHED", "1") + SetVar("C", "$A$!"), "A"},
        {"a lone reference to a longer value",
         quadrupled("A", 10) + Cmd("Replace String", {"A", "xx", "xxx", "FALSE", "FALSE"}) + keep("REACHED", "1")
             + SetVar("B", "$A$"),
         "A"},
        {"a doubling chain", chain + SetVar("R", "$D12$") + keep("REACHED", "1") + SetVar("S", "$D13$"), "D13"},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        f.build(kHeader + c.script + keep("AFTER", "1"));
        const QString log = f.path("trace.log");
        // Status 255 is the engine's 1603 capped. The trace log is requested so the error text can
        // be read.
        EXPECT_EQ(f.run({"/s", "/l=" + log}), 255) << c.what << f.output().toStdString();
        const QStringList lines = ReadCrLfLines(log);
        const QString message = QStringLiteral("Expanding the variable ") + c.variable + QStringLiteral(" gives a text longer than ") + limit
            + QStringLiteral(" characters");
        // Exactly one ScriptError line must appear, ending in the message that names the variable
        // and the limit.
        EXPECT_EQ(lines.filter("<ScriptError>").size(), 1) << c.what;
        EXPECT_TRUE(lines.filter("<ScriptError>").value(0).endsWith(message + QStringLiteral("</ScriptError>")))
            << c.what << ": " << lines.filter("<ScriptError>").join(u'\n').toStdString();
        // The log's last line keeps the engine's own code, 1603.
        EXPECT_EQ(lines.value(lines.size() - 1), "<ExitCode>1603</ExitCode>") << c.what;
        const QMap<QString, QString> kept = persisted(f);
        EXPECT_EQ(kept.value("REACHED"), "1") << c.what << ": the text up to the limit expanded";
        EXPECT_FALSE(kept.contains("AFTER")) << c.what << ": the script ended at the error";
    }
}

TEST(EngineTextRun, TheGeneratorMovesOnBeforeADrawFails)
{
    SetupFolder f;
    // SEED and STATE are set with operations 13 and 14. A draw with 15 modulo 0 must leave FAILED
    // empty yet still advance the generator, and the expected 49 of the next draw modulo 1000
    // depends on that step. Division and modulo by 0 (3 and 4) also give empty results without
    // stopping the script.
    f.build(kHeader + mathematics("3", "1", 13, "SEED") + mathematics("5", "", 14, "STATE")
            + keep("FAILED", "x") + mathematics("0", "", 15, "FAILED") + keep("DRAW", "") + mathematics("1000", "", 15, "DRAW")
            + keep("DIVIDED", "x") + mathematics("7", "0", 3, "DIVIDED") + keep("MODULO", "x") + mathematics("7", "0", 4, "MODULO")
            + keep("GOES_ON", "yes"));
    EXPECT_EQ(f.run({"/s"}), 0) << f.output().toStdString();
    expectKept(f, {
                      {"a draw modulo 0 fails", "FAILED", ""},
                      {"its state advanced to (3 * 5 + 1) mod 32767 = 16", "DRAW", "49"},
                      {"division by zero", "DIVIDED", ""},
                      {"modulo by zero", "MODULO", ""},
                      {"neither is a script error", "GOES_ON", "yes"},
                  });
}

TEST(EngineTextRun, ParameterBlocksComeFromTheScriptsStructure)
{
    // Identifier of a named block that two cases attach by hand as an @block line after > End.
    const QString kNamedBlock = QStringLiteral("{B10C0000-0000-4000-8000-00000000E4D0}");
    // Each script's parameter line holds the identifier of another command's block.
    struct Case {
        const char* what;
        QString script;
        QList<Row> kept;
    };
    // The cases vary where the block named in the value lies: after the command, before it, in
    // other letter case, or as an End's block with no lines, placed mid-script through replace or
    // last in the script.
    const Case cases[] = {
        {"a later command whose own block follows", keep("A", GeneratedBlockId(1)) + keep("B", "b"),
         {{"the value", "A", GeneratedBlockId(1)}, {"the later block", "B", "b"}}},
        {"an End without a block, last in the list",
         SetVar("X", "1") + Cmd("If", {"X", "0", "1", "FALSE"}) + keep("C", GeneratedBlockId(3)) + Cmd("End"),
         {{"the value", "C", GeneratedBlockId(3)}}},
        {"an End without a block, before another block",
         SetVar("X", "1") + Cmd("If", {"X", "0", "1", "FALSE"}) + keep("D", GeneratedBlockId(3)) + Cmd("End")
             + keep("E", "e"),
         {{"the value", "D", GeneratedBlockId(3)}, {"the next block", "E", "e"}}},
        {"an earlier command", keep("F", "f") + keep("G", GeneratedBlockId(0)),
         {{"the earlier block", "F", "f"}, {"the value", "G", GeneratedBlockId(0)}}},
        {"an identifier in other letter case", keep("H", GeneratedBlockId(1).toLower()) + keep("I", "i"),
         {{"the value", "H", GeneratedBlockId(1).toLower()}, {"the later block", "I", "i"}}},
        {"a later End whose named block has no lines",
         SetVar("X", "1") + Cmd("If", {"X", "0", "1", "FALSE"}) + SetVar("G", kNamedBlock) + Cmd("End")
             .replace("> End\n", "> End\n@block " + kNamedBlock + "\n") + keep("J", "$G$"),
         {{"the value", "J", kNamedBlock}}},
        {"a later End whose named block has no lines, last",
         SetVar("X", "1") + keep("K", kNamedBlock) + Cmd("If", {"X", "0", "1", "FALSE"})
             + QStringLiteral("> End\n@block ") + kNamedBlock + "\n",
         {{"the value", "K", kNamedBlock}}},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        f.build(kHeader + c.script);
        EXPECT_EQ(f.run({"/s"}), 0) << c.what << f.output().toStdString();
        // Labels the failures that expectKept reports with this case's name.
        SCOPED_TRACE(c.what);
        expectKept(f, c.kept);
    }
}

TEST(EngineTextRun, AScriptErrorFailsTheRunAndIsReported)
{
    // Entry 20 of a Windows-1252 language file heads the report.
    QByteArray language;
    for (int line = 1; line <= MessageTable::kBlockLines; ++line)
        language += (line == 20 ? QByteArray("Skriptfehler \x96 \x80\x8A:") : MessageTable::englishDefault(line).toLatin1()) + "\r\n";
    // Build options; only the language file differs from the default.
    Built german;
    german.languageFile = language;

    const QString script = kHeader + keep("BEFORE", "1") + Cmd("If", {"UNDEFINED", "0", "x", "FALSE"}) + Cmd("End")
        + keep("AFTER", "1");
    const QString detail = QStringLiteral("Line 2: Attempting to get value of undefined variable UNDEFINED");
    struct Case {
        const char* what;
        Built built;
        bool traceLog;
        QString heading;
    };
    const Case cases[] = {
        {"with a trace log", Built(), true, QStringLiteral("Runtime error in setup script:")},
        {"without a trace log", Built(), false, QStringLiteral("Runtime error in setup script:")},
        {"in the language file's words", german, true, QStringLiteral("Skriptfehler \u2013 \u20AC\u0160:")},
    };
    for (const Case& c : cases) {
        SetupFolder f;
        f.build(script, c.built);
        const QString log = f.path("trace.log");
        QStringList arguments{"/s"};
        if (c.traceLog)
            arguments << "/l=" + log;
        EXPECT_EQ(f.run(arguments), 255) << c.what << ": 1603 never reads as success";
        // With or without a trace log, the output holds the heading, a blank line and the detail.
        EXPECT_TRUE(f.output().contains(c.heading + QStringLiteral("\n\n") + detail)) << c.what << f.output().toStdString();
        if (c.traceLog) {
            const QStringList lines = ReadCrLfLines(log);
            // In the log, the heading and detail share one indented ScriptError line joined by a
            // space, and the log ends with the closing Kestrel tag and then the exit code.
            EXPECT_TRUE(lines.contains(QStringLiteral("    <ScriptError>") + c.heading + u' ' + detail + QStringLiteral("</ScriptError>")))
                << c.what << ": " << lines.filter("<ScriptError>").join(u'\n').toStdString();
            EXPECT_EQ(lines.value(lines.size() - 2), "</Kestrel>") << c.what;
            EXPECT_EQ(lines.value(lines.size() - 1), "<ExitCode>1603</ExitCode>") << c.what;
        }
        const QMap<QString, QString> kept = persisted(f);
        EXPECT_EQ(kept.value("BEFORE"), "1") << c.what;
        EXPECT_FALSE(kept.contains("AFTER")) << c.what;
        // A failed run leaves no support folders behind.
        EXPECT_TRUE(f.supportFolders().isEmpty()) << c.what;
    }
}
