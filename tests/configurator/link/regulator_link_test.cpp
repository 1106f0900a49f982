#include "configurator/link/regulator_link.h"

#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "tests/support/scripted_answerer.h"
#include "platform/ui/wait.h"
#include "tests/configurator/link/support/exchange_reply.h"
#include "tests/configurator/link/support/scripted_regulator.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarn::link;
using namespace tarn::link::expect;
using Chunk = ScriptedRegulator::Chunk;

namespace {

constexpr int kPort = 7;
constexpr int kTimeoutMs = 300;

class RegulatorLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(regulator.isValid());
        holder.port().setCommPort(kPort);
        ASSERT_EQ(holder.port().open(), tarn::serial::OpenResult::Ok) << holder.port().errorText().toStdString();
        state.CommPortOpen = true;
        state.EditsEnabled = true;
    }

    // Lets the wire go quiet so late bytes land before a test looks.
    static void settle(int ms = 60) { tarn::ui::Delay(ms); }

    ScriptedRegulator regulator{kPort};
    LinkState state;
    PortHolder holder;
    RegulatorLink link{state, holder};
};

TEST_F(RegulatorLinkTest, AClosedConnectionGivesAnEmptyResultAndWritesNothing)
{
    state.CommPortOpen = false;
    EXPECT_EQ(link.SendCommand("Read cnf 11=", ">", kTimeoutMs), NoConnection());
    EXPECT_EQ(link.SendMeteringCommand("PCMT", ">", kTimeoutMs), NoConnection());
    EXPECT_EQ(link.TrySendCommand("STATUS", ">", kTimeoutMs), NoConnection());
    settle();
    EXPECT_TRUE(regulator.received().isEmpty());
}

TEST_F(RegulatorLinkTest, FramesRepliesWhateverWayTheyArrive)
{
    const struct {
        const char* name;
        QList<Chunk> answer;
        const char* expected;
        ExchangeReply result;
    } cases[] = {
        {"whole", {{5, "Read cnf 11=1200\r\n> \n\r"}}, ">", Reply("Read cnf 11=1200\r\n> \n\r")},
        {"end mark split across reads", {{5, "Read cnf 11=1200\r\n>"}, {40, " \n"}, {40, "\r"}}, ">",
         Reply("Read cnf 11=1200\r\n> \n\r")},
        {"? beside the end mark", {{5, "Read cnf 99=\r\n?\r\n> \n\r"}}, ">", Refused()},
        {"? before the end mark arrives", {{5, "Read cnf 99=?"}}, ">", Refused()},
        {"banner ends the reply", {{5, "\r\nFRONT RS-232 PORT"}}, ">", Reply("\r\nFRONT RS-232 PORT")},
        {"Save all waits for its own word", {{5, "Save all\r\n> \n\r"}, {40, "SAVE ALL \n\r"}}, "SAVE ALL",
         Reply("Save all\r\n> \n\rSAVE ALL \n\r")},
    };
    for (const auto& c : cases) {
        regulator.setScript([&](const QByteArray&) { return c.answer; });
        state.TimeoutCount = 2;
        EXPECT_EQ(link.SendCommand("Read cnf 11=", c.expected, kTimeoutMs), c.result) << c.name;
        EXPECT_EQ(state.TimeoutCount, 0) << c.name;
        settle();
    }
}

TEST_F(RegulatorLinkTest, MeteringRepliesEndOnThePromptAnywhere)
{
    regulator.setScript([](const QByteArray&) { return QList<Chunk>{{5, "1\r\n2\r\nPCMT\r\n>"}}; });
    EXPECT_EQ(link.SendMeteringCommand("PCMT", ">", kTimeoutMs), Reply("1\r\n2\r\nPCMT\r\n>"));
    regulator.setScript([](const QByteArray&) { return QList<Chunk>{{5, "PCET\r\n?"}}; });
    EXPECT_EQ(link.SendMeteringCommand("PCET", ">", kTimeoutMs), Refused());
}

TEST_F(RegulatorLinkTest, CommandLinesGoOutTrimmedWithCr)
{
    regulator.setScript([](const QByteArray&) { return QList<Chunk>{{1, "> \n\r"}}; });
    link.SendCommand("  Save all  ", ">", kTimeoutMs);
    link.SendCommand("   ", ">", kTimeoutMs);
    settle();
    EXPECT_EQ(regulator.received(), QByteArray("Save all\r\r"));
}

TEST_F(RegulatorLinkTest, ASilentRegulatorTimesOutAndTheThirdClearsEdits)
{
    for (int round = 1; round <= 4; ++round) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(link.SendCommand("Read cnf 11=", ">", kTimeoutMs), TimedOut());
        // Ends by its deadline: never early, and well before a generous bound.
        EXPECT_GE(clock.elapsed(), kTimeoutMs - 20);
        EXPECT_LT(clock.elapsed(), kTimeoutMs + 30000);
        EXPECT_EQ(state.TimeoutCount, round);
        EXPECT_EQ(state.EditsEnabled, round < 3) << round;
        EXPECT_TRUE(state.ReplyBuffer.isEmpty());
    }
}

