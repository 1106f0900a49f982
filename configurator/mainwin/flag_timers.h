// The main window's metering and Analysis timers, which only raise flags. Every wait of
// this program has its own deadline, so nothing arms them any more; the flows that end
// metering or close the connection still stop them and raise or clear their flags, so
// that a wait written against the flags ends as the flows expect.
#pragma once

#include <QObject>
#include <QTimer>

namespace tarn::mainwin {

class FlagTimers : public QObject {
    Q_OBJECT
public:
    explicit FlagTimers(QObject* parent = nullptr);

    bool MeteringTimerTick = false;
    bool AnalysisTimerTick = false;

    QTimer& AnalysisTimerOnly() { return analysis_; }

    // Metering stops: no further reply time-out may rise.
    void StopMeteringTimer();

private:
    QTimer metering_;
    QTimer analysis_;
};

} // namespace tarn::mainwin
