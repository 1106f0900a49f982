#include "platform/timing/precise_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tarn::timing {

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent)
{
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PreciseTimer::expired);
    }
}

PreciseTimer::~PreciseTimer()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void PreciseTimer::startAfterNs(qint64 ns)
{
    active_ = true;
    if (fd_ < 0) {
        // No timerfd: fall back to the millisecond timer rather than never fire.
        QTimer::singleShot(static_cast<int>(std::max<qint64>(0, (ns + 999999) / 1000000)), Qt::PreciseTimer, this,
                           [this] {
                               if (!active_)
                                   return;
                               active_ = false;
                               emit timeout();
                           });
        return;
    }
    // A zero time disarms a timerfd; the shortest wait is one nanosecond.
    const qint64 wait = std::max<qint64>(1, ns);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(wait / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(wait % 1000000000);
    ::timerfd_settime(fd_, 0, &spec, nullptr);
}

void PreciseTimer::stop()
{
    active_ = false;
    if (fd_ < 0)
        return;
    const itimerspec off{};
    ::timerfd_settime(fd_, 0, &off, nullptr);
}

void PreciseTimer::expired()
{
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was re-armed or stopped after it had fired.
    if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations)
        return;
    active_ = false;
    emit timeout();
}

} // namespace tarn::timing
