// The Analysis screen's per-tab fields and the fixed facts of each tab: its setpoint
// item and scale, its limits in the tab's unit and the boxes that show its values.
#pragma once

#include "configurator/link/settings_model.h"

#include <QtGlobal>

#include <array>

namespace tarn::metering {

enum AnalysisTab : int { AvrTab = 0, FcrTab = 1, VarTab = 2, PfTab = 3 };
inline constexpr int AnalysisTabCount = 4;

struct TabFields {
    qint16 Nominal = 0;       // in the setpoint item's units (x scale)
    double MeterValue = 0;    // in the tab's unit; what Send sends
    double Setpoint = 0;      // the current setpoint, last sent
    double IncrementSetpoint = 0;
    double DecrementSetpoint = 0;
    qint16 IncreasePercent = 0;
    qint16 DecreasePercent = 0;
    qint16 MaxIncreasePercent = 0;
    qint16 MaxDecreasePercent = 0;
};

struct AnalysisFields {
    std::array<TabFields, AnalysisTabCount> tabs;
    double KVARMax = 0;
    double KVARMin = 0;
};

struct TabFacts {
    int item;                 // set item of the setpoint
    double scale;             // setpoint item units per unit of the tab
    int nominalBox;
    int meterBox;
    int currentBox;
    int incrementBox;
    int decrementBox;
    int increasePercentBox;   // -1: none
    int decreasePercentBox;
    const char* command;      // the setpoint edit line's start
    int knobDecimals;
};

const TabFacts& FactsOf(int tab);

struct TabLimits {
    double lower;
    double upper;
};
// L and U of a tab in its unit, from the settings model.
TabLimits LimitsOf(int tab, const tarn::link::UnitSettings& settings);

} // namespace tarn::metering
