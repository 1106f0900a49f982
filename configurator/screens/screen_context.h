// Everything the settings screens work with, by reference: the settings traffic (which
// carries the program's state, exchange, main window, wait box and the screens' boxes), the connection's
// state, the screens' shared editing state and the tab each screen showed last.
#pragma once

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/screens/editing_state.h"
#include "configurator/screens/screen_traffic.h"
#include "configurator/screens/screen_tabs.h"

namespace tarn::screens {

// The firmware version query of the connection, which the System Configuration screen
// repeats each time it comes to the front while connected.
class UnitVersionReader {
public:
    virtual ~UnitVersionReader() = default;
    virtual void ReadUnitVersion() = 0;
};

struct ScreenContext {
    ScreenTraffic& transfer;
    tarn::link::ConnectionState& connection;
    EditingState& editing;
    UnitVersionReader& version;
    ScreenTabs& tabs;

    tarn::link::LinkState& link() const { return transfer.link; }
};

} // namespace tarn::screens
