/*
 * Tests of the simulated regulator's command answers. Each test builds a Regulator (with default
 * or given Identity), feeds it whole lines through InputLine, or single characters through take(),
 * and compares the flattened Reply bytes with exact expected text. Some tests first change state
 * through settings(), metering() or powerCycle() and then check what later answers or stored
 * values show. One test also checks that parseSimulatorArguments maps the metering-prompt option
 * onto the options it returns.
 */
#include "tools/regsim/regulator.h"
#include "tools/regsim/simulator_options.h"

#include <gtest/gtest.h>

#include <QList>

using namespace tarn::regsim;

namespace {

// Sends one whole line and joins the reply's pieces into the bytes a client would receive, so
// every comparison below is on the full answer text.
QByteArray answer(Regulator& regulator, const QByteArray& line)
{
    return flatten(regulator.answer(InputLine{line}));
}

// The ordinary prompt line that closes every accepted answer, LF before CR as the regulator sends
// it; kReject is the whole answer to a refused line, with no echo and no prompt.
const QByteArray kPrompt("> \n\r");
const QByteArray kReject("?\r\n");

struct Row {
    const char* line;
    QByteArray reply;
};

// Answers of a regulator with its factory settings.
TEST(ApplicationCommands, AnswersEachLineAsTheConfiguratorExpects)
{
    // Pairs of a sent line and its complete expected answer. The rounding rows expect halves to go
    // to the even neighbour: 1200.5 stores 1200 and 1201.5 stores 1202. The SG-MODBUS2 rows expect
    // addresses 1 to 247 to be accepted and 0, 248 and a second value of 210 to be out of range.
    const Row rows[] = {
        // Reads in any case and with the blanks the upgrade path writes.
        {"Read cnf 11=", "Read cnf 11=1200\r\n" + kPrompt},
        {"read CNF 11=", "read CNF 11=1200\r\n" + kPrompt},
        {"READ SYS  5=", "READ SYS  5=2\r\n" + kPrompt},
        {"read cnf 1=", "read cnf 1=0\r\n" + kPrompt},
        {"Read set 11=", "Read set 11=-1000\r\n" + kPrompt},
        {"Read Calib 1=", "Read Calib 1=0\r\n" + kPrompt},
        {"READ CAL 10=", "READ CAL 10=1000\r\n" + kPrompt},
        {"READ PRT 19=", "READ PRT 19=0\r\n" + kPrompt},
        // Edits echo up to "=" and then what is stored.
        {"Edit cnf 11=1500", "Edit cnf 11=1500\r\n" + kPrompt},
        {"EDIT CNF 11 =1200", "EDIT CNF 11 =1200\r\n" + kPrompt},
        {"EDIT CNT 3 =200", "EDIT CNT 3 =200\r\n" + kPrompt},
        {"Edit set 11=-900", "Edit set 11=-900\r\n" + kPrompt},
        {"EDIT SET 2 =1200.5", "EDIT SET 2 =1200\r\n" + kPrompt},
        {"EDIT SET 2 =1201.5", "EDIT SET 2 =1202\r\n" + kPrompt},
        {"EDIT CAL 2 =6.04E+02", "EDIT CAL 2 =604\r\n" + kPrompt},
        // Unknown groups, items and malformed lines are rejected.
        {"Read prt 20=", kReject},
        {"Read cnf 0=", kReject},
        {"Read Calib 21=", kReject},
        {"Read xyz 1=", kReject},
        {"Read cnf 11", kReject},
        {"Edit cnf 11=", kReject},
        {"Edit cnf 11=12a", kReject},
        {"Edit cnf 11=99999999999", kReject},
        {"Edit cnf 11=1,5", kReject},
        {"Write cnf 11=5", kReject},
        {"xyz", kReject},
        // The identity, in either case.
        {"GF-VER", "GF-VER\r\nModel: Tarn Q750\r\nStyle Number: Q750-100\r\nFirmware VER 1.06.02 PC.01\r\n"
                   "DSP VER 1.00\r\nBoot VER 1.00\r\n" + kPrompt},
        {"ver", "ver\r\nModel: Tarn Q750\r\nStyle Number: Q750-100\r\nFirmware VER 1.06.02 PC.01\r\n"
                "DSP VER 1.00\r\nBoot VER 1.00\r\n" + kPrompt},
        // The status value comes before its word.
        {"STATUS", "0\r\nSTATUS\r\n" + kPrompt},
        {"Save all", "Save all\r\nSAVE ALL \n\r" + kPrompt},
        {"SAVE ALL", "SAVE ALL\r\nSAVE ALL \n\r" + kPrompt},
        {"DEFAULT ALL", "DEFAULT ALL\r\nDEFAULT ALL\r\n" + kPrompt},
        {"Defaultall", "Defaultall\r\nDEFAULT ALL\r\n" + kPrompt},
        {"Default all", "Default all\r\nDEFAULT ALL\r\n" + kPrompt},
        {"Exit", "Exit\r\nEXIT \n\r" + kPrompt},
        {"access", "access\r\nGLOBAL\r\n" + kPrompt},
        {"", kPrompt},
        {"   ", kPrompt},
        {"PCET", "PCET\r\n1500\r\n4800\r\n527\r\n850\r\n0\r\n" + kPrompt},
        // Port settings.
        {"S-COM0=4800", "S-COM0=4800\r\n" + kPrompt},
        {"S-COM0=1234", "S-COM0=1234\r\nOut of Range\r\n" + kPrompt},
        {"S-COM0=fast", kReject},
        {"S-COM1=19200", "S-COM1=19200\r\n" + kPrompt},
        {"S-COM2=9600,E,2", "S-COM2=9600,E,2\r\n" + kPrompt},
        {"S-COM2=9600,X,1", "S-COM2=9600,X,1\r\nOut of Range\r\n" + kPrompt},
        {"S-COM2=9600,E", kReject},
        {"S-COM3=9600", kReject},
        {"SG-MODBUS2", "SG-MODBUS2=200,20\r\n" + kPrompt},
        {"SG-MODBUS2=17,50", "SG-MODBUS2=17,50\r\n" + kPrompt},
        {"SG-MODBUS2=0,50", "SG-MODBUS2=0,50\r\nOut of Range\r\n" + kPrompt},
        {"SG-MODBUS2=248,50", "SG-MODBUS2=248,50\r\nOut of Range\r\n" + kPrompt},
        {"SG-MODBUS2=17,210", "SG-MODBUS2=17,210\r\nOut of Range\r\n" + kPrompt},
        {"SG-MODBUS2=17", kReject},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // A fresh regulator per row keeps an edit in one row, such as "Edit cnf 11=1500", from
        // changing the factory value a later row reads back.
        Regulator regulator;
        EXPECT_EQ(answer(regulator, row.line), row.reply);
    }
}

TEST(ApplicationCommands, HelpListsCommandsWithoutAnythingThatLooksLikeThePrompt)
{
    Regulator regulator;
    const QByteArray reply = answer(regulator, "help");
    EXPECT_TRUE(reply.startsWith("help\r\n"));
    EXPECT_TRUE(reply.contains("GF-VER\r\n"));
    EXPECT_TRUE(reply.endsWith(kPrompt));
    // The prompt's own '>' must be the only one, so the help text cannot be taken for an early
    // prompt by a client that waits for '>'.
    EXPECT_EQ(reply.count('>'), 1);
}

TEST(ApplicationCommands, EditsChangeWhatLaterReadsShow)
{
    Regulator regulator;
    answer(regulator, "Edit cnf 11=1500");
    answer(regulator, "EDIT REG 12 =900");
    answer(regulator, "SG-MODBUS2=17,50");
    EXPECT_EQ(answer(regulator, "Read cnf 11="), "Read cnf 11=1500\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "READ REG 12="), "READ REG 12=900\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "SG-MODBUS2"), "SG-MODBUS2=17,50\r\n" + kPrompt);
    // A rejected edit changes nothing.
    answer(regulator, "Edit cnf 11=abc");
    // An address of 0 is out of range, so the earlier 17,50 must survive, just as the non-numeric
    // cnf edit leaves 1500.
    answer(regulator, "SG-MODBUS2=0,0");
    EXPECT_EQ(answer(regulator, "Read cnf 11="), "Read cnf 11=1500\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "SG-MODBUS2"), "SG-MODBUS2=17,50\r\n" + kPrompt);
}

TEST(ApplicationCommands, ClampedEditEchoesTheStoredValueAndReadOnlyItemsRefuse)
{
    Regulator regulator;
    // Group 1 item 11 is expected to be the item "cnf 11" addresses, and group 8 item 6 the one
    // "vpf 6" addresses; a clamped edit echoes the bound it stored, not the sent value.
    ASSERT_TRUE(regulator.settings().setLimits(1, 11, ItemLimits{950, 1150, false}));
    ASSERT_TRUE(regulator.settings().setLimits(8, 6, ItemLimits{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(answer(regulator, "Edit cnf 11=1200"), "Edit cnf 11=1150\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "Edit cnf 11=100"), "Edit cnf 11=950\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "Edit vpf 6=1"), kReject);
    EXPECT_EQ(answer(regulator, "Read vpf 6="), "Read vpf 6=500\r\n" + kPrompt);
}

TEST(ApplicationCommands, SaveDefaultsAndPowerCycle)
{
    Regulator regulator;
    answer(regulator, "Edit cnf 11=1300");
    answer(regulator, "Save all");
    answer(regulator, "Edit cnf 12=555");
    // Only the saved 1300 survives the cycle; item 12 falls back to 100 because its edit came
    // after the save.
    regulator.powerCycle();
    EXPECT_EQ(*regulator.settings().value(1, 11), 1300) << "saved values survive";
    EXPECT_EQ(*regulator.settings().value(1, 12), 100) << "unsaved edits are lost";

    // DEFAULT ALL changes only the working copy: 1200 now, but the cycle reloads the saved 1300
    // until a SAVE ALL follows the default.
    answer(regulator, "DEFAULT ALL");
    EXPECT_EQ(*regulator.settings().value(1, 11), 1200);
    regulator.powerCycle();
    EXPECT_EQ(*regulator.settings().value(1, 11), 1300) << "defaults count only once saved";

    answer(regulator, "Defaultall");
    answer(regulator, "SAVE ALL");
    regulator.powerCycle();
    EXPECT_EQ(*regulator.settings().value(1, 11), 1200);
}

// The configurator finds the firmware version on the fourth line of the identity
// (counted at LF), 13 characters after "VER ", with its compatibility level after a "."
// at character 11; the upgrade takes the two characters after the first "." from the
// tenth character of the 15 that follow the first "VER".
TEST(ApplicationCommands, VersionSitsWhereTheConfiguratorLooks)
{
    Identity id;
    id.version = "2.10.07 PC.02";
    Regulator regulator(id);
    // Asked in lower case so that the echoed "gf-ver" holds no upper-case "VER" and the first
    // "VER" in the reply is the firmware line's.
    const QByteArray reply = answer(regulator, "gf-ver");
    const QByteArray line = reply.split('\n').value(3);
    const qsizetype ver = line.indexOf("VER ");
    ASSERT_GE(ver, 0);
    // With "Firmware VER 2.10.07 PC.02" on that line, the 13 characters are "2.10.07 PC.02": index
    // 10 is the '.' and 11 to 12 are "02".
    const QByteArray v = line.mid(ver + 4, 13);
    EXPECT_EQ(v.left(7), "2.10.07");
    EXPECT_EQ(v.mid(10, 1), ".");
    EXPECT_EQ(v.mid(11, 2), "02");

    // The 15 characters after the first "VER" are " 2.10.07 PC.02\r"; searching for '.' from index
    // 9 skips the dots inside "2.10.07" and finds index 11, so the next two characters are "02".
    const QByteArray kept = reply.mid(reply.indexOf("VER") + 3, 15);
    const qsizetype dot = kept.indexOf('.', 9);
    ASSERT_GE(dot, 0);
    EXPECT_EQ(kept.mid(dot + 1, 2), "02");
}

TEST(ApplicationCommands, IdentityNamesTheConfiguredModel)
{
    Identity id;
    id.model = "Tarn Q750-A";
    Regulator regulator(id);
    EXPECT_TRUE(answer(regulator, "GF-VER").contains("Model: Tarn Q750-A\r\n"));
}

// The metering record has no echo: after its leading line ends are dropped and one LF
// put in front, line k is the text after the k-th LF. Line 19 carries the status.
TEST(ApplicationCommands, MeteringRecordsCarryTheirValuesAndTheStatus)
{
    Regulator regulator;
    // Values 100 to 119 make each position recognisable: line k should carry pcmt[k-1], which is
    // 99+k.
    for (int i = 0; i < 20; ++i)
        regulator.metering().pcmt[static_cast<std::size_t>(i)] = 100 + i;
    regulator.metering().pcet = {11, 22, -33, -850, 99};
    regulator.metering().status = 40;

    const QByteArray pcmt = answer(regulator, "PCMT");
    const QList<QByteArray> lines = ("\n" + pcmt).split('\n');
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lines.value(k).trimmed(), QByteArray::number(k == 19 ? 40 : 99 + k));
    }
    // The echo follows the 20 values instead of leading the reply.
    EXPECT_EQ(lines.value(21), "PCMT\r");
    EXPECT_TRUE(pcmt.endsWith("PCMT\r\n" + kPrompt));

    // Only the first four stored PCET values appear; the fifth position shows the status 40 rather
    // than 99.
    EXPECT_EQ(answer(regulator, "PCET"), "PCET\r\n11\r\n22\r\n-33\r\n-850\r\n40\r\n" + kPrompt);
    EXPECT_EQ(answer(regulator, "STATUS"), "40\r\nSTATUS\r\n" + kPrompt);
}

// Played as a regulator that ends its metering records at ">": those two records end
// there, every other answer keeps its whole prompt line.
TEST(ApplicationCommands, MeteringRecordsCanEndAtThePromptMarkAlone)
{
    Regulator regulator;
    regulator.metering().pcet = {11, 22, -33, -850, 99};
    regulator.metering().status = 40;
    regulator.setMeteringPromptOnly(true);
    EXPECT_TRUE(answer(regulator, "PCMT").endsWith("\r\nPCMT\r\n>"));
    EXPECT_EQ(answer(regulator, "PCET"), "PCET\r\n11\r\n22\r\n-33\r\n-850\r\n40\r\n>");
    // STATUS keeps the full prompt line even in this mode, so the shorter ending applies only to
    // the two metering records.
    EXPECT_EQ(answer(regulator, "STATUS"), "40\r\nSTATUS\r\n" + kPrompt);

    QString error;
    bool help = false;
    const auto options = parseSimulatorArguments({QStringLiteral("--metering-prompt-only")}, &error, &help);
    ASSERT_TRUE(options.has_value()) << error.toStdString();
    EXPECT_TRUE(options->meteringPromptOnly);
    // With no arguments the option is expected to default to off; the result is dereferenced on
    // the assumption that an empty argument list parses.
    EXPECT_FALSE(parseSimulatorArguments({}, &error, &help)->meteringPromptOnly);
}

TEST(ApplicationCommands, FrontPortSpeedChangesOnlyAfterTheAnswer)
{
    Regulator regulator;
    const Reply reply = regulator.answer(InputLine{"S-COM0=9600"});
    ASSERT_FALSE(reply.empty());
    // The new speed is attached to the last piece of the reply so that the whole answer still goes
    // out at the old speed; an out-of-range speed leaves the value at 0.
    EXPECT_EQ(reply.back().switchBaudAfter, 9600);
    EXPECT_EQ(regulator.answer(InputLine{"S-COM0=4321"}).back().switchBaudAfter, 0);
}

TEST(ApplicationCommands, LinesAreAssembledAtCarriageReturnWithLineFeedsIgnored)
{
    Regulator regulator;
    QList<QByteArray> lines;
    // The LF inside "Read cnf\n 11=" is dropped rather than ending the line, and the trailing lone
    // CR yields an empty line.
    for (char c : QByteArray("Read cnf\n 11=\r\nGF-VER\r\n\r")) {
        if (const auto line = regulator.take(c))
            lines.append(line->text);
    }
    EXPECT_EQ(lines, (QList<QByteArray>{"Read cnf 11=", "GF-VER", ""}));

    // A line longer than any command is refused as a whole.
    for (int i = 0; i < Regulator::kMaxLine + 10; ++i)
        EXPECT_FALSE(regulator.take('x').has_value());
    // The overflowing characters raise no line of their own; the CR that finally ends them yields
    // a line that is refused as a whole.
    const auto overflow = regulator.take('\r');
    ASSERT_TRUE(overflow.has_value());
    EXPECT_EQ(flatten(regulator.answer(*overflow)), kReject);
    // A bare CR after the overflow is answered with just the prompt, showing that the too-long
    // line left nothing in the buffer.
    const auto next = regulator.take('\r');
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(flatten(regulator.answer(*next)), kPrompt);
}

} // namespace
