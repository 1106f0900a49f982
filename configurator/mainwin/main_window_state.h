// The main window's share of the configurator's state: the screen shown, the tab each
// screen showed last, whether the metering loop really runs and whether the firmware
// loader runs. It sits beside the link, connection and metering state in the program's
// context (the requested screen, the Analysis screen's stepped setpoint and the metering
// texts are the metering state's).
#pragma once

#include "configurator/link/screen_number.h"
#include "configurator/screens/screen_tabs.h"

#include <QString>

#include <array>
#include <optional>

namespace tarn::mainwin {

inline constexpr int ScreenCount = tarn::link::ScreenCount;
inline constexpr int SystemConfigScreen = tarn::link::ScreenNumber(tarn::link::Screen::SystemConfig);
inline constexpr int AnalysisScreen = tarn::link::ScreenNumber(tarn::link::Screen::Analysis);
inline constexpr int MeteringScreen = tarn::link::ScreenNumber(tarn::link::Screen::Metering);

struct MainWindowState {
    // The screen shown (none before the first switch and while a switch is under way).
    std::optional<tarn::link::Screen> CurrentScreen;
    // The screen made current last; the connection and the settings files come back to it.
    tarn::link::Screen CurrentScreenIndex = tarn::link::Screen::SystemConfig;
    tarn::screens::ScreenTabs Tabs;
    // The metering loop is really running below the current event (the flag of the
    // link state can stay set after the loop ended on its own).
    bool MeteringLoopActive = false;
    // The firmware loader is running: the program keeps its port closed.
    bool LoaderRunning = false;
    int UnitFirmwareLevel = 0;
};

} // namespace tarn::mainwin
