/*
 * Tests ScriptVariables: $NAME$ expansion, the bound on passes, the length limit, the quoted and
 * path variants, #NAME# compiler variables, undefined names, command-line presets, value stamps,
 * persistent names, comma-text save and load, and use from several threads. PlainExpansion spells
 * out the expansion rule. Random and long texts are then compared against it. Store fixes the
 * definition order, which is also the order in which expansion applies variables.
 */
#include "setup/engine/comma_text.h"
#include "setup/engine/message_table.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_variables.h"
#include "tests/setup/engine/printers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <array>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace tarn::setup;

namespace {

// messages must come before vars: members are built in declaration order, and vars is built with a
// pointer to messages.
struct Store {
    MessageTable messages;
    ScriptVariables vars{&messages};
    // Definitions are assigned in list order, and that order becomes the store order.
    Store(std::initializer_list<std::pair<const char*, const char*>> defs)
    {
        for (const auto& [name, value] : defs)
            vars.AssignVariable(QString::fromLatin1(name), QString::fromLatin1(value), QStringLiteral("Initialization"));
    }
};

} // namespace

TEST(Expansion, CasesOfTheReferenceSyntax)
{
    Store s{{"A", "alpha"}, {"B", "[$A$]"}, {"SELF", "$SELF$"}, {"PRICE", "5$"}, {"EMPTY", ""}};
    struct Case {
        const char* in;
        const char* out;
    };
    // Worked case "cost $PRICE$A$": A is first in the store, and its reference "$A$" is found
    // using PRICE's closing "$", giving "cost $PRICEalpha". PRICE's reference is then gone.
    // "$SELF$" turns into itself, so passes stop after one.
    const Case cases[] = {
        {"no dollars at all", "no dollars at all"},
        {"x$A$y", "xalphay"},
        {"$a$", "alpha"},                       // references ignore case
        {"$B$", "[alpha]"},                     // values are expanded further
        {"$UNDEFINED$ stays", "$UNDEFINED$ stays"},
        {"line$NEWLINE$next", "line\r\nnext"},
        {"line$newLine$next", "line\r\nnext"},
        {"$SELF$", "$SELF$"},                   // the pass changes nothing: no further pass
        {"$A$$A$", "alphaalpha"},
        {"$$A$", "$alpha"},                     // a "$" that opens nothing is kept
        {"cost $PRICE$A$", "cost $PRICEalpha"}, // A comes first in the store and takes the "$"
        {"$EMPTY$", ""},
        {"trailing $", "trailing $"},
        {"$", "$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.vars.ExpandVariables(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(Expansion, EachVariableInStoreOrderReplacesEveryOccurrence)
{
    using Definitions = std::initializer_list<std::pair<const char*, const char*>>;
    // The definitions, listed in store order; swapping two of them can change the result.
    struct Case {
        Definitions store; // in store order
        const char* in;
        const char* out;
    };
    // Trace "$OPEN$TE$" with OPEN="$LA" and LATE="$OPEN$". In pass 1, OPEN gives "$LATE$" and LATE
    // then gives "$OPEN$". In pass 2, OPEN gives "$LA". Pass 3 changes nothing, so the result is
    // "$LA". With "$V$V$V$" and V=x, the search resumes after the first reference, so the middle V
    // is left and the result is "xVx".
    const Case cases[] = {
        // An earlier variable takes a "$" that a later reference needed.
        {{{"A", "alpha"}, {"PRICE", "5$"}}, "cost $PRICE$A$", "cost $PRICEalpha"},
        {{{"PRICE", "5$"}, {"A", "alpha"}}, "cost $PRICE$A$", "cost 5alpha"},
        {{{"BB", "bee"}, {"AA", "ay"}}, "$AA$BB$", "$AAbee"},
        {{{"AA", "ay"}, {"BB", "bee"}}, "$AA$BB$", "ayBB$"},
        // A value's "$" joins the text after it into a reference of a later variable in
        // the same pass, and of an earlier one only in the next pass.
        {{{"OPEN", "$LA"}, {"LATE", "late"}}, "$OPEN$TE$", "late"},
        {{{"LATE", "late"}, {"OPEN", "$LA"}}, "$OPEN$TE$", "late"},
        {{{"OPEN", "$LA"}, {"LATE", "$OPEN$"}}, "$OPEN$TE$", "$LA"},
        // A value without "$" joins the text beside it into a name: a later variable's
        // reference takes the "$" another reference needed, an earlier one waits.
        {{{"A", "M"}, {"MID", "mid"}, {"B", "b"}}, "$$A$ID$B$", "midB$"},
        {{{"MID", "mid"}, {"A", "M"}, {"B", "b"}}, "$$A$ID$B$", "$MIDb"},
        // Of two references sharing a "$", the left one is replaced; the third stands alone.
        {{{"V", "x"}}, "$V$V$V$", "xVx"},
        {{{"V", "$"}}, "$V$V$V$", "$"},
        {{{"A", "1"}, {"B", "2"}}, "$B$$A$$B$", "212"},
        // What a value brings is read again in the next pass.
        {{{"N", "$NEWLINE$"}}, "a$N$b", "a\r\nb"},
    };
    // A fresh store per case, because each case sets its own order.
    for (const Case& c : cases) {
        Store s(c.store);
        EXPECT_EQ(s.vars.ExpandVariables(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

namespace {

// The rule as plainly as it can be written: for each variable in store order, every
// occurrence of its reference, found from left to right in the text as it stands, is
// replaced; passes repeat while the text changes and holds a "$". Nothing when the
// text grows past `limit`.
std::optional<QString> PlainExpansion(const QList<std::pair<QString, QString>>& store, const QString& input, int limit)
{
    // Without a "$", no reference can match, so the input is returned without a pass.
    if (!input.contains(u'$'))
        return input;
    // One pass: variables are taken in store order, and the text is rebuilt from the gaps plus
    // each value. Searching resumes after the replaced reference in the old text, so one variable
    // never rematches its own value. Later variables do see it.
    const auto pass = [&](QString text) {
        for (const auto& [name, value] : store) {
            const QString reference = u'$' + name + u'$';
            QString out;
            qsizetype from = 0;
            // Case-insensitive, since references ignore case.
            for (qsizetype at; (at = text.indexOf(reference, from, Qt::CaseInsensitive)) >= 0; from = at + reference.size())
                out += text.mid(from, at - from) + value;
            // Keeps the text after the last match.
            text = out + text.mid(from);
        }
        return text;
    };
    QString previous = input;
    QString text = pass(input);
    // Counting the pass before the loop, at most kMaxExpansionPasses passes run. A pass runs again
    // only while the text changed and still holds a "$".
    for (int n = 1; n < ScriptVariables::kMaxExpansionPasses; ++n) {
        // The length is checked after every pass, so a value that doubles never grows far before
        // the rule gives up.
        if (text.size() > limit)
            return std::nullopt;
        if (text == previous || !text.contains(u'$'))
            break;
        previous = text;
        text = pass(previous);
    }
    // The last pass's result is checked too.
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

} // namespace

TEST(Expansion, AgreesWithThePlainRuleOnRandomTexts)
{
    struct Case {
        const char* what;
        QString letters;
        int textLength;
    };
    // Each case picks text from its own letter set and length, so "$" density differs between the
    // two runs.
    const Case cases[] = {
        // Few letters and many "$": references that share signs, values that bring signs
        // and join their neighbours into new references, names in either case.
        {"dense signs", QStringLiteral("$$$ABab"), 14},
        // Fewer signs in longer text: mostly references apart from each other, whose
        // values still join the text around them into names now and then.
        {"sparse signs", QStringLiteral("$$ABab -"), 40},
    };
    // The names overlap: A is a prefix of AB and AA. One reference can then appear inside another
    // or be formed by a neighbouring value.
    const QStringList names = {"A", "B", "AB", "BA", "AA"};
    // A fixed seed makes every run draw the same texts, so a failure can be reproduced.
    QRandomGenerator random(34);
    for (const Case& c : cases) {
        // The length is drawn from 0 to maxLength inclusive, so empty texts and values are
        // included.
        const auto randomText = [&](int maxLength) {
            QString text;
            for (int i = random.bounded(maxLength + 1); i > 0; --i)
                text += c.letters.at(random.bounded(c.letters.size()));
            return text;
        };
        int compared = 0;
        for (int round = 0; round < 4000; ++round) {
            MessageTable messages;
            ScriptVariables vars(&messages);
            QList<std::pair<QString, QString>> store;
            QStringList order = names;
            // A Fisher–Yates shuffle gives a random store order.
            for (qsizetype i = order.size() - 1; i > 0; --i)
                order.swapItemsAt(i, random.bounded(static_cast<int>(i + 1)));
            // bounded(1, size + 1) defines between one and all five names, in the shuffled order.
            for (const QString& name : order.mid(0, random.bounded(1, static_cast<int>(order.size()) + 1))) {
                const QString value = randomText(4);
                store.append({name, value});
                vars.AssignVariable(name, value, QStringLiteral("Initialization"));
            }
            const QString text = randomText(c.textLength);
            // 2000 keeps the plain rule fast. Cases past it are skipped, not compared.
            const std::optional<QString> expected = PlainExpansion(store, text, 2000);
            if (!expected)
                continue; // a value that grows without end: the length limit's test covers it
            ++compared;
            // ASSERT stops the round at the first mismatch, and the message lists the store,
            // name=value, in order.
            ASSERT_EQ(vars.ExpandVariables(text), *expected) << c.what << ": text " << text.toStdString() << " store "
                << [&] { QString s; for (const auto& [n, v] : store) s += n + '=' + v + ' '; return s.toStdString(); }();
        }
        // At least 3000 of 4000 rounds must be compared, so skipped growing cases can't leave the
        // test empty.
        EXPECT_GT(compared, 3000) << c.what;
    }
}

TEST(Expansion, LongTextsOfManyReferencesAgreeWithThePlainRule)
{
    // Long texts are read a stretch at a time: each odd piece goes to many places of
    // a text of plain references, the edges of those stretches among them.
    MessageTable messages;
    ScriptVariables vars(&messages);
    QList<std::pair<QString, QString>> store;
    const auto define = [&](const QString& name, const QString& value) {
        store.append({name, value});
        vars.AssignVariable(name, value, QStringLiteral("Initialization"));
    };
    // V0 to V99 come first in the store, ahead of the odd variables below.
    for (int i = 0; i < 100; ++i)
        define(QStringLiteral("V%1").arg(i), QStringLiteral("value %1").arg(i));
    // LAST is defined after LATER_REF, so its reference is replaced in the same pass.
    define(QStringLiteral("LATER_REF"), QStringLiteral("<$LAST$>")); // names a variable after its own
    // V2 is defined earlier, so its reference in this value waits for the next pass.
    define(QStringLiteral("EARLIER_REF"), QStringLiteral("a$V2$b"));
    define(QStringLiteral("SIGN"), QStringLiteral("$"));
    define(QStringLiteral("EMPTY"), QString());
    define(QStringLiteral("LAST"), QStringLiteral("last"));
    const QString pieces[] = {
        QStringLiteral("$V1$V2$"),     // two references share a "$"
        QStringLiteral("$LATER_REF$"), QStringLiteral("$EARLIER_REF$"), QStringLiteral("$SIGN$V7$"),
        QStringLiteral("$EMPTY$"),     QStringLiteral("$v3$"),          QStringLiteral("$NOPE$"),
        QStringLiteral("$$"),          QStringLiteral("$$LAST$"),       QStringLiteral("$V1$$V1$"),
    };
    QStringList references;
    // 200 references in order V0..V99 twice, each followed by a blank; the blanks keep
    // neighbouring references from sharing a "$".
    for (int i = 0; i < 200; ++i)
        references.append(QStringLiteral("$V%1$ ").arg(i % 100));
    for (const QString& piece : pieces) {
        // 0 and 200 put the piece at either end. The runs of neighbours around 47–48 and 95–96
        // move it across possible stretch boundaries.
        for (const int at : {0, 1, 46, 47, 48, 49, 94, 95, 96, 97, 150, 200}) {
            // The loose "V1$ " at the start and " $V2" at the end are half-references that must
            // stay as text.
            const QString text = QStringLiteral("V1$ ") + references.mid(0, at).join(QString()) + piece
                               + references.mid(at).join(QString()) + QStringLiteral(" $V2");
            // With a limit of 1 << 20 the plain rule never gives up here, so each text is
            // compared.
            ASSERT_EQ(vars.ExpandVariables(text), PlainExpansion(store, text, 1 << 20))
                << piece.toStdString() << " after " << at << " references";
        }
    }
}

TEST(Expansion, ASelfReferenceInsideLongerTextStopsAndStaysBounded)
{
    // GROW adds two characters a pass, DOUBLE doubles, X and Y call each other and add a ".", and
    // Z's value lacks a closing "$".
    Store s{{"GROW", "a$GROW$b"}, {"DOUBLE", "$DOUBLE$$DOUBLE$"}, {"X", "$Y$"}, {"Y", "$X$."}, {"Z", "$X"}};
    QStringList trace;
    s.vars.setTraceSink([&trace](const QString& line) { trace << line; });
    const QString grown = s.vars.ExpandVariables(QStringLiteral("$GROW$"));
    // Each pass adds one "a" and one "b" around "$GROW$", so after 64 passes the text is at most 2
    // × 64 + 6 long.
    EXPECT_LE(grown.size(), 2 * ScriptVariables::kMaxExpansionPasses + 6);
    EXPECT_TRUE(grown.startsWith("aaaa"));
    // An expansion stopped by the pass limit leaves exactly one trace line naming the input and
    // the 64 passes.
    EXPECT_EQ(trace, QStringList{"Expansion of \"$GROW$\" stopped after 64 passes while its text still changed"});
    // "$X settles" holds no complete "$X$", so one pass settles it and nothing is traced.
    EXPECT_EQ(s.vars.ExpandVariables(QStringLiteral("$Z$ settles")), "$X settles");
    EXPECT_EQ(trace.size(), 1) << "a text that settles leaves no line";
    // Doubling reaches the length limit before 64 passes, and a ScriptError naming the variable is
    // thrown instead of a trace line.
    try {
        s.vars.ExpandVariables(QStringLiteral("$DOUBLE$"));
        ADD_FAILURE() << "a text that doubles on every pass reaches the length limit";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "Expanding the variable DOUBLE gives a text longer than 4194304 characters");
    }
    // "$X$" turns to "$Y$", then "$X$.", then "$Y$.", gaining a dot every two passes until the
    // pass limit. A second trace line follows.
    const QString cycle = s.vars.ExpandVariables(QStringLiteral("$X$"));
    EXPECT_TRUE(cycle.endsWith("...")) << "a cycle through two variables also ends";
    EXPECT_EQ(trace.size(), 2);
}

TEST(Expansion, QuotedFirstPassAndPaths)
{
    Store s{{"A", "alpha"}, {"B", "$A$"}, {"DIR", "C:\\\\Program Files\\\\"}};
    // Each value substituted in the first pass is wrapped in double quotes.
    EXPECT_EQ(s.vars.ExpandVariablesQuoted(QStringLiteral("$A$ = $B$")), "\"alpha\" = \"alpha\"");
    // B becomes "\"$A$\"" in the first pass; the later pass leaves its quotes out, giving
    // "\"alpha\"".
    EXPECT_EQ(s.vars.ExpandVariablesQuoted(QStringLiteral("$B$")), "\"alpha\"") << "only the first pass quotes";
    EXPECT_EQ(s.vars.ExpandVariablesQuoted(QStringLiteral("plain")), "plain");
    // After expansion, doubled backslashes collapse to one. A leading double backslash, as in a
    // network path, is kept.
    EXPECT_EQ(s.vars.ExpandPath(QStringLiteral("$DIR$App")), "C:\\Program Files\\App");
    EXPECT_EQ(s.vars.ExpandPath(QStringLiteral("\\\\server\\\\share")), "\\\\server\\share");
}

TEST(Expansion, CompilerVariables)
{
    // Pairs of name and value. #NAME# references ignore case and expand again: NAME gives
    // "#BUILD_VER#-x", then "7-x".
    const QStringList list{"BUILD_VER", "7", "NAME", "#BUILD_VER#-x", "LOOP", "#LOOP#z"};
    EXPECT_EQ(ExpandCompilerVariables(list, QStringLiteral("v#build_ver#")), "v7");
    EXPECT_EQ(ExpandCompilerVariables(list, QStringLiteral("#NAME#")), "7-x");
    EXPECT_EQ(ExpandCompilerVariables(list, QStringLiteral("#NONE# and # alone")), "#NONE# and # alone");
    EXPECT_EQ(ExpandCompilerVariables(list, QStringLiteral("no hashes")), "no hashes");
    // LOOP grows by one "z" a pass, so its length stays within the pass limit plus the "#LOOP#"
    // text.
    EXPECT_LE(ExpandCompilerVariables(list, QStringLiteral("#LOOP#")).size(), ScriptVariables::kMaxExpansionPasses + 8);
}

TEST(Variables, UndefinedNamesRaiseTheMessageTableTexts)
{
    Store s{};
    try {
        s.vars.GetVariableValue(QStringLiteral("Missing"));
        FAIL();
    } catch (const ScriptError& e) {
        // The message keeps the caller's spelling of the name.
        EXPECT_EQ(e.message(), "Attempting to get value of undefined variable Missing");
    }
    try {
        s.vars.SetVariableValue(QStringLiteral("Missing"), QStringLiteral("v"), QStringLiteral("x"));
        FAIL();
    } catch (const ScriptError& e) {
        // The set message shows the name upper-cased.
        EXPECT_EQ(e.message(), "Attempting to set value of undefined variable MISSING");
    }
    // An empty name is ignored and defines nothing.
    s.vars.AssignVariable(QString(), QStringLiteral("v"), QStringLiteral("x"));
    EXPECT_EQ(s.vars.count(), 0);
}

TEST(Variables, LookUpsAndReferences)
{
    Store s{{"Name", "$Other$"}, {"OTHER", "o"}, {"BLANK", ""}};
    // Names are stored upper-cased, in definition order.
    EXPECT_EQ(s.vars.names(), (QStringList{"NAME", "OTHER", "BLANK"}));
    EXPECT_EQ(s.vars.GetVariableValue(QStringLiteral("name")), "$Other$");
    EXPECT_EQ(s.vars.GetExpandedVariable(QStringLiteral("$NAME$")), "o");
    // GetExpandedVariable takes a name with or without dollars and gives "" for a missing one.
    // GetVariableOrMissing gives a marker instead.
    EXPECT_EQ(s.vars.GetExpandedVariable(QStringLiteral("nope")), "");
    EXPECT_EQ(s.vars.GetVariableOrMissing(QStringLiteral("BLANK")), "");
    EXPECT_EQ(s.vars.GetVariableOrMissing(QStringLiteral("$nope$")), "$QOPFNX$");
    // With true, text that is not a reference passes and only an undefined reference fails. With
    // false, a bare or wrapped name must be defined.
    EXPECT_TRUE(s.vars.IsVariableReference(QStringLiteral("plain text"), true));
    EXPECT_FALSE(s.vars.IsVariableReference(QStringLiteral("$NOPE$"), true));
    EXPECT_TRUE(s.vars.IsVariableReference(QStringLiteral("$name$"), false));
    EXPECT_TRUE(s.vars.IsVariableReference(QStringLiteral("Other"), false));
    EXPECT_FALSE(s.vars.IsVariableReference(QStringLiteral("nope"), false));

    struct NameCase {
        const char* text;
        const char* name;
    };
    // Only one "$...$" with a non-empty inner part and no other "$" gives a name; blanks inside
    // are allowed.
    const NameCase names[] = {{"$A$", "A"}, {"$A$B$", ""}, {"$$", ""}, {"A", ""}, {"$A", ""}, {"$long name$", "long name"}};
    for (const NameCase& c : names)
        EXPECT_EQ(ExtractVariableName(QString::fromLatin1(c.text)), QString::fromLatin1(c.name)) << c.text;
}

TEST(Variables, ScriptBooleansAndNewlineTokens)
{
    struct Case {
        const char* text;
        bool value;
    };
    // TRUE in any case and "-1" are true; "1" and any leading blank are false.
    const Case cases[] = {{"TRUE", true}, {"true", true}, {"True", true}, {"-1", true}, {"1", false}, {"FALSE", false}, {"", false}, {" TRUE", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTextToBool(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(BoolToScriptText(true), "TRUE");
    EXPECT_EQ(BoolToScriptText(false), "FALSE");
    // Tokens are read in any case, and "$NEWLINE$" is written in upper case.
    EXPECT_EQ(NewlineTokensToText(QStringLiteral("a$newline$b$NEWLINE$")), "a\r\nb\r\n");
    EXPECT_EQ(TextToNewlineTokens(QStringLiteral("a\r\nb")), "a$NEWLINE$b");
}

TEST(Variables, ACommandLinePresetWinsOnlyInASilentRun)
{
    for (bool silent : {true, false}) {
        Store s{{"TARGET", "preset"}};
        // The presets list name, value pairs; the name matches regardless of case.
        s.vars.setCommandLinePresets(QStringList{"target", "preset"});
        s.vars.setSilentMode(silent);
        s.vars.SetVariableValue(QStringLiteral("TARGET"), QStringLiteral("script"), QStringLiteral("Set Variable Action"));
        EXPECT_EQ(s.vars.GetVariableValue(QStringLiteral("TARGET")), silent ? "preset" : "script");
        // A write in the kContextInjectOverride context replaces the value even when a preset
        // holds it.
        s.vars.SetVariableValue(QStringLiteral("TARGET"), QStringLiteral("override"), QString::fromLatin1(kContextInjectOverride));
        EXPECT_EQ(s.vars.GetVariableValue(QStringLiteral("TARGET")), "override");
    }
}

TEST(Variables, AValueStampMovesWithEveryChangeOfThatValueAndNothingElse)
{
    const QString name = QStringLiteral("WATCHED");
    const QString context = QStringLiteral("Set Variable Action");
    // One caller's places, kept across every step as a caller keeps them.
    ScriptVariables::Places<1> places;
    // The places object is reused across calls, as a caller would keep it, so each read may use
    // places cached from the earlier one.
    const auto stampOf = [&](const ScriptVariables& v) { return v.ValueStamps(std::array{name}, places)[0]; };
    struct Case {
        const char* what;
        std::function<void(ScriptVariables&)> step;
        bool moves;
    };
    // A stamp moves on every write of the value: even writing the same text, clearing or loading.
    // Reads, other names, DefineIfMissing on a defined name and a write blocked by a preset leave
    // it alone.
    const std::vector<Case> cases = {
        {"set", [&](ScriptVariables& v) { v.SetVariableValue(name, QStringLiteral("new"), context); }, true},
        {"assigned in another case", [&](ScriptVariables& v) { v.AssignVariable(QStringLiteral("watched"), QStringLiteral("new"), context); }, true},
        {"set to the same text", [&](ScriptVariables& v) { v.SetVariableValue(name, QStringLiteral("old"), context); }, true},
        {"cleared", [](ScriptVariables& v) { v.ClearVariables(); }, true},
        {"loaded", [](ScriptVariables& v) { v.LoadVariablesFromText(QStringLiteral("WATCHED,old,OTHER,1")); }, true},
        {"loaded without it", [](ScriptVariables& v) { v.LoadVariablesFromText(QStringLiteral("OTHER,1")); }, true},
        {"another name set", [&](ScriptVariables& v) { v.SetVariableValue(QStringLiteral("OTHER"), QStringLiteral("2"), context); }, false},
        {"another name defined", [&](ScriptVariables& v) { v.AssignVariable(QStringLiteral("NEWCOMER"), QStringLiteral("2"), context); }, false},
        {"read and expanded", [&](ScriptVariables& v) { (void)v.GetExpandedVariable(name); (void)v.StoredValue(name); (void)v.ExpandVariables(QStringLiteral("$WATCHED$")); }, false},
        {"defined when missing", [&](ScriptVariables& v) { v.DefineIfMissing(name, context); }, false},
        {"refused by its command-line preset", [&](ScriptVariables& v) {
             v.setCommandLinePresets(QStringList{name, QStringLiteral("old")});
             v.setSilentMode(true);
             v.SetVariableValue(name, QStringLiteral("script"), context);
         }, false},
    };
    for (const Case& c : cases) {
        Store s{{"OTHER", "1"}, {"WATCHED", "old"}};
        // Places are reset for each case so every case starts from a fresh search.
        places = {};
        const quint64 before = stampOf(s.vars);
        // A defined name has a non-zero stamp; 0 means undefined.
        ASSERT_NE(before, 0u) << c.what;
        c.step(s.vars);
        EXPECT_EQ(stampOf(s.vars) != before, c.moves) << c.what;
    }

    // A name cleared and defined again, now in another place, never gets a stamp it had
    // before; the places found before the clearing are found again.
    Store s{{"OTHER", "1"}, {"WATCHED", "old"}};
    places = {};
    const quint64 first = stampOf(s.vars);
    s.vars.ClearVariables();
    // The cached places now point at a cleared store, and the stamp must still read 0.
    EXPECT_EQ(stampOf(s.vars), 0u) << "undefined";
    s.vars.AssignVariable(name, QStringLiteral("old"), context);
    const quint64 again = stampOf(s.vars);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, first);
    s.vars.AssignVariable(QStringLiteral("OTHER"), QStringLiteral("2"), context);
    // WATCHED now comes first, and OTHER sits where WATCHED was. Writing OTHER must not move
    // WATCHED's stamp.
    EXPECT_EQ(stampOf(s.vars), again) << "the name in its old place would be OTHER now";
    s.vars.SetVariableValue(name, QStringLiteral("new"), context);
    EXPECT_NE(stampOf(s.vars), again);

    // Places found in one store are not taken for another's, where the name stands
    // elsewhere.
    Store one{{"OTHER", "1"}, {"WATCHED", "old"}};
    // Same names in the opposite order, so places cached for one store point to the wrong entry in
    // the other.
    Store two{{"WATCHED", "old"}, {"OTHER", "1"}};
    places = {};
    (void)stampOf(one.vars);
    ScriptVariables::Places<1> fresh;
    // Reusing the places filled in one must give the same stamp as fresh places.
    EXPECT_EQ(stampOf(two.vars), two.vars.ValueStamps(std::array{name}, fresh)[0]);
}

TEST(Variables, PersistentNamesAreKeptOnceAndClearedWithTheStore)
{
    Store s{{"A", "1"}};
    s.vars.AddPersistentVariable(QStringLiteral("Keep"));
    s.vars.AddPersistentVariable(QStringLiteral("KEEP"));
    // Duplicates are dropped regardless of case, and the first spelling is kept.
    EXPECT_EQ(s.vars.PersistentVariables(), QStringList{"Keep"});
    s.vars.ClearVariables();
    // ClearVariables empties the persistent list along with the variables.
    EXPECT_TRUE(s.vars.PersistentVariables().isEmpty());
    EXPECT_FALSE(s.vars.VariableExists(QStringLiteral("A")));
}

TEST(Variables, TheStoreTravelsAsCommaText)
{
    Store s{{"A", "plain"}, {"B", "with blank"}, {"C", "say \"hi\""}, {"D", ""}, {"E", "x,y"}};
    const QString text = s.vars.SaveVariablesToText();
    // Values with blanks, commas or quotes are quoted, and inner quotes are doubled. An empty
    // value is an empty field.
    EXPECT_EQ(text, "A,plain,B,\"with blank\",C,\"say \"\"hi\"\"\",D,,E,\"x,y\"");
    Store back{{"OLD", "gone"}};
    // Loading replaces the whole store, so OLD is gone afterwards.
    back.vars.LoadVariablesFromText(text);
    EXPECT_EQ(back.vars.names(), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(back.vars.GetVariableValue(QStringLiteral("C")), "say \"hi\"");
    EXPECT_EQ(back.vars.GetVariableValue(QStringLiteral("E")), "x,y");
    EXPECT_EQ(back.vars.GetVariableValue(QStringLiteral("D")), "");
}

TEST(CommaText, SplittingFollowsTheListRules)
{
    struct Case {
        const char* text;
        QStringList items;
    };
    // Blanks split unquoted items, a trailing comma adds an empty item, and blank text yields no
    // items.
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},        // blanks separate unquoted items
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"\"\"", {""}},
        {"\"a \"\"b\"\"\",c", {"a \"b\"", "c"}},
        {"", {}},
        {"  ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromCommaText(QString::fromLatin1(c.text)), c.items) << c.text;
    // A single empty item is written as "\"\"" so it reads back as one item, not none.
    EXPECT_EQ(ToCommaText(QStringList{""}), "\"\"");
    // Items holding a blank or the delimiter are quoted.
    EXPECT_EQ(ToDelimitedText(QStringList{"a b", "c|d", "e"}, u'|'), "\"a b\"|\"c|d\"|e");
}

TEST(Variables, WorkersAndTheMainThreadShareTheStoreSafely)
{
    Store s{{"COUNTER", "0"}};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 500; ++i) {
                // i % 20 gives each worker 20 names, each rewritten 25 times, so the count stays
                // at 1 + 4 × 20.
                const QString name = QStringLiteral("W%1_%2").arg(t).arg(i % 20);
                s.vars.AssignVariable(name, QStringLiteral("$COUNTER$-%1").arg(i), QStringLiteral("Worker"));
                (void)s.vars.ExpandVariables(QStringLiteral("$") + name + QStringLiteral("$"));
                (void)s.vars.SaveVariablesToText();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(s.vars.count(), 1 + 4 * 20);
    // The last write to W0_19 is at i = 499, giving "$COUNTER$-499", which expands to "0-499".
    EXPECT_EQ(s.vars.ExpandVariables(QStringLiteral("$W0_19$")), "0-499");
}
