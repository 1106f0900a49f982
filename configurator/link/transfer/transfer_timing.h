// The pauses of the settings traffic, in milliseconds, scaled with the link's timing
// table so that tests can shorten them all at once.
#pragma once

namespace tarn::link::transfer_timing {

int TypedStorePauseMs();    // after a typed value was stored, before the wait box goes
int ScreenSendLeadMs();     // before the active screen's sender runs
int ReadBackPauseMs();      // between an adjustment's send and its read-back
int GainPathLeadMs();       // before the Control Gain screen's edits go out
int MeteringReadPauseMs();  // before a read while metering runs
int BlockLeadMs();          // before a block of all settings goes out
int LastBlockPauseMs();     // after the last block, before the box says it is done
int AccessSettleMs();       // after the access query of a save

} // namespace tarn::link::transfer_timing
