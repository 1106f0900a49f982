#include "configurator/mainwin/flag_timers.h"

#include "platform/ui/wait.h"

namespace tarn::mainwin {

FlagTimers::FlagTimers(QObject* parent) : QObject(parent)
{
    for (QTimer* timer : {&transmit_, &delay_, &metering_, &analysis_}) {
        timer->setInterval(0);
        timer->setSingleShot(false);
    }
    connect(&transmit_, &QTimer::timeout, this, [this] { ReplyTimeoutTick = true; });
    connect(&delay_, &QTimer::timeout, this, [this] {
        delay_.stop();
        DelayTimerTick = true;
    });
    connect(&metering_, &QTimer::timeout, this, [this] { MeteringTimerTick = true; });
    connect(&analysis_, &QTimer::timeout, this, [this] { AnalysisTimerTick = true; });
}

void FlagTimers::ArmReplyTimeout(int ms)
{
    ReplyTimeoutTick = false;
    transmit_.start(ms);
}

void FlagTimers::ArmAnalysisTimeout(int ms)
{
    AnalysisTimerTick = false;
    analysis_.start(ms);
}

void FlagTimers::Delay(int ms)
{
    DelayTimerTick = false;
    delay_.start(ms);
    tarn::ui::WaitUntil([this] { return DelayTimerTick; }, -1);
}

void FlagTimers::StopMeteringTimer()
{
    metering_.stop();
    MeteringTimerTick = false;
}

void FlagTimers::EndAllWaits()
{
    transmit_.stop();
    metering_.stop();
    analysis_.stop();
    ReplyTimeoutTick = true;
    MeteringTimerTick = true;
    AnalysisTimerTick = true;
}

} // namespace tarn::mainwin
