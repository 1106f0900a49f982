#include "configurator/link/regulator_link.h"

#include "configurator/link/exchange_flags.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "platform/ui/canceller.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace tarn::link {

struct RegulatorLink::Exchange {
    Exchange(ExchangeKind kind, const QString& expected, bool fixedTime)
        : framer(kind, expected), kind(kind), expected(expected), fixedTime(fixedTime)
    {
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
    }

    ReplyFramer framer;
    ExchangeKind kind;
    QString expected;
    // An exchange without an expected text: whatever waits when its time is up.
    bool fixedTime;
    QString fixedTimeInput;
    QTimer deadline;
    std::shared_ptr<tarn::ui::Canceller> canceller;
    QMetaObject::Connection cancelConnection;
    bool armed = false; // the line is written; what arrives from now on is the reply
    bool finished = false;
    bool timedOut = false;
    bool heard = false; // bytes of the reply arrived
    bool showFailure = false;
};

RegulatorLink::RegulatorLink(LinkState& state, PortHolder& holder, QObject* parent)
    : QObject(parent), state_(state), holder_(holder), canceller_(std::make_shared<tarn::ui::Canceller>())
{
    connect(&holder_, &PortHolder::portCreated, this, &RegulatorLink::connectPort);
    connect(&holder_, &PortHolder::aboutToRelease, this, [this] { finishAll(); });
    if (holder_.hasPort())
        connectPort();
}

RegulatorLink::~RegulatorLink()
{
    finishAll();
}

void RegulatorLink::finishAll()
{
    for (const std::shared_ptr<Exchange>& settling : setAside_)
        finish(*settling, true);
    if (current_)
        finish(*current_, true);
}

QString RegulatorLink::MeteringFailureText()
{
    return QStringLiteral("Communications Failure.  TarnQ750 is not responding.");
}

void RegulatorLink::connectPort()
{
    connect(&holder_.port(), &tarn::serial::SerialPort::dataArrived, this, &RegulatorLink::onDataArrived,
            Qt::UniqueConnection);
}

ExchangeReply RegulatorLink::SendCommand(const QString& command, const QString& expected, int timeoutMs)
{
    return *run(ExchangeKind::Command, command, expected, timeoutMs, Request::UserAction);
}

ExchangeReply RegulatorLink::SendMeteringCommand(const QString& command, const QString& expected, int timeoutMs)
{
    return *run(ExchangeKind::Metering, command, expected, timeoutMs, Request::UserAction);
}

std::optional<ExchangeReply> RegulatorLink::TrySendCommand(const QString& command, const QString& expected,
                                                           int timeoutMs)
{
    return run(ExchangeKind::Command, command, expected, timeoutMs, Request::Timer);
}

std::optional<ExchangeReply> RegulatorLink::TrySendMeteringCommand(const QString& command, const QString& expected,
                                                                   int timeoutMs)
{
    return run(ExchangeKind::Metering, command, expected, timeoutMs, Request::Timer);
}

namespace {

ExchangeReply NoConnection()
{
    return {ExchangeResult::ConnectionLost, QString()};
}

ExchangeReply TimedOutReply()
{
    return {ExchangeResult::TimedOut, QStringLiteral("TIMEOUT")};
}

} // namespace

std::optional<ExchangeReply> RegulatorLink::run(ExchangeKind kind, const QString& command, const QString& expected,
                                                int timeoutMs, Request request)
{
    if (!state_.CommPortOpen)
        return NoConnection();
    // An exchange that has written nothing yet and still lets the line settle may lie
    // below this call on the stack (a click handled inside its wait): it could never
    // end first, so this one takes the line and that one settles again afterwards.
    const bool tookLine = current_ && !current_->armed && request == Request::UserAction;
    if (tookLine) {
        setAside_.push_back(std::move(current_));
        current_.reset();
    }
    const auto giveBackLine = qScopeGuard([this, tookLine] {
        if (!tookLine)
            return;
        std::shared_ptr<Exchange> settling = std::move(setAside_.back());
        setAside_.pop_back();
        if (!current_)
            current_ = std::move(settling);
    });
    if (current_) {
        if (request == Request::Timer)
            return std::nullopt;
        if (!waitForTurn(timeoutMs)) {
            // Counted as a command's time-out, whichever kind was waiting.
            NoteExchangeEnd(state_, {ExchangeKind::Command, ExchangeResult::TimedOut, false});
            return TimedOutReply();
        }
        if (!state_.CommPortOpen)
            return NoConnection();
    }

    tarn::serial::SerialPort& port = holder_.port();
    const bool fixedTime = expected.isEmpty();
    auto exchange = std::make_shared<Exchange>(kind, expected, fixedTime);
    exchange->canceller = canceller_;
    current_ = exchange; // taken before the settle wait, so nothing slips in between
    emit exchangeStarted();

    settleAfterTail();
    if (exchange->finished) // ended while settling (the connection closed)
        return TimedOutReply();

    port.discardInput();
    port.output(CommandLineBytes(command));
    exchange->armed = true;
    ++exchangesArmed_;
    if (!fixedTime)
        state_.ReplyBuffer.clear();

    Exchange* raw = exchange.get();
    connect(&exchange->deadline, &QTimer::timeout, this, [this, raw] {
        // On a loaded machine the reply and the deadline can fall due in the same turn
        // of the event loop: a reply already in the system's queue came in time.
        if (holder_.hasPort())
            holder_.port().takeWaitingInput();
        finish(*raw, true);
    });
    exchange->cancelConnection = connect(exchange->canceller.get(), &tarn::ui::Canceller::cancelled, this,
                                         [this, raw] { finish(*raw, true); });
    exchange->deadline.start(std::max(1, timeoutMs));

    // The exchange's own timer ends it; the guard only protects against a stuck timer.
    const int guardMs = std::max(1, timeoutMs) + 1000;
    tarn::ui::WaitUntil([raw] { return raw->finished; }, guardMs, exchange->canceller.get());
    if (!exchange->finished)
        finish(*exchange, true);

    if (fixedTime)
        return ExchangeReply{ExchangeResult::Reply, exchange->fixedTimeInput};
    if (exchange->showFailure)
        tarn::ui::MessageBox(MeteringFailureText(), QStringLiteral("TarnQ750"), tarn::ui::Icon::Warning,
                             tarn::ui::Buttons::Ok);
    if (exchange->timedOut)
        return TimedOutReply();
    if (exchange->framer.state() == FrameState::Rejected)
        return ExchangeReply{ExchangeResult::ErrorAnswer, exchange->framer.result()};
    return ExchangeReply{ExchangeResult::Reply, exchange->framer.result()};
}

