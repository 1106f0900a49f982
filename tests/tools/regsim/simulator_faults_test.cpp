// Each fault the simulator plays, as a client on the line sees it.
#include "tests/support/regsim_process.h"
#include "tests/tools/regsim/line_client.h"

#include <gtest/gtest.h>

using tarn::test::LineClient;
using tarn::test::RegSim;
using tarn::test::WireEntry;

namespace {

const QByteArray kPrompt("> \n\r");
constexpr int kReplyTimeoutMs = 4000;
// How long a step that expects silence waits for nothing to arrive.
constexpr int kSilenceMs = 600;
// Ten bits per byte at 4800 baud, so about 2.083 ms per byte.
constexpr double kByteMs = 10.0 * 1000.0 / 4800.0;

// One command and the exact answer expected for it.
struct Step {
    QByteArray line;
    QByteArray reply; // empty: the regulator stays silent
};

// One fault spec, the lines sent under it, and what must follow.
struct FaultRow {
    const char* name;
    const char* spec;
    std::vector<Step> steps;
    qint32 cnf11After;           // what the regulator holds afterwards
    // When gapsMs is empty, timing is not checked.
    std::vector<double> gapsMs;  // quiet time before each piece of the first answer
};

const QByteArray kEditEcho = "Edit cnf 11=1500\r\n" + kPrompt;
const QByteArray kRead1200 = "Read cnf 11=1200\r\n" + kPrompt;
const QByteArray kBanner("\r\nFRONT RS-232 PORT\r\n");

// Each row exercises one mode. In the banner row, the first 12 bytes "Edit cnf 11=" are kept
// before the banner, and the edit is still carried out, as the read of 1500 shows. In the
// silentafter row, one read passes, matching reads are then silenced, and "Read sys 3=" does not
// match, so it is answered.
const FaultRow kRows[] = {
    {"silent: not heard, not carried out", "mode=silent;match=Edit cnf*",
     {{"Edit cnf 11=1500", ""}, {"Read cnf 11=", kRead1200}}, 1200, {}},
    {"reject: \"?\" and not carried out", "mode=reject;match=edit CNF 11=*",
     {{"Edit cnf 11=1500", "?\r\n"}}, 1200, {}},
    {"delay: the whole answer waits", "mode=delay;ms=400;match=Edit*",
     {{"Edit cnf 11=1500", kEditEcho}}, 1500, {400}},
    {"split: the rest of the answer follows after a pause", "mode=split;ms=300;at=5;match=Edit*",
     {{"Edit cnf 11=1500", kEditEcho}}, 1500, {0, 300}},
    {"late: the prompt comes after a pause", "mode=late;ms=500;match=Edit*",
     {{"Edit cnf 11=1500", kEditEcho}}, 1500, {0, 500}},
    {"noise before the answer", "mode=noise;text=\\xfe#~;match=Edit*",
     {{"Edit cnf 11=1500", "\xfe#~" + kEditEcho}}, 1500, {}},
    {"banner: the port restarts in the middle of the answer", "mode=banner;at=12;match=Edit*",
     {{"Edit cnf 11=1500", "Edit cnf 11=" + kBanner}, {"Read cnf 11=", "Read cnf 11=1500\r\n" + kPrompt}}, 1500, {}},
    {"silent after one line", "mode=silentafter;lines=1;match=Read cnf*",
     {{"Read cnf 11=", kRead1200}, {"Read cnf 11=", ""}, {"Read cnf 12=", ""}, {"Read sys 3=", "Read sys 3=1\r\n" + kPrompt}},
     1200, {}},
    {"reply: carried out, answered with other text", "mode=reply;text=Bad Command\\r\\n;match=Edit*",
     {{"Edit cnf 11=1500", "Bad Command\r\n"}}, 1500, {}},
    {"count: the fault acts once", "mode=reject;count=1;match=Read*",
     {{"Read cnf 11=", "?\r\n"}, {"Read cnf 11=", kRead1200}}, 1200, {}},
};

// Quiet times on the line before each piece the simulator sent after `line`: from the
// end of the command to the first piece, then between pieces.
std::vector<double> quietGapsAfter(const QList<WireEntry>& log, const QByteArray& line)
{
    std::vector<double> gaps;
    // The search goes backward from the newest entry, so the last reception of the line is the one
    // used.
    qsizetype i = log.size() - 1;
    while (i >= 0 && !(log[i].dir == "rx" && log[i].text == line + "\r"))
        --i;
    if (i < 0)
        return gaps;
    // The line is free once the command has crossed: its logged time plus its length times
    // kByteMs. For example, "Edit cnf 11=1500\r" is 17 bytes, about 35.4 ms.
    double lineFree = log[i].timeMs + static_cast<double>(log[i].text.size()) * kByteMs;
    // The scan stops at the next received line, and entries that are neither rx nor tx are
    // skipped.
    for (++i; i < log.size() && log[i].dir != "rx"; ++i) {
        if (log[i].dir != "tx")
            continue;
        // Each gap runs from when the line was last free to the start of this piece.
        gaps.push_back(log[i].timeMs - lineFree);
        lineFree = log[i].timeMs + static_cast<double>(log[i].text.size()) * kByteMs;
    }
    return gaps;
}

class SimulatorFaults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(SimulatorFaults, PlaysTheFault)
{
    const FaultRow& row = GetParam();
    // Set at start for half the rows, at run time for the others: both ways must work.
    const bool atStart = (&row - kRows) % 2 == 0;
    tarn::test::RegSimOptions options;
    if (atStart)
        options.faults << QString::fromLatin1(row.spec);
    RegSim sim(options);
    ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
    if (!atStart) {
        ASSERT_TRUE(sim.setFault(QString::fromLatin1(row.spec))) << sim.errorText().toStdString();
    }
    LineClient client;
    ASSERT_TRUE(client.open(sim.devicePath(), 4800));

    for (const Step& step : row.steps) {
        SCOPED_TRACE(step.line.constData());
        // Leftovers are discarded so each step sees only its own answer.
        client.discard();
        client.write(step.line + "\r");
        // An empty reply means nothing may arrive within kSilenceMs.
        if (step.reply.isEmpty())
            EXPECT_EQ(client.readFor(kSilenceMs), "");
        else
            EXPECT_EQ(client.readUntil(step.reply, kReplyTimeoutMs), step.reply);
    }
    // The value of cnf 11 shows whether the faulted command was carried out despite the fault.
    EXPECT_EQ(sim.item("cnf", 11), row.cnf11After);

    if (!row.gapsMs.empty()) {
        const std::vector<double> gaps = quietGapsAfter(sim.wireLog(), row.steps.front().line);
        ASSERT_EQ(gaps.size(), row.gapsMs.size());
        for (std::size_t k = 0; k < gaps.size(); ++k) {
            // Only a lower bound with 1 ms slack is checked: a piece may come later than its
            // pause, but not earlier.
            EXPECT_GE(gaps[k], row.gapsMs[k] - 1.0) << "piece " << k;
        }
    }

    // After clearing, the line must answer normally again.
    ASSERT_TRUE(sim.clearFaults());
    EXPECT_EQ(client.exchange("Read sys 3=", kPrompt, kReplyTimeoutMs), "Read sys 3=1\r\n" + kPrompt);
    client.close();
    EXPECT_TRUE(sim.stop()) << sim.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, SimulatorFaults, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                             // Test names must be alphanumeric, so rows are named by index, not by
                             // their descriptions.
                             return "Row" + std::to_string(info.index);
                         });

} // namespace
