#include "configurator/link/common/timing.h"

#include <algorithm>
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

// The entries the regulator's answer has to beat: a scale may lengthen them, never
// shorten them.
constexpr int Timing::*kReplyTimeouts[] = {
    &Timing::ReplyTimeoutMs,
    &Timing::StatusTimeoutMs,
    &Timing::ShortEditTimeoutMs,
    &Timing::BaudProbeWaitMs,
    &Timing::IdentityProbeWaitMs,
};

bool IsReplyTimeout(int Timing::*entry)
{
    return std::find(std::begin(kReplyTimeouts), std::end(kReplyTimeouts), entry) != std::end(kReplyTimeouts);
}

Timing scaledTable()
{
    Timing scaled;
    for (auto entry : kEntries) {
        const int ms = Timing{}.*entry;
        scaled.*entry = IsReplyTimeout(entry) ? scaledReplyMs(ms) : scaledMs(ms);
    }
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
