// The upgrade-file line scrambler, with our own keys and steps.
#include "loader/scramble_line.h"

#include <gtest/gtest.h>

using tarn::loader::ScrambleLine;

namespace {

// Straight from the rule, to check the position/key pairing and the running value.
QByteArray reference(const QByteArray& line, const QByteArray& key, int step)
{
    unsigned r = 0;
    for (char k : key)
        r = (r + quint8(k)) & 127;
    QByteArray out;
    for (int p = 1; p <= line.size(); ++p) {
        const unsigned c = quint8(line[p - 1]);
        const unsigned k = quint8(key[p % key.size()]);
        unsigned x = (k ^ c ^ r) & 127;
        if (x == 0 || x == 9 || x == 10 || x == 13 || x == 26)
            x = c;
        out.append(char(x));
        r = (r + unsigned(step)) & 127;
    }
    return out;
}

} // namespace

TEST(ScrambleLine, ShortLineOrKeyStaysAsItIs)
{
    const struct {
        QByteArray line;
        QByteArray key;
    } rows[] = {{"", "abcdef"}, {"x", "abcdef"}, {"hello", "k"}, {"hello", ""}};
    for (const auto& row : rows)
        EXPECT_EQ(ScrambleLine(row.line, row.key, 11), row.line) << row.line.toStdString();
}

TEST(ScrambleLine, FollowsTheRuleAndUndoesItself)
{
    const struct {
        QByteArray line;
        QByteArray key;
        int step;
    } rows[] = {
        {"Corbin Radadivi Upgrade File,3", "Q7!harbour-lantern#21", 37},
        {"SN-000123,Q750-A,Style 7", "Odd:copper*kettle*20", 37},
        {"SN-000124,Q750,Style 8", "even/slate=river18", 37},
        {"ab", "zy", 0},
        {"The quick brown fox jumps over the lazy dog 0123456789 ~!@#", "Key-with-many-chars", 127},
        {"same step as key sum", "Q7!harbour-lantern#21", 200},   // only seven bits of the step count
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        const QByteArray scrambled = ScrambleLine(row.line, row.key, row.step);
        EXPECT_EQ(scrambled, reference(row.line, row.key, row.step & 127));
        EXPECT_EQ(scrambled.size(), row.line.size());
        EXPECT_NE(scrambled, row.line);
        EXPECT_EQ(ScrambleLine(scrambled, row.key, row.step), row.line);
        for (char c : scrambled)
            EXPECT_TRUE(c != 0 && c != 9 && c != 10 && c != 13 && c != 26) << int(c);
    }
}

TEST(ScrambleLine, KeepsThePlainByteWhereTheResultWouldBreakTheLine)
{
    // Key "AB", step 0: r = (65 + 66) & 127 = 3; position 1 pairs with 'B' (66).
    // A plain byte c gives 66 ^ 3 ^ c; c = 'L' (76) would give 13 (CR), so it stays 'L'.
    const QByteArray key = "AB";
    const QByteArray line = "LL";
    const QByteArray scrambled = ScrambleLine(line, key, 0);
    EXPECT_EQ(scrambled.at(0), 'L');
    // Position 2 pairs with 'A' (65): 65 ^ 3 ^ 76 = 14, which is allowed.
    EXPECT_EQ(scrambled.at(1), char(14));
    EXPECT_EQ(ScrambleLine(scrambled, key, 0), line);
}

TEST(ScrambleLine, WorksOnBytesAboveSeven)
{
    // Bytes of the upper half lose their top bit, as the file format has it; what
    // matters is that nothing beyond seven bits leaks from the running value.
    const QByteArray line("\xE9t\xE9 caf\xE9", 9);
    const QByteArray scrambled = ScrambleLine(line, "Q7!harbour-lantern#21", 37);
    ASSERT_EQ(scrambled.size(), line.size());
    EXPECT_EQ(scrambled, reference(line, "Q7!harbour-lantern#21", 37));
    for (char c : scrambled)
        EXPECT_LT(quint8(c), 128);
}
