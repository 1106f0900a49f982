// The exchange against the regulator simulator on a pseudo-terminal, at its own pace.
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "tools/regsim/simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

constexpr int kPort = 9;

class RegsimExchangeTest : public ::testing::Test {
protected:
    void start(std::vector<tarn::regsim::FaultRule> faults = {}, int baud = 4800)
    {
        ASSERT_TRUE(root.isValid());
        qputenv("TARN_ROOT", root.path().toLocal8Bit());
        tarn::regsim::SimulatorOptions options;
        options.port = kPort;
        options.baud = baud;
        options.root = root.path();
        options.faults = std::move(faults);
        simulator = std::make_unique<tarn::regsim::Simulator>(options);
        QString error;
        ASSERT_TRUE(simulator->start(&error)) << error.toStdString();
        holder.port().setCommPort(kPort);
        ASSERT_TRUE(holder.port().setSettings(QStringLiteral("%1,N,8,1").arg(baud)));
        ASSERT_EQ(holder.port().open(), tarn::serial::OpenResult::Ok) << holder.port().errorText().toStdString();
        state.CommPortOpen = true;
        state.EditsEnabled = true;
    }

    static tarn::regsim::FaultRule fault(const char* spec)
    {
        QString error;
        const auto rule = tarn::regsim::parseFaultSpec(QString::fromLatin1(spec), &error);
        EXPECT_TRUE(rule.has_value()) << error.toStdString();
        return rule.value_or(tarn::regsim::FaultRule{});
    }

    QTemporaryDir root;
    std::unique_ptr<tarn::regsim::Simulator> simulator;
    LinkState state;
    PortHolder holder;
    RegulatorLink link{state, holder};
};

TEST_F(RegsimExchangeTest, ReadsAndEditsAnItem)
{
    start();
    const QString read = link.SendCommand(ReadLine("cnf", 11), ">", 1500).text;
    ASSERT_TRUE(read.endsWith(CommandEndMark(">"))) << read.toStdString();
    EXPECT_EQ(ItemValueText(read, 11), QString("1200"));
    const QString edit = link.SendCommand(EditLine("reg", 12, 1000), ">", 1500).text;
    EXPECT_EQ(ItemValueText(edit, 12), QString("1000")) << edit.toStdString();
    EXPECT_EQ(ItemValueText(edit, 2), std::nullopt) << "item 2 found inside 12=";
    EXPECT_EQ(link.SendCommand("Read cnf 99=", ">", 1500).result, ExchangeResult::ErrorAnswer);
}

TEST_F(RegsimExchangeTest, ASilentRegulatorTimesOutAndTheThirdClearsEdits)
{
    start({fault("mode=silent;match=STATUS")});
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(link.SendCommand("STATUS", ">", 300).result, ExchangeResult::TimedOut);
        EXPECT_EQ(state.EditsEnabled, round < 3) << round;
    }
    // Any answer resets the count.
    EXPECT_EQ(link.SendCommand(ReadLine("cnf", 11), ">", 1500).result, ExchangeResult::Reply);
    EXPECT_EQ(state.TimeoutCount, 0);
}

TEST_F(RegsimExchangeTest, ThePromptBehindSaveAllDoesNotAnswerTheNextCommand)
{
    start({fault("mode=late;ms=30;match=Save all")});
    const QString saved = link.SendCommand("Save all", "SAVE ALL", 1500).text;
    EXPECT_TRUE(saved.contains("SAVE ALL \n\r")) << saved.toStdString();
    const QString next = link.SendCommand(ReadLine("cnf", 11), ">", 1500).text;
    EXPECT_EQ(ItemValueText(next, 11), QString("1200")) << next.toStdString();
}

TEST_F(RegsimExchangeTest, SaveAllAnsweredWithThePromptFirstEndsWithoutWaitingForAnother)
{
    // Carried out, but answered with the prompt before "SAVE ALL".
    start({fault("mode=reply;text=Save all\\r\\n> \\n\\rSAVE ALL \\n\\r;match=Save all")});
    // A time-out far beyond what load adds, so that a stall stands out from a late reply.
    constexpr int timeoutMs = 20000;
    QElapsedTimer clock;
    clock.start();
    const QString saved = link.SendCommand("Save all", "SAVE ALL", timeoutMs).text;
    EXPECT_TRUE(saved.contains("SAVE ALL \n\r")) << saved.toStdString();
    EXPECT_TRUE(saved.contains(CommandEndMark(Prompt))) << saved.toStdString();
    const QString next = link.SendCommand(ReadLine("cnf", 11), ">", timeoutMs).text;
    EXPECT_EQ(ItemValueText(next, 11), QString("1200")) << next.toStdString();
    // Both parts had come: nothing is left to wait for (a stall would take the whole
    // reply time-out).
    EXPECT_LT(clock.elapsed(), timeoutMs);
}

TEST_F(RegsimExchangeTest, RefusalsAndBannersEndTheReply)
{
    start({fault("mode=reject;match=Read sys 5="), fault("mode=banner;at=4;match=Read sys 6=")});
    EXPECT_EQ(link.SendCommand(ReadLine("sys", 5), ">", 1500).result, ExchangeResult::ErrorAnswer);
    EXPECT_TRUE(link.SendCommand(ReadLine("sys", 6), ">", 1500).text.contains(PortBanner));
    EXPECT_EQ(ItemValueText(link.SendCommand(ReadLine("sys", 7), ">", 1500).text, 7), QString("1"));
}

TEST_F(RegsimExchangeTest, AnAlarmPollDuringASlowReplyNeitherHangsNorCorruptsIt)
{
    start({fault("mode=split;ms=400;match=Read cnf 11=")});
    int polls = 0;
    int skipped = 0;
    QTimer alarm;
    alarm.setInterval(50);
    QObject::connect(&alarm, &QTimer::timeout, [&] {
        ++polls;
        if (!link.TrySendCommand("STATUS", ">", 1000))
            ++skipped;
    });
    alarm.start();
    const QString reply = link.SendCommand(ReadLine("cnf", 11), ">", 2000).text;
    alarm.stop();
    EXPECT_EQ(ItemValueText(reply, 11), QString("1200")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith(CommandEndMark(">")));
    EXPECT_GT(polls, 0);
    // Every poll while the reply was coming skipped. A busy machine may deliver one more
    // tick in the same round of events that framed the reply: the exchange has ended by
    // then, so that poll runs, after the reply, as it would in the program.
    EXPECT_GE(skipped, polls - 1);
}

} // namespace
