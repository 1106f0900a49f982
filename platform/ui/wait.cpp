#include "platform/ui/wait.h"

#include "platform/timing/precise_timer.h"
#include "platform/ui/canceller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>

namespace tarn::ui {

WaitEnd WaitUntil(const std::function<bool()>& condition, int timeoutMs, const Canceller* canceller)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    // The canceller may be deleted by a handler that runs inside this wait.
    const QPointer<const Canceller> watched(canceller);

    // The timer only wakes the loop; the deadline itself decides. It is armed once, for
    // the deadline to the nanosecond (a prescribed pause must not run late by Qt's
    // millisecond rounding nor by the kernel's slack on a long poll), and again only when
    // it fired and the deadline still lay ahead.
    tarn::timing::PreciseTimer wakeAtDeadline;
    if (watched)
        QObject::connect(watched.data(), &Canceller::cancelled, &wakeAtDeadline, [] {});

    QEventLoop loop;
    for (;;) {
        if (condition && condition())
            return WaitEnd::Condition;
        if (watched && watched->isCancelled())
            return WaitEnd::Cancelled;
        if (deadline.hasExpired())
            return WaitEnd::Deadline;
        if (!deadline.isForever() && !wakeAtDeadline.isActive())
            wakeAtDeadline.startAfterNs(qMax<qint64>(1, deadline.remainingTimeNSecs()));
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

WaitEnd Delay(int ms, const Canceller* canceller)
{
    return WaitUntil({}, ms < 0 ? 0 : ms, canceller);
}

} // namespace tarn::ui