TEST_F(RegulatorLinkTest, MeteringTellsTheUserOnceAtTheThirdTimeOut)
{
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect("Communications Failure.  TarnQ750 is not responding.", "TarnQ750", tarn::ui::Answer::Ok);
    for (int round = 1; round <= 4; ++round) {
        EXPECT_EQ(link.SendMeteringCommand("PCMT", ">", kTimeoutMs), TimedOut());
        EXPECT_EQ(state.EditsEnabled, round != 3) << round;
        if (round == 3)
            state.EditsEnabled = true; // the fourth must leave it alone
    }
    EXPECT_TRUE(state.EditsEnabled);
}

TEST_F(RegulatorLinkTest, CharactersBeforeATimeOutStillResetTheCountFirst)
{
    state.TimeoutCount = 2;
    regulator.setScript([](const QByteArray&) { return QList<Chunk>{{5, "Read cnf 11=12"}}; });
    EXPECT_EQ(link.SendCommand("Read cnf 11=", ">", kTimeoutMs), TimedOut());
    EXPECT_EQ(state.TimeoutCount, 1);
    EXPECT_TRUE(state.EditsEnabled);
}

TEST_F(RegulatorLinkTest, BytesAfterAnEndMarkDoNotLeakIntoTheNextExchange)
{
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        if (line == "Save all") // its prompt follows the end text a little later
            return {{5, "Save all\r\nSAVE ALL \n\r"}, {8, "> \n\r"}};
        if (line == "Read cnf 99=") // a refusal followed by the rest of the line
            return {{5, "Read cnf 99=?"}, {6, "\r\n"}, {6, "> \n\r"}};
        if (line == "PCMT") // the metering reply ends on ">"; its prompt line follows
            return {{5, "1\r\n2\r\nPCMT\r\n>"}, {4, " \n"}, {4, "\r"}};
        return {{20, "1234\r\nSTATUS\r\n> \n\r"}};
    });
    // On a busy machine the prompt may come in the same read as the end text, and
    // then belongs to this reply; either way none of it reaches the next exchange.
    const ExchangeReply saved = link.SendCommand("Save all", "SAVE ALL", kTimeoutMs);
    EXPECT_TRUE(saved.isReply());
    EXPECT_TRUE(saved.text.startsWith(QStringLiteral("Save all\r\nSAVE ALL \n\r"))) << saved.text.toStdString();
    EXPECT_EQ(link.SendCommand("STATUS", ">", kTimeoutMs), Reply("1234\r\nSTATUS\r\n> \n\r"));
    EXPECT_EQ(link.SendCommand("Read cnf 99=", ">", kTimeoutMs), Refused());
    EXPECT_EQ(link.SendCommand("STATUS", ">", kTimeoutMs), Reply("1234\r\nSTATUS\r\n> \n\r"));
    // The metering reply ends with the chunk that brought ">" (on a busy machine the
    // prompt line may come in the same read); the rest of that line never reaches the
    // exchange after it.
    const QString metering = QStringLiteral("1\r\n2\r\nPCMT\r\n>");
    EXPECT_TRUE(link.SendMeteringCommand("PCMT", ">", kTimeoutMs).text.startsWith(metering));
    EXPECT_EQ(link.SendCommand("STATUS", ">", kTimeoutMs), Reply("1234\r\nSTATUS\r\n> \n\r"));
    EXPECT_TRUE(link.SendMeteringCommand("PCMT", ">", kTimeoutMs).text.startsWith(metering));
    EXPECT_TRUE(link.SendMeteringCommand("PCMT", ">", kTimeoutMs).text.startsWith(metering));
    EXPECT_EQ(link.SendCommand("STATUS", ">", kTimeoutMs), Reply("1234\r\nSTATUS\r\n> \n\r"));
}

// A regulator that ends its metering reply at ">" sends nothing after it: the next
// command goes out at once, not once the line has been quiet for six character times.
// At the slowest line speed those are 1.2 s, which a link that waited would add behind
// every such reply; the bound below is half of that for each reply, far above what a
// loaded machine takes for two exchanges with a regulator answering within 1 ms.
TEST_F(RegulatorLinkTest, AMeteringReplyEndingAtThePromptMarkAloneIsFollowedAtOnce)
{
    ASSERT_TRUE(holder.port().setSettings("50,N,8,1")) << holder.port().errorText().toStdString();
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        if (line == "PCMT")
            return {{1, "1\r\n2\r\nPCMT\r\n>"}};
        return {{1, "1234\r\nSTATUS\r\n> \n\r"}};
    });
    constexpr int rounds = 4;
    constexpr int quietLineMs = 6 * 10000 / 50;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(link.SendMeteringCommand("PCMT", ">", kTimeoutMs), Reply("1\r\n2\r\nPCMT\r\n>")) << round;
        ASSERT_EQ(link.SendCommand("STATUS", ">", kTimeoutMs), Reply("1234\r\nSTATUS\r\n> \n\r")) << round;
    }
    EXPECT_LT(clock.elapsed(), rounds * quietLineMs / 2) << "ms for " << rounds << " replies and the commands after them";
    EXPECT_EQ(state.TimeoutCount, 0);
}

