// How a wizard dialog's window meets the desktop: the frame its design file's border
// style and border icons ask for, and the buttons that answer Enter and Escape.
#pragma once

#include <Qt>

class QAbstractButton;

namespace tarn::setup::dialogs {

class DialogControl;
class PoolTemplate;

struct WindowFrame {
    Qt::WindowFlags flags;
    bool fixedSize = true; // the user cannot resize (and so cannot maximise) the dialog
};

// The frame for the dialog's "BorderStyle" and "BorderIcons" as the design file or a rule
// left them (a dialog border when there is none). Nothing offers closing: the user
// cannot close a dialog.
WindowFrame FrameOf(const DialogControl& form);

// The button that answers the key on this dialog: Enter goes to a focused push button,
// else to the visible, enabled button marked "Default"; Escape to the one marked
// "Cancel". Null when none answers.
QAbstractButton* ButtonForKey(const PoolTemplate& form, int key);

} // namespace tarn::setup::dialogs
