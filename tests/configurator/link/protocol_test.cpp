/*
 * Pins down the text-level protocol helpers: how Read and Edit lines are spelled, the bytes a
 * command line becomes on the wire, when a collected reply ends a command or a metering exchange
 * or counts as refused, and how an item's value is found behind its marker.
 */
#include "configurator/link/protocol.h"

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

TEST(CommandLines, AreBuiltAsTheRegulatorReadsThem)
{
    // The group text is kept exactly as passed, and an Edit line carries its value, negative or
    // large, right after the equals sign.
    const std::pair<QString, QString> cases[] = {
        {ReadLine("cnf", 3), "Read cnf 3="},
        {ReadLine("Calib", 1), "Read Calib 1="},
        {EditLine("set", 11, -1000), "Edit set 11=-1000"},
        {EditLine("cnf", 11, 1200), "Edit cnf 11=1200"},
        {EditLine("reg", 9, 2109382), "Edit reg 9=2109382"},
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ(built, expected);
}

TEST(CommandLines, AreTrimmedOfBlanksAndEndWithCr)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"STATUS", "STATUS\r"},
        {"  Save all  ", "Save all\r"},
        {"   ", "\r"},
        {"", "\r"},
        {"\tPCMT", "\tPCMT\r"}, // only blanks are trimmed
    };
    for (const auto& [command, wire] : cases)
        EXPECT_EQ(CommandLineBytes(QString::fromLatin1(command)), wire) << command;
    // A character outside Latin-1 goes out as "?".
    EXPECT_EQ(CommandLineBytes(QStringLiteral("Read \u20ac")), QByteArray("Read ?\r"));
    // The straight variants keep leading blanks; only the CrLf one adds a line feed after the CR.
    EXPECT_EQ(StraightLineBytes("help"), QByteArray("help\r"));
    EXPECT_EQ(StraightLineBytes(" access"), QByteArray(" access\r"));
    EXPECT_EQ(StraightLineBytesCrLf("GF-VER"), QByteArray("GF-VER\r\n"));
}

// One collected reply, the expected end text sent with the command, and the answer each of the
// three checks must give.
struct EndCase {
    const char* collected;
    const char* expected;
    bool commandEnds;
    bool meteringEnds;
    bool rejected;
};

class EndMarks : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndMarks, DecideWhereAReplyEnds)
{
    const EndCase& c = GetParam();
    const QString collected = QString::fromLatin1(c.collected);
    const QString expected = QString::fromLatin1(c.expected);
    EXPECT_EQ(IsCommandReplyComplete(collected, expected), c.commandEnds) << "command: " << c.collected;
    EXPECT_EQ(IsMeteringReplyComplete(collected, expected), c.meteringEnds) << "metering: " << c.collected;
    EXPECT_EQ(IsRejected(collected), c.rejected) << c.collected;
}

// A command reply ends on the expected text followed by exactly one blank, LF and CR, on a "?" or
// on the full port banner. A metering reply ends as soon as the expected text, a ">" or a "?"
// appears. For example, "Read cnf 11=1200\r\n>" ends metering but not the command.
INSTANTIATE_TEST_SUITE_P(Table, EndMarks, ::testing::Values(
    EndCase{"", ">", false, false, false},
    EndCase{"Read cnf 11=1200\r\n> \n\r", ">", true, true, false},
    EndCase{"Read cnf 11=1200\r\n>", ">", false, true, false},          // prompt without its tail
    EndCase{"Read cnf 11=1200\r\n> \n", ">", false, true, false},
    EndCase{"Read cnf 11=1200\r\n>  \n\r", ">", false, true, false},   // two blanks: not the mark
    EndCase{"Read cnf 99=\r\n?\r\n> \n\r", ">", true, true, true},     // "?" beside the mark
    EndCase{"?", ">", true, true, true},
    EndCase{"Edit cnf 99=1\r\n?", ">", true, true, true},
    EndCase{"\r\nFRONT RS-232 PORT\r\n", ">", true, false, false},    // banner ends the command exchange only
    EndCase{"FRONT RS-232", ">", false, false, false},
    EndCase{"Save all\r\n> \n\r", "SAVE ALL", false, true, false},     // ">" alone does not end "Save all"
    EndCase{"Save all\r\nSAVE ALL \n\r", "SAVE ALL", true, true, false},
    EndCase{"Save all\r\nSAVE ALL", "SAVE ALL", false, true, false},
    EndCase{"Exit\r\nEXIT \n\r", "EXIT", true, true, false},
    EndCase{"exit \n\r", "EXIT", false, false, false},                 // letter case counts
    EndCase{"PCMT data", "PCMT", false, true, false}
));

struct ValueCase {
    const char* reply;
    int item;
    bool present;
    const char* value;
};

class ItemValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ItemValues, AreTakenBehindTheirOwnMarker)
{
    const ValueCase& c = GetParam();
    const auto value = ItemValueText(QString::fromLatin1(c.reply), c.item);
    ASSERT_EQ(value.has_value(), c.present) << c.reply;
    if (c.present) {
        EXPECT_EQ(*value, QString::fromLatin1(c.value)) << c.reply;
    }
}

// A marker counts only when no digit stands before the item number, so "2=" inside "12=" is
// skipped, while "x2=" is found. The value runs to the line end or the end of the text, and an
// empty value is still present.
INSTANTIATE_TEST_SUITE_P(Table, ItemValues, ::testing::Values(
    ValueCase{"Read cnf 3=1200\r\n> \n\r", 3, true, "1200"},
    ValueCase{"Read cnf 3=1200", 3, true, "1200"},
    ValueCase{"Edit set 11=-1000\r\n> \n\r", 11, true, "-1000"},
    // "2=" must not be found inside "12=".
    ValueCase{"Read cnf 12=100\r\n> \n\r", 2, false, ""},
    ValueCase{"Read cnf 12=100\r\nRead cnf 2=1\r\n", 2, true, "1"},
    ValueCase{"Read cnf 112=7\r\n", 12, false, ""},
    ValueCase{"2=5\r\n", 2, true, "5"},
    ValueCase{"x2=5", 2, true, "5"},
    ValueCase{"Read cnf 4=\r\n", 4, true, ""},
    ValueCase{"?\r\n> \n\r", 4, false, ""},
    ValueCase{"", 1, false, ""}
));

TEST(ItemValues, MarkerPositionPointsBehindTheEqualsSign)
{
    // 12 is the index just past "=" in "Read reg 12=", where "1100" starts, and -1 means no marker
    // was found.
    EXPECT_EQ(FindItemValueMarker(QStringLiteral("Read reg 12=1100"), 12), 12);
    EXPECT_EQ(FindItemValueMarker(QStringLiteral("Read reg 12=1100"), 2), -1);
}

} // namespace
