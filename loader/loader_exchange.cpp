/*
 * Wraps the context's serial link in checked steps that throw LinkFailure as soon as the port
 * closes, the linkLost cancel fires or a wait runs out, so a flow can be written as straight-line
 * code. Each public step begins with requirePort. Waits go through the shared UI wait helpers with
 * linkLost as their cancel token, so the event loop keeps running while they last.
 * SendLoaderCommand and ProbeUnit are built from write, Delay and readInput, and ProbeUnit leaves
 * its verdict in the context's UnitMode.
 */
#include "loader/loader_exchange.h"

#include "loader/loader_timing.h"
#include "loader/text_helpers.h"
#include "platform/ui/wait.h"

#include <QTimer>

#include <algorithm>

namespace tarn::loader {

using tarn::ui::WaitEnd;

LoaderExchange::LoaderExchange(LoaderContext& context)
    : context_(context)
{
}

void LoaderExchange::fail(const QString& what)
{
    // The message joins the caller's summary to the link's own error text, e.g. "The serial port
    // failed: the port was closed" when the link reports nothing.
    QString detail = context_.SerialLink.errorText();
    if (detail.isEmpty())
        detail = QStringLiteral("the port was closed");
    throw LinkFailure{what + QStringLiteral(": ") + detail};
}

void LoaderExchange::requirePort()
{
    if (context_.linkLost.isCancelled() || !context_.SerialLink.isOpen())
        fail(QStringLiteral("The serial port failed"));
}

void LoaderExchange::Delay(int ms)
{
    requirePort();
    // Running the full time is the normal end of this wait; only a cancel through linkLost turns
    // it into a failure.
    if (tarn::ui::Delay(ms, &context_.linkLost) == WaitEnd::Cancelled)
        fail(QStringLiteral("The serial port failed"));
}

void LoaderExchange::write(const QByteArray& bytes)
{
    requirePort();
    // Anything short of the full byte count fails the flow, so no step ever goes on after a
    // partial command.
    if (context_.SerialLink.output(bytes) != bytes.size())
        fail(QStringLiteral("The serial port did not take the data"));
}

QByteArray LoaderExchange::readInput()
{
    requirePort();
    return context_.SerialLink.input();
}

void LoaderExchange::waitForLine(const QElapsedTimer& clock, qint64 dueMs, int timeoutMs)
{
    requirePort();
    auto& port = context_.SerialLink;
    // A real port's transmit queue empties without telling anyone, and a
    // pseudo-terminal has none to report: look again about once per character,
    // and never count a line as gone before the line could have carried it.
    QTimer wake;
    // The floor of 50 baud keeps the divisor positive and caps the look-again interval at
    // 10*1000/50 = 200 ms.
    const int baud = std::max(50, port.portSettings().baud);
    wake.setTimerType(Qt::PreciseTimer);
    // Ten bits per character: at 4800 baud 10000/4800 gives 2 ms, and the floor of 1 keeps the
    // interval above zero past 10000 baud.
    wake.start(std::max(1, 10 * 1000 / baud));
    // Both must hold: the port's queue is empty and the clock has reached dueMs, since an empty
    // queue alone can come early.
    const auto gone = [&port, &clock, dueMs] { return clock.elapsed() >= dueMs && port.outBufferCount() == 0; };
    const WaitEnd end = tarn::ui::WaitUntil(gone, timeoutMs, &context_.linkLost);
    if (end == WaitEnd::Cancelled)
        fail(QStringLiteral("The serial port failed"));
    if (end == WaitEnd::Deadline)
        fail(QStringLiteral("The serial port stopped sending"));
}

QString LoaderExchange::SendLoaderCommand(const QString& command, const QString& expected, int timeoutMs)
{
    requirePort();
    // Stale bytes are dropped first so that the reply gathered below belongs only to this command.
    context_.SerialLink.discardInput();
    const QString line = trimBlanks(command);
    if (line == QLatin1String("P"))
        write("P");
    else
        write(line.toLatin1() + '\r');

    // Only whether `expected` is empty matters; its text is never compared with the reply.
    if (expected.isEmpty()) {
        Delay(timeoutMs);
        return QString::fromLatin1(readInput());
    }

    QByteArray collected;
    auto& port = context_.SerialLink;
    // Each poll appends whatever has arrived, so a reply spread over several reads is still seen
    // whole.
    const auto replyEnded = [&collected, &port] {
        if (port.isOpen() && port.inBufferCount() > 0)
            collected += port.input();
        return collected.contains('>') || collected.contains('?');
    };
    const WaitEnd end = tarn::ui::WaitUntil(replyEnded, timeoutMs, &context_.linkLost);
    if (end == WaitEnd::Cancelled)
        fail(QStringLiteral("The serial port failed"));
    if (end == WaitEnd::Deadline)
        return QStringLiteral("TIMEOUT");
    collected.replace("\r", "").replace("\n", "");
    // A reply holding ">" wins even if "?" came too; one with only "?" yields "".
    return collected.contains('>') ? QString::fromLatin1(collected) : QString();
}

bool LoaderExchange::ProbeUnit()
{
    const LoaderTiming timing = loaderTiming();
    // The first CR wakes the unit; its echo is discarded so that only the answer to the second CR
    // is judged.
    write("\r");
    Delay(timing.probeSettleMs);
    context_.SerialLink.discardInput();
    write("\r");
    Delay(timing.probeAnswerMs);
    const QByteArray answer = readInput();
    context_.SerialLink.discardInput();

    // The prompt is checked before the banner, so an answer holding both counts as mode 1.
    if (answer.contains('>') || answer.contains('?'))
        context_.UnitMode = 1;
    else if (answer.contains(kBootLoaderBanner.toLatin1()))
        context_.UnitMode = 2;
    else
        context_.UnitMode = 0;
    return context_.UnitMode != 0;
}

} // namespace tarn::loader
