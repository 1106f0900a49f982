// Where the Windows paths that the wizard's pages show lie on this computer, which keeps
// each drive in a folder of its own: a note beneath the destination folder's edit box
// (Tag 2), following what is typed there, and beneath each label or static text that
// shows the destination folder. A note goes only where the page leaves room for it;
// its whole text is also its tool tip.
#pragma once

#include <QString>

namespace tarn::setup::dialogs {

class PoolTemplate;
class WizardSession;

// "On disk: <native path>"; empty for a text that names no place on this computer.
QString NativeLocationText(const QString& windowsPath);

// Puts the notes on the page (again, when it is shown again).
void ShowNativeLocations(WizardSession& session, PoolTemplate& form);

} // namespace tarn::setup::dialogs
