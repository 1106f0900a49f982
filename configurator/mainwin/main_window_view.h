// What the main window's logic asks of its window: caption, menu entries, screen-bar
// buttons, position and the end of the program. The Qt window implements it; tests
// record it.
#pragma once

#include "configurator/link/main_window_services.h"

#include <QString>

namespace tarn::mainwin {

// Menu entries and buttons whose state the logic changes.
enum class Control {
    CommOpen,          // "&Open Comm Port"
    CommClose,         // "&Close Comm Port"
    CommSendToTarn,
    CommGetFromTarn,
    CommPortConfig,
    CommPasswd,
    MeteringMenu,
    FactoryMenu,
    BootLoad,          // "&Uploading Embedded Software"
    GetFromTarnButton,
    SendToTarnButton,
    EepromButton,
    PidButton,
    ScreenBar,
};

class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual void SetCaption(const QString& caption) = 0;
    virtual QString Caption() const = 0;

    // Checking a menu entry or pressing a screen button from here raises no request.
    virtual void SetScreenMenuChecked(int screen, bool checked) = 0;
    virtual void SetScreenButtonPressed(int screen, bool pressed) = 0;

    virtual void SetControlEnabled(Control control, bool enabled) = 0;
    virtual void SetControlVisible(Control control, bool visible) = 0;

    virtual QString MeteringEnableCaption() const = 0;
    virtual void SetMeteringEnableCaption(const QString& caption) = 0;

    // Edges in twips, as the registry store keeps them.
    virtual tarn::link::MainWindowServices::WindowPlacement Placement() const = 0;
    virtual void SetPosition(int top, int left) = 0;
    virtual void Minimize() = 0;
    // Ends the program: every window goes without further questions.
    virtual void EndProgram() = 0;
    // While held, the user's keys and clicks reach nothing of the window (the boxes
    // and questions of the running operation are windows of their own).
    virtual void HoldUserInput(bool held) = 0;
};

} // namespace tarn::mainwin
