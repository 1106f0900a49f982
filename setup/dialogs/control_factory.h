// The Qt widget for each design-time control class, wired so that the user's actions
// raise the control's events on its dialog.
#pragma once

#include "setup/dialogs/dialog_control.h"

namespace tarn::setup::dialogs {

class PoolTemplate;

// Creates the widget of a control of class cls under parent (the dialog or a
// container); null for components that have no window (the glass frame).
QWidget* CreateControlWidget(ControlClass cls, QWidget* parent);
// Connects the widget's signals to the control's events on its dialog.
void WireControlEvents(PoolTemplate& form, DialogControl& control);
// The widget that children of a container go into (a tab sheet's page, a group's
// inside); the widget itself for other controls.
QWidget* ChildHost(DialogControl& control);

} // namespace tarn::setup::dialogs
