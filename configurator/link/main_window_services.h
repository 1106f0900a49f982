// What the link and the settings screens ask of the main window, in four parts by
// caller: screen navigation, the connection's menus, metering and analysis control,
// and the window with its dialogs. The main window implements all four; tests use the
// recording fake beside the link's tests.
#pragma once

#include "configurator/link/screen_number.h"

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

// Screen navigation: which screen is in front, and bringing one there.
class ScreenNavigation {
public:
    virtual ~ScreenNavigation() = default;

    // Makes `screen` the current one and fills it from the model.
    virtual void ShowScreen(Screen screen) = 0;
    // Brings the current screen to the front again.
    virtual void ShowCurrentScreen() = 0;
    // The screen in front as its tag holds it (nothing while none is), and its form
    // name ("ORVA00", ...).
    virtual std::optional<Screen> CurrentScreenTag() const = 0;
    virtual QString CurrentScreenName() const = 0;
    // The screen made current last; it stays set while a switch is under way.
    virtual Screen CurrentScreenIndex() const = 0;
    virtual void SetScreenBarEnabled(bool enabled) = 0;
};

// The connection's look in the main window: its menus and the boxes that show it.
class ConnectionMenus {
public:
    virtual ~ConnectionMenus() = default;

    // Connection menus and screen-bar buttons: open = true enables the connected
    // entries and shows the Metering menu; false is the closed-connection state.
    virtual void ApplyConnectionMenus(bool open) = 0;
    virtual void SetBootLoadEnabled(bool enabled) = 0;
    virtual void SetFactoryMenuVisible(bool visible) = 0;
    // The System Configuration screen's version boxes in the disconnected look
    // ("x.xx.xx", light cyan), and no box marked as failed by the range check.
    virtual void ShowDisconnectedVersion() = 0;
    virtual void ClearFailedBox() = 0;
};

// Metering and analysis control, and the alarm poll.
class MeteringControl {
public:
    virtual ~MeteringControl() = default;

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
};

// The window itself and its dialogs: position, version texts, file dialogs.
class WindowAndFiles {
public:
    virtual ~WindowAndFiles() = default;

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

// All of it, as the main window implements it. A caller that needs one part takes
// that part only.
class MainWindowServices : public ScreenNavigation,
                           public ConnectionMenus,
                           public MeteringControl,
                           public WindowAndFiles {
};

} // namespace tarn::link
