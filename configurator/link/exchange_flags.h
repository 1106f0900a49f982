// The one place where the end of an exchange changes the link's flags: the run of
// time-outs (`TimeoutCount`) and the hold a run of time-outs puts on `EditsEnabled`.
// The link calls it once per exchange; nothing else counts time-outs.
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

// The metering loops forgive a single time-out after each cycle, so only a run of them
// stops the screens.
void ForgiveSingleTimeout(LinkState& state);

} // namespace tarn::link
