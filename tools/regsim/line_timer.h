// A one-shot timer with microsecond resolution for the line's pacing. Qt's timers count
// whole milliseconds, which at 19200 baud is two bytes: a reply paced by them would
// leave the line idle for up to a millisecond at every step. This one rests on a
// timerfd of the monotonic clock and wakes the event loop like any other descriptor.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarn::regsim {

class LineTimer : public QObject {
    Q_OBJECT
public:
    explicit LineTimer(QObject* parent = nullptr);
    ~LineTimer() override;

    // Fires once after `us` microseconds (at once for zero or less); replaces any
    // earlier start.
    void startAfterUs(qint64 us);
    void stop();

signals:
    void timeout();

private:
    void expired();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tarn::regsim
