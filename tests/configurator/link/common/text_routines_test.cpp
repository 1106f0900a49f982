/*
 * Checks the text helpers used to take regulator replies apart. GetDelimitedField cuts the nth
 * field between delimiters. GetTextBetween takes the text after the nth start marker up to an end
 * marker. NormalizeLineStart makes a reply begin with a single line feed. CommaToPoint swaps
 * commas for points, and IsSameText is a case-blind prefix test. Asking past the fields or
 * occurrences that exist gives an empty string, never the last match.
 */
#include "configurator/link/common/text_routines.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

struct FieldCase {
    const char* text;
    const char* delimiter;
    int n;
    const char* expected;
};

// Fields count from 0. A negative index gives field 0, as the "whole" and "a,b" rows show.
class DelimitedField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DelimitedField, CutsTheRightField)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(GetDelimitedField(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiter), c.n),
              QString::fromLatin1(c.expected))
        << "text '" << c.text << "' field " << c.n;
}

// Cutting the gf-ver reply at LF gives four fields: "gf-ver\r", an empty line, "Model", and then
// the version line as field 3. Each carriage return stays on the field it ends.
INSTANTIATE_TEST_SUITE_P(Table, DelimitedField, ::testing::Values(
    FieldCase{"alpha,beta,gamma", ",", 0, "alpha"},
    FieldCase{"alpha,beta,gamma", ",", 1, "beta"},
    FieldCase{"alpha,beta,gamma", ",", 2, "gamma"},
    // Past the end: empty, not the last field again.
    FieldCase{"alpha,beta,gamma", ",", 3, ""},
    FieldCase{"alpha,beta", ",", 2, ""},
    FieldCase{"a,b", ",", 2, ""},
    FieldCase{"a,b", ",", 7, ""},
    FieldCase{"", ",", 0, ""},
    FieldCase{"", ",", 1, ""},
    FieldCase{"whole", ",", 0, "whole"},
    FieldCase{"whole", ",", -1, "whole"},
    FieldCase{"a,b", ",", -3, "a"},
    // Empty fields stay fields.
    FieldCase{"a,,c", ",", 1, ""},
    FieldCase{"a,,c", ",", 2, "c"},
    FieldCase{"a,b,", ",", 2, ""},
    FieldCase{"a,,", ",", 2, ""},
    // Lines of a reply cut at LF, and the status poll's cut at a word.
    FieldCase{"gf-ver\r\n\nModel\nVER 1.02.03\n> \n\r", "\n", 3, "VER 1.02.03"},
    FieldCase{"1234\r\nSTATUS\r\n> \n\r", "STATUS", -1, "1234\r\n"},
    // The search resumes one character behind a hit, so a long delimiter may overlap.
    FieldCase{"xABABAy", "ABA", 1, "B"},
    FieldCase{"xABABAy", "ABA", 2, "BAy"}
));

struct BetweenCase {
    const char* text;
    const char* start;
    const char* end;
    int n;
    const char* expected;
};

// Occurrences of the start marker count from 1. The result runs up to the end marker, or to the
// end of the text when no end marker follows.
class TextBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, TakesTheTextBehindTheMarker)
{
    const BetweenCase& c = GetParam();
    EXPECT_EQ(GetTextBetween(QString::fromLatin1(c.text), QString::fromLatin1(c.start),
                             QString::fromLatin1(c.end), c.n),
              QString::fromLatin1(c.expected))
        << "text '" << c.text << "'";
}

// "3=" with nothing after it gives empty. So does a text that has "4=" but no "3=".
INSTANTIATE_TEST_SUITE_P(Table, TextBetween, ::testing::Values(
    BetweenCase{"Read cnf 3=1200\r\n> \n\r", "3=", "\r\n", 1, "1200"},
    BetweenCase{"Read cnf 3=1200", "3=", "\r\n", 1, "1200"},
    BetweenCase{"Read cnf 4=1200\r\n", "3=", "\r\n", 1, ""},
    BetweenCase{"3=", "3=", "\r\n", 1, ""},
    BetweenCase{"a3=1\r\nb3=2\r\n", "3=", "\r\n", 2, "2"},
    // Fewer occurrences than asked for: empty, not the last one.
    BetweenCase{"a3=5", "3=", "\r\n", 2, ""},
    BetweenCase{"", "3=", "\r\n", 1, ""}
));

// NormalizeLineStart removes every leading CR and LF and puts back one LF. So an empty string
// becomes "\n", and the line ends after the first text are kept.
TEST(NormalizeLineStart, LeavesExactlyOneLeadingLineFeed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "\n"},
        {"\r", "\n"},
        {"\n\r\n", "\n"},
        {"abc", "\nabc"},
        {"\r\n\r\nabc\r\n", "\nabc\r\n"},
        {"a\nb", "\na\nb"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeLineStart(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(CommaToPoint, ReplacesEveryCommaOnly)
{
    // Only commas change; semicolons, spaces and letters stay as they are.
    EXPECT_EQ(CommaToPoint(QStringLiteral("1,5;2,25 V")), QStringLiteral("1.5;2.25 V"));
    EXPECT_EQ(CommaToPoint(QString()), QString());
}

// IsSameText is true when the first text, ignoring case, is a non-empty prefix of the second. An
// empty first text never matches, even against an empty second.
TEST(IsSameText, IsACaseBlindPrefixTest)
{
    const struct {
        const char* first;
        const char* second;
        bool expected;
    } cases[] = {
        {"global", "GLOBAL", true},
        {"GLOBAL", "GLOBAL ACCESS", true},
        {"GLOB", "GLOBAL", true},
        {"GLOBAL", "GLOB", false},
        {"", "GLOBAL", false},
        {"", "", false},
        {"READ ONLY", "GLOBAL", false},
        {"SETTING", "setting", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameText(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), c.expected)
            << c.first << " / " << c.second;
}

} // namespace
