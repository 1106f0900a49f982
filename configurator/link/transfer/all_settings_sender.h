// Sending the whole settings model to the regulator, one block (one settings group) at
// a time, with the wait box's progress.
#pragma once

#include "configurator/link/settings_model.h"
#include "configurator/link/transfer/transfer_context.h"

#include <QString>

#include <vector>

namespace tarn::link {

inline constexpr int SendBlockCount = 8;

struct SendBlock {
    SettingGroup group;
    std::vector<int> items; // in the order they are sent
    int progressStep;       // added to the wait box's progress after each item
};

// Block 1 to 8; nothing outside. The sys block sends item 9 only to the "-A" variant.
std::optional<SendBlock> SendBlockFor(int block, bool unitIsModelA);

// "Sending Block #3...(3/8)".
QString SendBlockCaption(int block);

// Sends every item of the block with SendSetting (set items rounded half to even, in
// the regulator's units). Stops at the first item that finds the connection gone, so a
// lost regulator is reported once (by the close) and not once per item. True while the
// connection is still open afterwards: the caller goes on with the next block.
// The caller shows the wait box with its progress bar before the first block.
bool SendAllSettings(TransferContext& c, int block);

} // namespace tarn::link
