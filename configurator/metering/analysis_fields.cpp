/*
 * Holds one table of fixed facts per Analysis tab, in AnalysisTab order, and reads each tab's
 * lower and upper limits from the settings model's set values.
 */
#include "configurator/metering/analysis_fields.h"

#include <algorithm>

namespace tarn::metering {

namespace {

const std::array<TabFacts, AnalysisTabCount> Facts{{
    {2, 10, 4, 23, 12, 3, 5, 66, 67, "EDIT SET 2=", 1},
    {6, 100, 7, 25, 20, 6, 8, 56, 57, "EDIT SET 6=", 2},
    {10, 10, 2, 1, 26, 0, 9, -1, -1, "EDIT SET 10=", 1},
    {14, 1000, 17, 24, 10, 15, 18, -1, -1, "EDIT SET 14=", 3},
}};

} // namespace

const TabFacts& FactsOf(int tab)
{
    // An out-of-range tab is clamped to the nearest entry, so -1 yields the AVR facts and 9 the PF
    // facts.
    return Facts[std::size_t(std::clamp(tab, 0, AnalysisTabCount - 1))];
}

TabLimits LimitsOf(int tab, const tarn::link::UnitSettings& settings)
{
    const auto& set = settings.SetValues;
    switch (tab) {
    case AvrTab: return {set[2], set[3]};
    case FcrTab: return {set[6] / 100.0, set[7] / 100.0};
    case VarTab: return {set[10] / 10.0, set[11] / 10.0};
    default: return {set[14] / 1000.0, set[15] / 1000.0};
    }
}

} // namespace tarn::metering
