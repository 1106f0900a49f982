#include "tools/regsim/line_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tarn::regsim {

LineTimer::LineTimer(QObject* parent) : QObject(parent)
{
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LineTimer::expired);
    }
}

LineTimer::~LineTimer()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

void LineTimer::startAfterUs(qint64 us)
{
    if (fd_ < 0) {
        // No timerfd: fall back to the millisecond timer rather than stall the line.
        QTimer::singleShot(static_cast<int>(std::max<qint64>(0, (us + 999) / 1000)), Qt::PreciseTimer, this,
                           &LineTimer::timeout);
        return;
    }
    // A zero time disarms a timerfd; the shortest wait is one nanosecond.
    const qint64 ns = std::max<qint64>(1, us * 1000);
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    ::timerfd_settime(fd_, 0, &spec, nullptr);
}

void LineTimer::stop()
{
    if (fd_ < 0)
        return;
    const itimerspec off{};
    ::timerfd_settime(fd_, 0, &off, nullptr);
}

void LineTimer::expired()
{
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was re-armed or stopped after it had fired.
    if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations)
        return;
    emit timeout();
}

} // namespace tarn::regsim
