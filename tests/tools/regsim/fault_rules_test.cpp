/*
 * Tests the fault rules the simulator applies to its answers. parseFaultSpec turns a
 * semicolon-separated text spec into a FaultRule or refuses it with an error message, and
 * faultFromJson and toJson carry the same rule as JSON. FaultRule::matches decides which input
 * lines a rule acts on. FaultSet::select picks the acting rule for a line while counting uses, and
 * applyFault reshapes a Reply into the pieces and pauses a client would see. Most checks start
 * from the fixed answer kReply and compare exact bytes and pauses.
 */
#include "tools/regsim/fault_rules.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace tarn::regsim;

namespace {

// A read answer ending in the prompt. The split and late rows cut it at known offsets: left(11) is
// "Read cnf 11", and the prompt "> \n\r" is its last four bytes.
const QByteArray kReply("Read cnf 11=1200\r\n> \n\r");

TEST(FaultSpecs, ParsedFromText)
{
    QString error;
    // Keys come in any order, and numbers are decimal milliseconds or counts.
    auto rule = parseFaultSpec("mode=delay;ms=800;count=2;match=Read sys*", &error);
    ASSERT_TRUE(rule) << error.toStdString();
    EXPECT_EQ(rule->mode, FaultMode::Delay);
    EXPECT_EQ(rule->ms, 800);
    EXPECT_EQ(rule->count, 2);
    EXPECT_EQ(rule->match, "Read sys*");

    // match takes the rest, ";" and "=" included; the default matches everything.
    rule = parseFaultSpec("MODE=Reply;text=a\\r\\n\\x3e\\\\;match=Edit cnf 11=5;x", &error);
    ASSERT_TRUE(rule) << error.toStdString();
    // Keys and mode names ignore case, and the mode name "reply" yields FaultMode::Replace.
    EXPECT_EQ(rule->mode, FaultMode::Replace);
    // The escapes are decoded and the test expects the five bytes 'a', CR, LF, '>' and one
    // backslash. Because match takes everything after its "=", the ";x" stays in the pattern.
    EXPECT_EQ(rule->text, QByteArray("a\r\n>\\"));
    EXPECT_EQ(rule->match, "Edit cnf 11=5;x");
    // silentafter takes its count from lines, and with no match key the pattern defaults to "*".
    rule = parseFaultSpec("mode=silentafter;lines=3", &error);
    ASSERT_TRUE(rule) << error.toStdString();
    EXPECT_EQ(rule->lines, 3);
    EXPECT_EQ(rule->match, "*");
}

TEST(FaultSpecs, MalformedTextIsRefused)
{
    // Each spec fails one check: empty text, a missing or unknown mode, a non-numeric, negative or
    // too large number, an unknown key, a key without "=", a bad or cut-off escape, or an empty
    // match.
    const char* rows[] = {
        "",
        "ms=100",                     // no mode
        "mode=explode",
        "mode=delay;ms=soon",
        "mode=delay;ms=-5",
        "mode=delay;ms=999999999",
        "mode=split;at=-2",
        "mode=silent;colour=red",
        "mode=silent;garbage",
        "mode=reply;text=\\q",
        "mode=reply;text=\\x4",
        "mode=reply;text=\\xZZ",
        "mode=reply;text=ends\\",
        "mode=silent;match=",
    };
    for (const char* spec : rows) {
        SCOPED_TRACE(spec);
        QString error;
        EXPECT_FALSE(parseFaultSpec(spec, &error).has_value());
        // Every refusal must also explain itself through the error string.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(FaultSpecs, JsonFormRoundTrips)
{
    QString error;
    // The JSON form uses the text form's key names, with numbers as JSON numbers.
    const auto rule = faultFromJson(QJsonObject{{"mode", "split"}, {"ms", 250}, {"at", 4}, {"match", "GF-VER"}}, &error);
    ASSERT_TRUE(rule) << error.toStdString();
    // A round trip through toJson and faultFromJson must give back every field set above.
    const auto again = faultFromJson(toJson(*rule), &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(again->mode, FaultMode::Split);
    EXPECT_EQ(again->ms, 250);
    EXPECT_EQ(again->at, 4);
    EXPECT_EQ(again->match, "GF-VER");
    // A fractional ms, an unknown mode and reply text with a character above U+00FF are each
    // refused.
    EXPECT_FALSE(faultFromJson(QJsonObject{{"mode", "delay"}, {"ms", 1.5}}, &error));
    EXPECT_FALSE(faultFromJson(QJsonObject{{"mode", "nothing"}}, &error));
    EXPECT_FALSE(faultFromJson(QJsonObject{{"mode", "reply"}, {"text", QString(QChar(0x263A))}}, &error));
}

TEST(FaultSpecs, PatternsIgnoreCaseAndTreatOnlyTheStarAsWildcard)
{
    // One rule is reused for every row, and only its match pattern changes.
    FaultRule rule;
    // Matching ignores case, is anchored at both ends, treats only "*" as a wildcard and trims the
    // line first. For example, "*cnf 11" fails on "Edit cnf 11=" because the trailing "=" is left
    // over.
    const std::tuple<const char*, const char*, bool> rows[] = {
        {"*", "anything", true},
        {"Read cnf*", "READ CNF 11=", true},
        {"Read cnf*", "Read sys 1=", false},
        {"*cnf 11", "Edit cnf 11=", false},    // anchored at the end too
        {"*cnf 11=*", "Edit cnf 11=1200", true},
        {"GF-VER", "gf-ver", true},
        {"GF-VER", "GF-VER2", false},
        {"Read ?", "Read x", false},            // "?" is literal
        {"Read ?", "Read ?", true},
        {"S1*", "  S1050010AABB85 ", true},     // the line is trimmed
    };
    for (const auto& [pattern, line, expected] : rows) {
        SCOPED_TRACE(std::string(pattern) + " / " + line);
        rule.match = QString::fromLatin1(pattern);
        EXPECT_EQ(rule.matches(line), expected);
    }
}

TEST(FaultSet, FirstMatchWinsCountedRulesExpireSilentAfterLetsLinesPass)
{
    // Rules are tried in the order they were added, and the first rule that matches acts.
    FaultSet set;
    // A null error pointer is passed because these specs are known to parse, and the optional is
    // dereferenced directly.
    set.add(*parseFaultSpec("mode=reject;count=1;match=Read cnf*", nullptr));
    set.add(*parseFaultSpec("mode=silentafter;lines=2;match=Read*", nullptr));

    auto acting = set.select("Read cnf 11=");
    ASSERT_TRUE(acting);
    EXPECT_EQ(acting->mode, FaultMode::Reject);
    // The reject rule is used up; the second rule lets two lines pass, then silences.
    EXPECT_FALSE(set.select("Read cnf 11="));
    EXPECT_FALSE(set.select("Read sys 2="));
    // The silentafter rule acts on the third line from here. The line at the top went to the
    // reject rule and did not count toward the two passes; had it counted, "Read sys 2=" would
    // already be silenced.
    acting = set.select("Read sys 3=");
    ASSERT_TRUE(acting);
    EXPECT_EQ(acting->mode, FaultMode::SilentAfter);
    // A silencing rule leaves the line unheard.
    EXPECT_FALSE(isHeard(*acting));
    // "Edit cnf 11=5" matches neither pattern, so no rule acts.
    EXPECT_FALSE(set.select("Edit cnf 11=5"));
    set.clear();
    EXPECT_FALSE(set.select("Read sys 4="));
}

// The expected output of applyFault: each piece as its bytes and the pause in milliseconds before
// it.
struct ApplyRow {
    const char* spec;
    std::vector<std::pair<QByteArray, int>> pieces; // bytes, pause before
};

TEST(FaultSet, EachModeShapesTheAnswer)
{
    const QByteArray banner("\r\nFRONT RS-232 PORT\r\n");
    // Worked cases on kReply. split at=5 cuts after "Read " and puts the 300 ms pause before the
    // rest. An at beyond the reply gives an empty second piece that still carries the pause. late
    // holds back only the prompt. noise without text prefixes five fixed bytes. banner keeps the
    // first at bytes and replaces the rest with the port banner.
    const ApplyRow rows[] = {
        {"mode=silent", {}},
        {"mode=silentafter;lines=0", {}},
        {"mode=reject", {{"?\r\n", 0}}},
        {"mode=reply;text=ERROR\\r\\n", {{"ERROR\r\n", 0}}},
        {"mode=delay;ms=700", {{kReply, 700}}},
        {"mode=split;ms=300;at=5", {{"Read ", 0}, {"cnf 11=1200\r\n> \n\r", 300}}},
        {"mode=split;ms=300", {{kReply.left(11), 0}, {kReply.mid(11), 300}}},
        {"mode=split;ms=10;at=999", {{kReply, 0}, {"", 10}}},
        {"mode=late;ms=2000", {{"Read cnf 11=1200\r\n", 0}, {"> \n\r", 2000}}},
        {"mode=noise;text=#~", {{"#~" + kReply, 0}}},
        {"mode=noise", {{QByteArray("\xfe\x15~#\x80", 5) + kReply, 0}}},
        {"mode=banner;at=5", {{"Read " + banner, 0}}},
    };
    for (const ApplyRow& row : rows) {
        SCOPED_TRACE(row.spec);
        QString error;
        const auto rule = parseFaultSpec(row.spec, &error);
        ASSERT_TRUE(rule) << error.toStdString();
        // Every row starts from the same one-piece reply with no pause.
        const Reply shaped = applyFault(*rule, Reply{Piece{kReply}});
        // The sizes must agree before the pieces are compared by index.
        ASSERT_EQ(shaped.size(), row.pieces.size());
        for (std::size_t i = 0; i < shaped.size(); ++i) {
            EXPECT_EQ(shaped[i].bytes, row.pieces[i].first);
            EXPECT_EQ(shaped[i].pauseMs, row.pieces[i].second);
        }
    }
}

TEST(FaultSet, ShapingKeepsALineSpeedChangeAtTheEnd)
{
    // The third field is the speed to switch to once the piece has been sent.
    Piece piece{"S-COM0=9600\r\n> \n\r", 0, 9600};
    const Reply split = applyFault(*parseFaultSpec("mode=split;ms=50", nullptr), Reply{piece});
    // Splitting leaves the speed change on the last piece, so the switch still comes after all the
    // bytes.
    ASSERT_EQ(split.size(), 2U);
    EXPECT_EQ(split[0].switchBaudAfter, 0);
    EXPECT_EQ(split[1].switchBaudAfter, 9600);
    // A restart of the port loses what was still to come, pieces and speed change too.
    const Reply restarted = applyFault(*parseFaultSpec("mode=banner;at=2", nullptr),
                                       Reply{Piece{"ab-cd"}, Piece{"later", 200, 9600}});
    ASSERT_EQ(restarted.size(), 1U);
    EXPECT_EQ(restarted[0].bytes, "ab\r\nFRONT RS-232 PORT\r\n");
    EXPECT_EQ(restarted[0].switchBaudAfter, 0);
    // A line that draws no answer (an S-record) can still get noise or a reply.
    EXPECT_EQ(flatten(applyFault(*parseFaultSpec("mode=noise;text=xx", nullptr), {})), "xx");
    EXPECT_TRUE(applyFault(*parseFaultSpec("mode=delay", nullptr), {}).empty());
}

} // namespace
