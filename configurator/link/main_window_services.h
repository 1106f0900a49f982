// What the link and the settings screens ask of the main window: showing screens, the
// connection menus, the metering controls and a few shared values. The main window
// implements it; tests use the recording fake beside the link's tests.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tarn::link {

struct FileDialogRequest {
    QString title;
    QString filter;
    QString fileName;
    QString defaultExtension;
};

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // Makes screen `screenIndex` (0 to 5) the current one and fills it from the model.
    virtual void ShowScreen(int screenIndex) = 0;
    // Brings the current screen to the front again.
    virtual void ShowCurrentScreen() = 0;
    // The current screen's index as its tag holds it, and its form name ("ORVA00", ...).
    virtual int CurrentScreenTag() const = 0;
    virtual QString CurrentScreenName() const = 0;

    // Connection menus and screen-bar buttons: open = true enables the connected
    // entries and shows the Metering menu; false is the closed-connection state.
    virtual void ApplyConnectionMenus(bool open) = 0;
    virtual void SetBootLoadEnabled(bool enabled) = 0;
    virtual void SetScreenBarEnabled(bool enabled) = 0;
    virtual void SetFactoryMenuVisible(bool visible) = 0;

    // Metering and analysis.
    virtual void EnableMeteringControls(bool enabled) = 0;
    virtual void ToggleMetering() = 0;
    virtual QString MeteringEnableCaption() const = 0;
    virtual void SetMeteringEnableCaption(const QString& caption) = 0;
    virtual void RunStepResponseMetering() = 0;
    virtual void StopAnalysisTimer() = 0;
    virtual void DisableAnalysisStatusLabels() = 0;
    virtual void RefreshMeteringSetpointBoxes() = 0;
    virtual int AnalysisTab() const = 0;
    // The alarm poll ("STATUS"); colours the alarm lights of the screens.
    virtual void PollAlarmStatus() = 0;

    // The System Configuration screen's version boxes in the disconnected look
    // ("x.xx.xx", light cyan), and no box marked as failed by the range check.
    virtual void ShowDisconnectedVersion() = 0;
    virtual void ClearFailedBox() = 0;

    // Window position as the registry store keeps it (twips, state 0/1/2).
    struct WindowPlacement {
        int top = 0;
        int left = 0;
        int state = 0;
    };
    virtual WindowPlacement Placement() const = 0;
    virtual void SetPosition(int top, int left) = 0;

    // The program's four version texts: major, minor, revision and the fixed fourth part.
    virtual std::array<QString, 4> BuildInfo() const = 0;

    // The shared open and save file dialogs; nothing when the user cancelled.
    virtual std::optional<QString> ShowOpenDialog(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> ShowSaveDialog(const FileDialogRequest& request) = 0;
};

} // namespace tarn::link
