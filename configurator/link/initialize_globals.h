// Start-up values of the link state and the settings model, shown on the first screen.
#pragma once

namespace tarn::link {

struct LinkState;
class ConnectionMenus;
class ScreenNavigation;

// Defaults every group, derives the AVR setpoint limits, shows the current screen and
// leaves the connection closed. The decimal separator is detected before, by the caller.
void InitializeGlobals(LinkState& state, ScreenNavigation& screens, ConnectionMenus& menus);

} // namespace tarn::link
