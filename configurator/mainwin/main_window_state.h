// The main window's share of the configurator's state: which screen the user asked
// for, the Analysis screen's stepped setpoint, the metering texts and the version
// texts. It sits beside the link and connection state in the program's context.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tarn::mainwin {

inline constexpr int ScreenCount = 6;
inline constexpr int SystemConfigScreen = 0;
inline constexpr int AnalysisScreen = 3;
inline constexpr int MeteringScreen = 5;
// The metering text that holds the regulator's status value.
inline constexpr int StatusTextIndex = 18;

struct MainWindowState {
    // The screen shown (none before the first switch) and the one last asked for by the
    // screen bar or the Screens menu.
    std::optional<int> CurrentScreen;
    int RequestedScreen = 0;
    // The Analysis screen has stepped its setpoint away from nominal.
    bool AnalysisActive = false;
    // Texts of the last metering reply; text 18 is the status value.
    std::array<QString, 20> MeterText{};
    // The metering loop is really running below the current event (the flag of the
    // link state can stay set after the loop ended on its own).
    bool MeteringLoopActive = false;
    // The firmware loader is running: the program keeps its port closed.
    bool LoaderRunning = false;
    int UnitFirmwareLevel = 0;

    MainWindowState() { MeterText[StatusTextIndex] = QStringLiteral("0"); }
};

} // namespace tarn::mainwin
