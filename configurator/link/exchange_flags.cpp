#include "configurator/link/exchange_flags.h"

#include "configurator/link/link_state.h"

#include <limits>

namespace tarn::link {

bool NoteExchangeEnd(LinkState& state, const ExchangeEnd& end)
{
    if (end.heard)
        state.TimeoutCount = 0;
    if (end.result != ExchangeResult::TimedOut)
        return false;

    if (state.TimeoutCount < std::numeric_limits<qint16>::max())
        ++state.TimeoutCount;
    // A command stops the screens' edits from the third time-out in a row on; the
    // metering exchange does so at the third and tells the user then.
    if (end.kind == ExchangeKind::Command) {
        if (state.TimeoutCount > 2)
            state.EditsEnabled = false;
        return false;
    }
    if (state.TimeoutCount == 3) {
        state.EditsEnabled = false;
        return true;
    }
    return false;
}

CommBusyRun::CommBusyRun(LinkState& state) : state_(state), before_(state.CommBusy)
{
    state_.CommBusy = true;
}

CommBusyRun::~CommBusyRun()
{
    state_.CommBusy = before_;
}

void ForgiveSingleTimeout(LinkState& state)
{
    if (state.TimeoutCount == 1)
        state.TimeoutCount = 0;
}

void NoteUnstoredRead(LinkState& state, const ExchangeReply& reply)
{
    if (!reply.isReply() || reply.text.isEmpty())
        state.EditsEnabled = false;
}

void NoteAlarmPoll(LinkState& state, const ExchangeReply& reply)
{
    const bool statusRead = reply.isReply() && reply.text.contains(QLatin1String("STATUS"));
    state.EditsEnabled = statusRead || reply.failed() || reply.text.contains(u'>');
}

} // namespace tarn::link