bool RegulatorLink::waitForTurn(int timeoutMs)
{
    // The exchange in flight ends by its own deadline; this bound only covers a wait
    // that runs nested below us and so cannot return before we do.
    const int boundMs = std::max({timeoutMs, state_.ReplyTimeoutMs, 1}) * 4;
    const std::shared_ptr<tarn::ui::Canceller> canceller = canceller_;
    const tarn::ui::WaitEnd end = tarn::ui::WaitUntil([this] { return current_ == nullptr; }, boundMs, canceller.get());
    return end == tarn::ui::WaitEnd::Condition;
}

int RegulatorLink::quietGapMs() const
{
    const int baud = holder_.hasPort() ? std::max(1, holder_.port().portSettings().baud) : 4800;
    // Six character times of ten bits, but never under 10 ms (timer resolution).
    return std::max(10, int(std::ceil(6.0 * 10000.0 / baud)));
}

void RegulatorLink::settleAfterTail()
{
    // An exchange that went first while this one settled leaves a tail of its own.
    quint64 armedBefore = 0;
    do {
        armedBefore = exchangesArmed_;
        settleOnce();
    } while (exchangesArmed_ != armedBefore && current_ && !current_->finished && !canceller_->isCancelled());
}

void RegulatorLink::settleOnce()
{
    const std::shared_ptr<tarn::ui::Canceller> canceller = canceller_;
    const auto abandoned = [this, canceller] { return canceller->isCancelled() || !current_ || current_->finished; };
    if (promptStillDue_) {
        tarn::ui::WaitUntil([this, abandoned] { return !promptStillDue_ || abandoned(); },
                            std::max(state_.ReplyTimeoutMs, 1), canceller.get());
        promptStillDue_ = false;
        promptTail_.clear();
    }
    // The rest of a metering reply's prompt line is not waited for: a regulator that
    // ends the reply at ">" sends nothing more, and what of the line does come is taken
    // off the front of the next reply (see dropPromptRest).
    if (tailExpected_) {
        tailExpected_ = false;
        waitForQuietLine({});
    }
}

void RegulatorLink::waitForQuietLine(const std::function<bool()>& done)
{
    if (!lastArrival_.isValid())
        return;
    const std::shared_ptr<tarn::ui::Canceller> canceller = canceller_;
    const int gapMs = quietGapMs();
    QElapsedTimer total;
    total.start();
    // Each byte of the tail restarts the quiet gap; the whole settle is bounded. The
    // wait wakes on every arrival, so a tail that completes ends it at once.
    const int boundMs = std::max(state_.ReplyTimeoutMs, 10 * gapMs);
    while (total.elapsed() < boundMs && !canceller->isCancelled() && current_ && !current_->finished) {
        if (done && done())
            break;
        const qint64 quietFor = lastArrival_.elapsed();
        if (quietFor >= gapMs)
            break;
        tarn::ui::WaitUntil(done, int(gapMs - quietFor), canceller.get());
    }
}

