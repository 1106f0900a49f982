// The one place where the result of an exchange changes the link's flags: the run of
// time-outs (`TimeoutCount`), the hold a run of time-outs puts on `EditsEnabled`, and
// what a single read and the alarm poll make of `EditsEnabled`. The link notes the end
// of every exchange; nothing else counts time-outs. Runs of exchanges that keep the
// alarm poll out mark themselves with `CommBusyRun`.
#pragma once

#include "configurator/link/exchange_result.h"
#include "configurator/link/reply_framer.h"

namespace tarn::link {

struct LinkState;

struct ExchangeEnd {
    ExchangeKind kind = ExchangeKind::Command;
    ExchangeResult result = ExchangeResult::Reply;
    // Bytes of the reply arrived, so the regulator is alive whatever the result.
    bool heard = false;
};

// Applies the end of one exchange. Returns true when this end is the third metering
// time-out in a row, which the user is told about once.
bool NoteExchangeEnd(LinkState& state, const ExchangeEnd& end);

// A run of exchanges that the alarm poll must not cut into: CommBusy is set for the
// run's length and is as it was before on every way out.
class CommBusyRun {
public:
    explicit CommBusyRun(LinkState& state);
    ~CommBusyRun();
    CommBusyRun(const CommBusyRun&) = delete;
    CommBusyRun& operator=(const CommBusyRun&) = delete;

private:
    LinkState& state_;
    bool before_;
};

// The metering loops forgive a single time-out after each cycle, so only a run of them
// stops the screens.
void ForgiveSingleTimeout(LinkState& state);

// A single read whose value could not be stored: a failed exchange, a lost connection
// or an empty reply stops the screens' edits; any other reply leaves them as they are.
void NoteUnstoredRead(LinkState& state, const ExchangeReply& reply);

// The alarm poll: the regulator's status, a prompt, a refusal or a time-out keep the
// edits on; anything else (no connection, a reply without any of these) stops them.
void NoteAlarmPoll(LinkState& state, const ExchangeReply& reply);

} // namespace tarn::link
