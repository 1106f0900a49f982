/*
 * Each pause is a fixed base in milliseconds passed through the link's scaledMs, so one timing
 * factor changes them all together.
 */
#include "configurator/link/transfer/transfer_timing.h"

#include "configurator/link/common/timing.h"

namespace tarn::link::transfer_timing {

int TypedStorePauseMs() { return tarn::scaledMs(40); }
int ScreenSendLeadMs() { return tarn::scaledMs(10); }
int ReadBackPauseMs() { return tarn::scaledMs(50); }
int GainPathLeadMs() { return tarn::scaledMs(500); }
int MeteringReadPauseMs() { return tarn::scaledMs(100); }
int BlockLeadMs() { return tarn::scaledMs(100); }
int LastBlockPauseMs() { return tarn::scaledMs(20); }
int AccessSettleMs() { return tarn::scaledMs(50); }

} // namespace tarn::link::transfer_timing
