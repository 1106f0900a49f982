// Making the regulator keep its working settings in its EEPROM.
#pragma once

#include "configurator/link/transfer/transfer_context.h"

namespace tarn::link {

// Sends "Save all" after the access query and an alarm poll. True only when the
// regulator confirmed the save; a refused or unanswered save is shown to the user and
// gives false. Without a connection it says so and sends nothing.
bool SaveToEEPROM(TransferContext& c);

} // namespace tarn::link
