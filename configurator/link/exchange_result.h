// How one exchange with the regulator ended, as a value beside the reply's text. The
// text keeps the words the user is shown ("ERROR", "TIMEOUT"), so a message may still
// quote it; decisions read the result.
#pragma once

#include <QString>

namespace tarn::link {

enum class ExchangeResult {
    Reply,          // the reply ended as expected (or a fixed-time exchange's time was up)
    ErrorAnswer,    // the regulator refused the line ("?"); the text is "ERROR"
    TimedOut,       // no end by the deadline, or the connection closed meanwhile; "TIMEOUT"
    ConnectionLost, // no connection is open: nothing was written; the text is empty
};

struct ExchangeReply {
    ExchangeResult result = ExchangeResult::ConnectionLost;
    QString text;

    bool isReply() const { return result == ExchangeResult::Reply; }
    // The exchange itself failed: refused or timed out.
    bool failed() const { return result == ExchangeResult::ErrorAnswer || result == ExchangeResult::TimedOut; }

    bool operator==(const ExchangeReply&) const = default;
};

} // namespace tarn::link
