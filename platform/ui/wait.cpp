#include "platform/ui/wait.h"

#include "platform/ui/canceller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace tarn::ui {

WaitEnd WaitUntil(const std::function<bool()>& condition, int timeoutMs, const Canceller* canceller)
{
    const QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs, Qt::PreciseTimer);
    // The canceller may be deleted by a handler that runs inside this wait.
    const QPointer<const Canceller> watched(canceller);

    // The timer only wakes the loop; the deadline itself decides. A wake-up that comes
    // early re-arms the timer, so the loop never sleeps past the deadline nor wakes
    // again and again before it.
    QTimer wakeAtDeadline;
    wakeAtDeadline.setSingleShot(true);
    wakeAtDeadline.setTimerType(Qt::PreciseTimer);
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
            wakeAtDeadline.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

WaitEnd Delay(int ms, const Canceller* canceller)
{
    return WaitUntil({}, ms < 0 ? 0 : ms, canceller);
}

} // namespace tarn::ui
