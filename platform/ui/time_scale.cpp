/*
 * Keeps one process-wide factor, read from TARN_TIME_SCALE on first use, and applies it one way
 * only: scaledMs only shortens and scaledReplyMs only lengthens.
 */
#include "platform/ui/time_scale.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

double scaleFromEnvironment()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("TARN_TIME_SCALE").toDouble(&ok);
    if (!ok || !std::isfinite(factor) || factor <= 0)
        return 1.0;
    return factor;
}

double& currentFactor()
{
    static double factor = scaleFromEnvironment();
    return factor;
}

} // namespace

double timeScale()
{
    return currentFactor();
}

void setTimeScale(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        factor = 1.0;
    currentFactor() = factor;
}

namespace {

int scaledBy(int ms, double factor)
{
    if (ms <= 0)
        return ms;
    // With factor 0.01, 30 ms rounds to 0 and is raised to 1; with factor 1000, 100000 ms passes a
    // day and is capped at 86400000.
    const double value = std::round(ms * factor);
    if (value < 1)
        return 1;
    if (value > 24.0 * 3600 * 1000)
        return 24 * 3600 * 1000;
    return static_cast<int>(value);
}

} // namespace

int scaledMs(int ms)
{
    return scaledBy(ms, std::min(1.0, currentFactor()));
}

int scaledReplyMs(int ms)
{
    return scaledBy(ms, std::max(1.0, currentFactor()));
}

} // namespace tarn
