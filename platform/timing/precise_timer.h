// A one-shot timer with nanosecond resolution. Qt's timers count whole milliseconds and
// the kernel lets a poll's timeout run late by a share of its length (half a millisecond
// on a 500 ms wait): a pause that must end on time, or the pacing of a serial line where
// a millisecond is two bytes at 19200 baud, would run late at every step. This one rests
// on a timerfd of the monotonic clock, which the kernel fires without that slack, and
// wakes the event loop like any other descriptor.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarn::timing {

class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;

    // Fires once after `ns` nanoseconds (at once for zero or less); replaces any earlier
    // start.
    void startAfterNs(qint64 ns);
    void stop();
    // Started and not yet fired or stopped.
    bool isActive() const { return active_; }

signals:
    void timeout();

private:
    void expired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
};

} // namespace tarn::timing
