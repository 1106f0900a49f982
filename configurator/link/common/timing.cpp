#include "configurator/link/common/timing.h"

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <iterator>

namespace tarn {

namespace {

// Every entry of Timing, so that scaling never misses one.
constexpr int Timing::*kEntries[] = {
    &Timing::ReplyTimeoutMs,
    &Timing::StatusTimeoutMs,
    &Timing::ShortEditTimeoutMs,
    &Timing::BaudProbeWaitMs,
    &Timing::IdentityProbeWaitMs,
    &Timing::LineSettleMs,
    &Timing::FactoryCommandPauseMs,
    &Timing::VersionQueryLeadMs,
    &Timing::VersionQueryTrailMs,
    &Timing::OpenSettleMs,
};
// A new entry of Timing must be listed above as well.
static_assert(sizeof(Timing) == std::size(kEntries) * sizeof(int));

double scaleFromEnvironment()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("TARN_TIME_SCALE").toDouble(&ok);
    if (!ok || !std::isfinite(factor) || factor <= 0)
        return 1.0;
    return factor;
}

struct ScaledTable {
    double factor = scaleFromEnvironment();
    Timing table = build(factor);

    static Timing build(double factor)
    {
        Timing scaled;
        for (auto entry : kEntries)
            scaled.*entry = scale(Timing{}.*entry, factor);
        return scaled;
    }

    static int scale(int ms, double factor)
    {
        if (ms <= 0)
            return ms;
        const double value = std::round(ms * factor);
        if (value < 1)
            return 1;
        if (value > 24.0 * 3600 * 1000)
            return 24 * 3600 * 1000;
        return static_cast<int>(value);
    }
};

ScaledTable& current()
{
    static ScaledTable table;
    return table;
}

} // namespace

const Timing& timing()
{
    return current().table;
}

double timeScale()
{
    return current().factor;
}

void setTimeScale(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        factor = 1.0;
    ScaledTable& t = current();
    t.factor = factor;
    t.table = ScaledTable::build(factor);
}

int scaledMs(int ms)
{
    return ScaledTable::scale(ms, current().factor);
}

} // namespace tarn
