/*
 * Puts the link state back to its start-up values: the metering and step-response loops off, the
 * regulator's baud, port and address defaults set, every setting at its default, the current
 * screen redrawn, and the connection marked closed with the disconnected menus.
 */
#include "configurator/link/initialize_globals.h"

#include "configurator/link/avr_limits.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"

namespace tarn::link {

void InitializeGlobals(LinkState& state, ScreenNavigation& screens, ConnectionMenus& menus)
{
    state.MeteringEnabled = false;
    state.StepResponseRunning = false;
    state.StepResponseLoopActive = false;
    state.MeteringRunning = false;
    state.ReplyTimeoutMs = tarn::timing().ReplyTimeoutMs;
    state.MeterCount = 0;

    state.UnitBaud = QStringLiteral("4800");
    state.PcPortSettings = QStringLiteral("2400,N,8,1");
    state.ModbusAddress = 200;
    state.ModbusDelay = 20;

    ApplyDefaultSettings(state.UnitSettings);
    // The AVR band is derived from the settings just defaulted, so this must follow
    // ApplyDefaultSettings.
    state.AvrBand = ApplyAvrLimitRule(state.UnitSettings);

    screens.ShowScreen(screens.CurrentScreenIndex());

    state.MeteringOn = false;
    state.CommPortOpen = false;

    menus.ShowDisconnectedVersion();
    menus.ClearFailedBox();
}

} // namespace tarn::link
