// The pauses of the metering loops and their screens, in milliseconds, scaled with the
// link's timing table so that tests can shorten them all at once.
#pragma once

#include "configurator/link/common/timing.h"

namespace tarn::metering::metering_timing {

inline int CycleDelayMs() { return tarn::scaledMs(500); }         // before each metering request
inline int EndSettleMs() { return tarn::scaledMs(50); }           // after the loop ends
inline int StepCycleDelayMs() { return tarn::scaledMs(600); }     // before each step-response request
inline int StopSettleMs() { return tarn::scaledMs(800); }         // lets a running loop reach its check
inline int OperationLeadMs() { return tarn::scaledMs(800); }      // before an operation talks
inline int AnalysisLeadMs() { return tarn::scaledMs(1000); }      // before the Analysis screen reads
inline int ActivationSettleMs() { return tarn::scaledMs(50); }    // after the availability reads
inline int Pause(int ms) { return tarn::scaledMs(ms); }           // the short pauses of the handlers

} // namespace tarn::metering::metering_timing
