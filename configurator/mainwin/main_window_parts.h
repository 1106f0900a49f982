// The pieces the main window binds together, as it calls them: the six screens, the
// connection dialogs and routines, the settings traffic, the settings files, the
// print-out and the metering loops. The program binds each to its real implementation
// or, while a piece is missing, to a stand-in; tests bind recording ones.
#pragma once

#include "configurator/link/screen_number.h"

#include <QColor>
#include <QString>

namespace tarn::mainwin {

// The screens inside the main window.
class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    // The screen's own caption ("System Configuration", ...).
    virtual QString ScreenCaption(tarn::link::Screen screen) const = 0;
    // Loads the screen when needed, hides it and places it (twips inside the window).
    virtual void PrepareScreen(tarn::link::Screen screen, double topTwips, double leftTwips) = 0;
    virtual void ShowScreenForm(tarn::link::Screen screen) = 0;
    virtual void HideScreenForm(tarn::link::Screen screen) = 0;
    // Loads the settings model into the screen's controls.
    virtual void RefreshScreen(tarn::link::Screen screen) = 0;
    // Alarm light `lamp` of a screen (0 on every screen; 1, 2 on Setting Adjustments;
    // 1 to 3 on Analysis).
    virtual void SetAlarmLampColour(tarn::link::Screen screen, int lamp, const QColor& colour) = 0;
    // The Metering screen's value labels, names, frames and signal lamps.
    virtual void EnableMeteringControls(bool enabled) = 0;
    // The Analysis screen's status labels 0 to 14 (or, with `all`, 0 to 15).
    virtual void EnableAnalysisLabels(bool enabled, bool all = false) = 0;
    virtual void RefreshMeteringSetpointBoxes() = 0;
    virtual int AnalysisTab() const = 0;
    // The Analysis screen sends its setpoint back to nominal.
    virtual void ReturnToNominal() = 0;
    // System Configuration screen: version boxes, the rated kVAR box.
    virtual void ShowDisconnectedVersion() = 0;
    virtual void ShowConnectedVersion(const QString& firmwareVersion) = 0;
    virtual void UpdateVARValue() = 0;
    virtual void ClearFailedBox() = 0;
    // Control Gain screen: the focus into its box 2 after the PID window.
    virtual void FocusGainBox() = 0;
    // The settings screens' two-second alarm poll stops: the connection is closing, and
    // a poll between its commands would stall them.
    virtual void StopAlarmPoll() = 0;
};

// Everything else the menus and buttons start.
class Operations {
public:
    virtual ~Operations() = default;

    // Connection (each dialog shown modally; they leave their results in the state).
    virtual void ShowPassword() = 0;
    virtual void ShowCommunications() = 0;
    virtual void ShowPortSettings() = 0;
    virtual void ShowChangePassword() = 0;
    virtual void ShowNewVersionFound(const QString& firmwareVersion) = 0;
    virtual void ShowTerminal() = 0;
    virtual void CloseCommunications() = 0;
    virtual QString QueryAccessLevel() = 0;

    // Settings traffic.
    virtual void ReadAllSettings() = 0;
    virtual void SendScreenData() = 0;
    virtual void SaveToEEPROM() = 0;

    // Settings files and the firmware upgrade's backup.
    virtual void OpenSettingsFile() = 0;
    virtual void SaveSettingsFile() = 0;
    struct BackupResult {
        bool portOpened = false;           // the port opened and the identity was confirmed
        bool calibrationOutOfRange = false;
    };
    virtual BackupResult BackupSettingsBeforeUpgrade() = 0;
    virtual void RestoreSettingsAfterUpgrade() = 0;

    // Print-out (the user information box, then the print dialog) and PID window.
    virtual void ShowPrintDialogs() = 0;
    virtual void ShowPIDForm() = 0;

    // Metering loops; each returns when its loop has ended.
    virtual void RunMetering() = 0;
    virtual void RunStepResponseMetering() = 0;

    virtual void ShowAbout() = 0;
};

// Starts the firmware loader and tells whether it still runs.
class LoaderProcess {
public:
    virtual ~LoaderProcess() = default;
    // False (with a reason) when the program could not be started.
    virtual bool Start(QString* error) = 0;
    virtual bool IsRunning() const = 0;
};

} // namespace tarn::mainwin
