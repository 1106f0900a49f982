// The median run of the serial benchmarks, and the line each prints for a speed.
#pragma once

#include "bench/support/median.h"
#include "bench/support/wire_replay.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace tarn::bench {

// The run whose ratio is the median of the runs (the lower middle one for an even count).
inline WireFigures medianRun(std::vector<WireFigures> runs)
{
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end(), [](const WireFigures& a, const WireFigures& b) { return a.ratio() < b.ratio(); });
    return runs[(runs.size() - 1) / 2];
}

// "<what> at <baud>: measured ... ms, ideal ... ms (line ... ms of ... bytes, prescribed
// pauses ... ms, regulator ... ms), ratio ... (runs a..b)"
QString describe(const QString& what, int baud, const std::vector<WireFigures>& runs);

// With TARN_BENCH_WIRE_LOGS naming a folder, the simulator's wire log is copied there as
// <name>.jsonl, for a closer look at where the line stood idle.
void keepWireLog(const test::RegSim& sim, const QString& name);

} // namespace tarn::bench
