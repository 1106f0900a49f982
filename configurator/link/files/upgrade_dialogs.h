// The upgrade's windows as the program shows them: the Communications dialog in
// upgrade mode and the settings-error window, both modal over the main window.
#pragma once

#include "configurator/link/connection/connection_context.h"
#include "configurator/link/files/upgrade_context.h"

class QWidget;

namespace tarn::link {

class UpgradeDialogWindows : public UpgradeDialogs {
public:
    UpgradeDialogWindows(ConnectionContext connection, QWidget* mainWindow) : connection_(connection), mainWindow_(mainWindow) {}

    void ShowCommunicationsDialog() override;
    void ShowSettingsError() override;

private:
    ConnectionContext connection_;
    QWidget* mainWindow_;
};

} // namespace tarn::link
