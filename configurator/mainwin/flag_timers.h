// The main window's timers that only raise flags: the reply time-out, the delay and the
// metering reply time-out, plus the Analysis screen's timer. Waiting code arms a timer
// and waits (processing events) until its flag rises; the timer event does nothing else.
#pragma once

#include <QObject>
#include <QTimer>

namespace tarn::mainwin {

class FlagTimers : public QObject {
    Q_OBJECT
public:
    explicit FlagTimers(QObject* parent = nullptr);

    bool ReplyTimeoutTick = false;
    bool DelayTimerTick = false;
    bool MeteringTimerTick = false;
    bool AnalysisTimerTick = false;

    QTimer& TransmitCommDelayTimer() { return transmit_; }
    QTimer& DelayTimer() { return delay_; }
    QTimer& AnalysisTimerOnly() { return analysis_; }

    // Each clears its flag, sets the interval and starts the timer.
    void ArmReplyTimeout(int ms);
    void ArmAnalysisTimeout(int ms);
    // Waits `ms` with the delay timer: ends on its first event, which also stops it.
    void Delay(int ms);
    // Metering stops: no further reply time-out may rise.
    void StopMeteringTimer();
    // The connection closes: every timer stops and every flag rises, so that any
    // waiting loop ends at once.
    void EndAllWaits();

private:
    QTimer transmit_;
    QTimer delay_;
    QTimer metering_;
    QTimer analysis_;
};

} // namespace tarn::mainwin
