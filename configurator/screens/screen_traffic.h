// The settings traffic as the screens run it: the link's traffic (state, port, exchange,
// main window, wait box, connection) and the boxes of the settings screens, which the
// screens' senders and offline store read. The link's own traffic never sees a box.
#pragma once

#include "configurator/link/transfer/transfer_context.h"
#include "configurator/screens/screen_boxes.h"

namespace tarn::screens {

struct ScreenTraffic : tarn::link::TransferContext {
    ScreenBoxes& screens;
};

} // namespace tarn::screens
