// Reading settings from the regulator into the model: one item, or the fixed list of
// items of one group.
#pragma once

#include "configurator/link/settings_model.h"
#include "configurator/link/transfer/transfer_context.h"

#include <span>

namespace tarn::link {

// The items a group read brings in, in the order they are read (none for Calib).
std::span<const int> GroupReadItems(SettingGroup group);

// Reads one item into the model. EditsEnabled tells the caller whether it went through:
// cleared without a connection and on a refused, unanswered or empty reply. cnf 18 and
// the Calib item are never read (EditsEnabled stays set). Shows nothing.
void ReadSetting(TransferContext& c, SettingGroup group, int item);

// Reads a group's item list into the model. Every refused or unanswered item is shown
// ("Communications return: ..."); a run of time-outs stops the group. Leaves CommBusy
// set: the caller clears it.
void ReadSettingGroup(TransferContext& c, SettingGroup group);

} // namespace tarn::link
