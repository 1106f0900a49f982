#include "configurator/link/common/timing.h"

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

Timing scaledTable()
{
    Timing scaled;
    for (auto entry : kEntries)
        scaled.*entry = scaledMs(Timing{}.*entry);
    return scaled;
}

} // namespace

const Timing& timing()
{
    // Built again only when a test changed the scale since the last call.
    static double builtFor = 0;
    static Timing table;
    if (builtFor != timeScale()) {
        table = scaledTable();
        builtFor = timeScale();
    }
    return table;
}

} // namespace tarn
