/*
 * Shows the upgrade's two windows, each built on the stack over the main window and run modally
 * with exec(), so each call returns only once it closes.
 */
#include "configurator/link/files/upgrade_dialogs.h"

#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/files/settings_error_window.h"

namespace tarn::link {

void UpgradeDialogWindows::ShowCommunicationsDialog()
{
    CommunicationsDialog dialog(connection_, mainWindow_);
    dialog.exec();
}

void UpgradeDialogWindows::ShowSettingsError()
{
    SettingsErrorWindow window(mainWindow_);
    window.exec();
}

} // namespace tarn::link