void RegulatorLink::onDataArrived()
{
    lastArrival_.restart();
    if (!holder_.hasPort())
        return;
    const bool betweenExchanges = !current_ || !current_->armed || current_->finished;
    if (promptRestDue_ && betweenExchanges) {
        // Not the rest of a prompt line after all: the next exchange lets the line go
        // quiet instead.
        if (!dropPromptRest(holder_.port().input()).isEmpty())
            tailExpected_ = true;
        return;
    }
    if (promptStillDue_ && betweenExchanges) {
        promptTail_ += QString::fromLatin1(holder_.port().input());
        if (promptTail_.contains(CommandEndMark(Prompt))) {
            promptStillDue_ = false;
            promptTail_.clear();
        }
        return;
    }
    if (!current_ || !current_->armed || current_->finished || current_->fixedTime)
        return;
    const QByteArray bytes = dropPromptRest(holder_.port().input());
    if (bytes.isEmpty())
        return;
    current_->heard = true;
    current_->framer.feed(bytes);
    state_.ReplyBuffer = current_->framer.collected();
    if (current_->framer.ended())
        finish(*current_, false);
}

QByteArray RegulatorLink::dropPromptRest(const QByteArray& bytes)
{
    if (!promptRestDue_)
        return bytes;
    // The rest is blank, LF, CR, none of which begins a reply. A character of it that the
    // next exchange's discard took away is skipped over.
    const QString promptMark = CommandEndMark(Prompt);
    qsizetype seen = std::max<qsizetype>(promptTail_.size(), 1);
    qsizetype taken = 0;
    while (taken < bytes.size() && seen < promptMark.size()) {
        const qsizetype at = promptMark.indexOf(QLatin1Char(bytes.at(taken)), seen);
        if (at < 0)
            break;
        seen = at + 1;
        ++taken;
    }
    promptTail_ = promptMark.left(seen);
    // The line is whole, or what follows is the next reply: nothing more is dropped.
    if (seen == promptMark.size() || taken < bytes.size()) {
        promptRestDue_ = false;
        promptTail_.clear();
    }
    return bytes.mid(taken);
}

void RegulatorLink::finish(Exchange& exchange, bool timedOut)
{
    if (exchange.finished)
        return;
    exchange.finished = true;
    exchange.deadline.stop();
    QObject::disconnect(exchange.cancelConnection);

    if (exchange.fixedTime) {
        // Its time is up: what waits now is its answer, time-out or not.
        if (holder_.hasPort())
            exchange.fixedTimeInput = QString::fromLatin1(holder_.port().input());
        tailExpected_ = true;
    } else if (timedOut) {
        exchange.timedOut = true;
        state_.ReplyBuffer.clear();
        if (holder_.hasPort())
            holder_.port().discardInput();
        tailExpected_ = true;
    } else {
        const QString& reply = exchange.framer.collected();
        const QString promptMark = CommandEndMark(Prompt);
        const bool complete = exchange.framer.state() == FrameState::Complete;
        // A refusal, or a restart announced by the banner, leaves a tail of unknown length.
        tailExpected_ = !complete || (reply.contains(PortBanner) && !reply.endsWith(promptMark));
        // A metering reply that ended before its prompt line was whole; what of that
        // line is already in counts towards it.
        const qsizetype promptStart = reply.lastIndexOf(Prompt);
        promptRestDue_ = exchange.kind == ExchangeKind::Metering && complete && !reply.endsWith(promptMark);
        const QString promptSoFar = promptRestDue_ && promptStart >= 0 ? reply.mid(promptStart) : QString();
        // Ended on its own word with the prompt not yet seen. The regulator may send its
        // prompt before the word as well as after it: one that came first is not awaited.
        promptStillDue_ = exchange.kind == ExchangeKind::Command && complete && exchange.expected != Prompt
                          && !reply.contains(PortBanner) && !reply.contains(promptMark);
        promptTail_ = promptSoFar;
    }
    if (!exchange.fixedTime) {
        const ExchangeResult result = timedOut ? ExchangeResult::TimedOut
                                      : exchange.framer.state() == FrameState::Rejected ? ExchangeResult::ErrorAnswer
                                                                                         : ExchangeResult::Reply;
        exchange.showFailure = NoteExchangeEnd(state_, {exchange.kind, result, exchange.heard});
    }

    if (current_.get() == &exchange)
        current_.reset();
    emit exchangeEnded();
}

void RegulatorLink::WaitForReplyTimeout(int ms)
{
    const std::shared_ptr<tarn::ui::Canceller> canceller = canceller_;
    tarn::ui::Delay(std::max(1, ms), canceller.get());
}

void RegulatorLink::Delay(int ms)
{
    const std::shared_ptr<tarn::ui::Canceller> canceller = canceller_;
    tarn::ui::Delay(std::max(1, ms), canceller.get());
}

bool RegulatorLink::WriteStraight(const QByteArray& bytes)
{
    if (!holder_.isOpen())
        return false;
    return holder_.port().output(bytes) == bytes.size();
}

void RegulatorLink::EndAllWaits()
{
    const std::shared_ptr<tarn::ui::Canceller> ending = canceller_;
    canceller_ = std::make_shared<tarn::ui::Canceller>();
    ending->cancel();
    finishAll();
}

} // namespace tarn::link
