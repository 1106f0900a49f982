/*
 * Tests the rules that turn the end of each exchange into LinkState updates. NoteExchangeEnd
 * counts time-outs and turns edits off after the third silent one. NoteUnstoredRead and
 * NoteAlarmPoll set EditsEnabled from a reply. CommBusyRun marks the link busy for a scope and
 * then restores the previous value. Each case starts from a fresh LinkState with the fields it
 * depends on set first.
 */
#include "configurator/link/exchange_flags.h"

#include "configurator/link/link_state.h"
#include "tests/configurator/link/support/exchange_reply.h"

#include <gtest/gtest.h>

using namespace tarn::link;
using namespace tarn::link::expect;

namespace {

TEST(ExchangeFlags, TimeOutsCountUntilTheRegulatorIsHeardAndTheThirdStopsEdits)
{
    const struct {
        const char* name;
        qint16 countBefore;
        ExchangeEnd end;
        qint16 countAfter;
        bool editsAfter;
        // tellUser is what NoteExchangeEnd returns. The third field of ExchangeEnd tells whether
        // any bytes were heard.
        bool tellUser;
    } cases[] = {
        {"command reply", 2, {ExchangeKind::Command, ExchangeResult::Reply, true}, 0, true, false},
        {"refusal heard", 2, {ExchangeKind::Command, ExchangeResult::ErrorAnswer, true}, 0, true, false},
        {"second time-out", 1, {ExchangeKind::Command, ExchangeResult::TimedOut, false}, 2, true, false},
        {"third time-out", 2, {ExchangeKind::Command, ExchangeResult::TimedOut, false}, 3, false, false},
        {"bytes, then a time-out", 2, {ExchangeKind::Command, ExchangeResult::TimedOut, true}, 1, true, false},
        {"no connection", 2, {ExchangeKind::Command, ExchangeResult::ConnectionLost, false}, 2, true, false},
        {"third metering time-out", 2, {ExchangeKind::Metering, ExchangeResult::TimedOut, false}, 3, false, true},
        {"fourth metering time-out", 3, {ExchangeKind::Metering, ExchangeResult::TimedOut, false}, 4, true, false},
    };
    for (const auto& c : cases) {
        LinkState state;
        state.EditsEnabled = true;
        state.TimeoutCount = c.countBefore;
        EXPECT_EQ(NoteExchangeEnd(state, c.end), c.tellUser) << c.name;
        EXPECT_EQ(state.TimeoutCount, c.countAfter) << c.name;
        EXPECT_EQ(state.EditsEnabled, c.editsAfter) << c.name;
    }
}

TEST(ExchangeFlags, ReadsAndAlarmPollsSetEditsFromTheirResult)
{
    const struct {
        ExchangeReply reply;
        bool afterUnstoredRead;
        bool afterPoll;
    } cases[] = {
        {Reply("12\r\nSTATUS\r\n> \n\r"), true, true},
        {Reply("Read cnf 11=junk"), true, false},
        {Reply(QString()), false, false},
        {Refused(), false, true},
        {TimedOut(), false, true},
        {NoConnection(), false, false},
    };
    for (const auto& c : cases) {
        LinkState state;
        state.EditsEnabled = true;
        NoteUnstoredRead(state, c.reply);
        EXPECT_EQ(state.EditsEnabled, c.afterUnstoredRead) << testing::PrintToString(c.reply);
        // Reset to false before the poll so that a true result can only come from NoteAlarmPoll.
        state.EditsEnabled = false;
        NoteAlarmPoll(state, c.reply);
        EXPECT_EQ(state.EditsEnabled, c.afterPoll) << testing::PrintToString(c.reply);
    }
}

TEST(ExchangeFlags, ARunOfExchangesLeavesCommBusyAsItFoundIt)
{
    for (const bool before : {false, true}) {
        LinkState state;
        state.CommBusy = before;
        {
            // CommBusy is true while the object is in scope, and on destruction goes back to its
            // earlier value. Both starting values, false and true, are checked.
            const CommBusyRun run(state);
            EXPECT_TRUE(state.CommBusy);
        }
        EXPECT_EQ(state.CommBusy, before);
    }
}

} // namespace
