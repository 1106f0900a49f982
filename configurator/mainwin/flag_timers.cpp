/*
 * Each timer's timeout only raises its flag; stopping the metering timer also clears its flag, so
 * a tick from before the stop is not seen afterwards.
 */
#include "configurator/mainwin/flag_timers.h"

namespace tarn::mainwin {

FlagTimers::FlagTimers(QObject* parent) : QObject(parent)
{
    connect(&metering_, &QTimer::timeout, this, [this] { MeteringTimerTick = true; });
    connect(&analysis_, &QTimer::timeout, this, [this] { AnalysisTimerTick = true; });
}

void FlagTimers::StopMeteringTimer()
{
    metering_.stop();
    MeteringTimerTick = false;
}

} // namespace tarn::mainwin
