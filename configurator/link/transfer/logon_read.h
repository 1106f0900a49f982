// Reading every settings group from the regulator after a logon (and from the screen
// bar's Get button), behind the wait box with its progress bar.
#pragma once

#include "configurator/link/transfer/transfer_context.h"

namespace tarn::link {

// Progress added after each group, and once more at the end.
inline constexpr int LogonReadGroupStep = 14;
inline constexpr int LogonReadFinalStep = 9;

// Reads groups 1 to 9 into the model, then shows the current screen again (and starts
// the step-response metering on the Analysis screen). A run of time-outs stops the read
// and marks the connection closed; the groups not read keep their values. Nothing is
// read without a connection or while metering runs. True when every group was read.
bool ReadAllSettings(TransferContext& c);

} // namespace tarn::link
