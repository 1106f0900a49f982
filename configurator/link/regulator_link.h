// The exchanges with the regulator: one command line out, its reply back, with a
// deadline of its own. Only one exchange is in flight at a time. While one waits, the
// user interface keeps running, so a handler may ask for another: a user action then
// waits its turn, a timer-driven request is skipped. An exchange ends on the port's
// data and its own timer, never on the loop that waits for it, so nesting never stalls
// the exchange below.
#pragma once

#include "configurator/link/exchange_result.h"
#include "configurator/link/reply_framer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::ui {
class Canceller;
}

namespace tarn::link {

struct LinkState;
class PortHolder;

class RegulatorLink : public QObject {
    Q_OBJECT
public:
    RegulatorLink(LinkState& state, PortHolder& holder, QObject* parent = nullptr);
    ~RegulatorLink() override;

    // The reply, an error answer (text "ERROR"), a time-out (no end within timeoutMs,
    // text "TIMEOUT") or a lost connection (none is open: nothing is written, empty
    // text). Waits for a running exchange to end first.
    ExchangeReply SendCommand(const QString& command, const QString& expected, int timeoutMs);
    // The same for the metering requests: ends on ">" or the expected text anywhere;
    // the third time-out in a row tells the user once.
    ExchangeReply SendMeteringCommand(const QString& command, const QString& expected, int timeoutMs);

    // For timers (the alarm poll): nothing when another exchange is in flight, which is
    // then left alone; otherwise as above.
    std::optional<ExchangeReply> TrySendCommand(const QString& command, const QString& expected, int timeoutMs);
    std::optional<ExchangeReply> TrySendMeteringCommand(const QString& command, const QString& expected,
                                                        int timeoutMs);

    // Waits keeping the user interface alive; both end early when EndAllWaits runs.
    void WaitForReplyTimeout(int ms);
    void Delay(int ms);

    // Writes bytes straight to the port, outside any exchange (see StraightLineBytes). False when
    // the port is not open.
    bool WriteStraight(const QByteArray& bytes);

    // Ends every exchange and wait now running (the connection is closing): exchanges
    // end with "TIMEOUT". Waits started afterwards run normally.
    void EndAllWaits();

    bool exchangeInFlight() const { return current_ != nullptr; }

    // The text of the failure shown at the third metering time-out in a row.
    static QString MeteringFailureText();

signals:
    // An exchange started or ended (for observers such as the terminal window).
    void exchangeStarted();
    void exchangeEnded();

private:
    struct Exchange;
    enum class Request { UserAction, Timer };

    std::optional<ExchangeReply> run(ExchangeKind kind, const QString& command, const QString& expected, int timeoutMs,
                                     Request request);
    bool waitForTurn(int timeoutMs);
    void settleAfterTail();
    void settleOnce();
    void waitForQuietLine(const std::function<bool()>& done);
    // `bytes` without the front that continues a metering reply's prompt line.
    QByteArray dropPromptRest(const QByteArray& bytes);
    QString collectFixedTime(int timeoutMs);
    void onDataArrived();
    void finish(Exchange& exchange, bool timedOut);
    void finishAll();
    void connectPort();
    int quietGapMs() const;

    LinkState& state_;
    PortHolder& holder_;
    std::shared_ptr<tarn::ui::Canceller> canceller_;
    std::shared_ptr<Exchange> current_;
    // Exchanges still settling that let a user's action below them take the line first.
    std::vector<std::shared_ptr<Exchange>> setAside_;
    // Bytes of an ended reply may still be on their way. Where the link knows what comes
    // it waits for exactly that and goes on the moment it is in; only a tail of unknown
    // length (the rest of a line behind "?", a restart behind the banner, whatever a
    // timed-out or fixed-time exchange left) makes the next exchange let the line go
    // quiet first.
    bool tailExpected_ = false;
    // A reply that ended on its own word ("SAVE ALL", "EXIT") still has the regulator's
    // prompt to come, however late; it is read and dropped until it is whole.
    bool promptStillDue_ = false;
    // A metering reply ends on ">"; the rest of its prompt line (" \n\r") may follow or
    // not, depending on the regulator. The next exchange goes out at once, and whatever
    // of that rest arrives, before or after its line, is read and dropped.
    bool promptRestDue_ = false;
    QString promptTail_;
    QElapsedTimer lastArrival_;
    bool fixedWaitRunning_ = false;
    // Counts the exchanges whose line went out, so a settle sees one that ran inside it.
    quint64 exchangesArmed_ = 0;
};

} // namespace tarn::link