TEST_F(RegulatorLinkTest, AnAlarmPollDuringASlowReplyIsSkipped)
{
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        if (line == "STATUS")
            return {{5, "1\r\nSTATUS\r\n> \n\r"}};
        return {{40, "Read cnf 11="}, {150, "1200\r\n"}, {10, "> \n\r"}};
    });
    std::optional<std::optional<ExchangeReply>> pollResult;
    QTimer alarmTimer;
    alarmTimer.setSingleShot(true);
    QObject::connect(&alarmTimer, &QTimer::timeout, [&] { pollResult = link.TrySendCommand("STATUS", ">", 1000); });
    alarmTimer.start(80);

    EXPECT_EQ(link.SendCommand("Read cnf 11=", ">", 1000), Reply("Read cnf 11=1200\r\n> \n\r"));
    ASSERT_TRUE(pollResult.has_value()) << "the alarm timer never fired";
    EXPECT_FALSE(pollResult->has_value()) << "the poll ran nested inside the exchange";
    settle();
    EXPECT_EQ(regulator.lines(), QList<QByteArray>({"Read cnf 11="}));
    // Once the link is free the poll goes through.
    EXPECT_EQ(link.TrySendCommand("STATUS", ">", 1000), Reply("1\r\nSTATUS\r\n> \n\r"));
}

TEST_F(RegulatorLinkTest, AUserActionDuringAnExchangeWaitsItsTurn)
{
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        return {{60, line + "=" + QByteArray::number(line.size()) + "\r\n> \n\r"}};
    });
    ExchangeReply nested;
    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] { nested = link.SendCommand("second", ">", 1000); });
    click.start(20);

    EXPECT_EQ(link.SendCommand("first", ">", 1000), Reply("first=5\r\n> \n\r"));
    EXPECT_EQ(nested, Reply("second=6\r\n> \n\r"));
    // The second line went out only after the first reply had ended.
    EXPECT_EQ(regulator.received(), QByteArray("first\rsecond\r"));
}

// A user's click handled while an exchange still lets the line settle (nothing of it
// written yet) cannot wait for that exchange: it sits below the click on the stack.
// The click's exchange goes first; the settling one settles again and follows.
TEST_F(RegulatorLinkTest, AUserActionWhileAnExchangeSettlesGoesFirst)
{
    regulator.setScript([](const QByteArray& line) -> QList<Chunk> {
        if (line == "Save all") // the prompt comes well after the end text
            return {{5, "Save all\r\nSAVE ALL \n\r"}, {200, "> \n\r"}};
        return {{5, line + "=" + QByteArray::number(line.size()) + "\r\n> \n\r"}};
    });
    ASSERT_EQ(link.SendCommand("Save all", "SAVE ALL", 1000), Reply("Save all\r\nSAVE ALL \n\r"));

    ExchangeReply nested;
    qint64 nestedMs = -1;
    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        nested = link.SendCommand("second", ">", 1000);
        nestedMs = clock.elapsed();
    });
    click.start(50); // while "first" waits for the prompt of "Save all"

    EXPECT_EQ(link.SendCommand("first", ">", 1000), Reply("first=5\r\n> \n\r"));
    EXPECT_EQ(nested, Reply("second=6\r\n> \n\r"));
    EXPECT_GE(nestedMs, 0);
    EXPECT_LT(nestedMs, 1000) << "the click waited for the exchange below it";
    EXPECT_EQ(state.TimeoutCount, 0);
    settle();
    EXPECT_EQ(regulator.lines(), QList<QByteArray>({"Save all", "second", "first"}));
}

TEST_F(RegulatorLinkTest, EndingAllWaitsEndsAnExchangeAtOnce)
{
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] { link.EndAllWaits(); });
    closer.start(30);
    QElapsedTimer clock;
    clock.start();
    // Far from the exchange's own deadline, however loaded the machine.
    EXPECT_EQ(link.SendCommand("Read cnf 11=", ">", 60000), TimedOut());
    EXPECT_LT(clock.elapsed(), 30000);
    // Later waits run normally again.
    clock.restart();
    link.Delay(50);
    EXPECT_GE(clock.elapsed(), 40);
}

TEST_F(RegulatorLinkTest, WithoutAnExpectedTextTheInputAfterTheTimeIsTheResult)
{
    regulator.setScript([](const QByteArray&) { return QList<Chunk>{{10, "abc"}}; });
    EXPECT_EQ(link.SendCommand("help", "", 150), Reply("abc"));
    regulator.setScript({});
    EXPECT_EQ(link.SendCommand("help", "", 50), Reply(QString()));
    EXPECT_EQ(state.TimeoutCount, 0);
}

} // namespace
