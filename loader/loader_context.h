#pragma once
// What the loader keeps for the whole run: the one serial port and the results
// the flows leave behind for each other and for the windows.
#include "loader/upgrade_file.h"
#include "platform/serial/serial_port.h"
#include "platform/ui/canceller.h"

#include <QList>
#include <QString>

namespace tarn::loader {

struct LoaderContext {
    tarn::serial::SerialPort SerialLink;
    // Ends every wait of a flow at once when the port fails under it.
    tarn::ui::Canceller linkLost;

    int UnitMode = 0;               // 0 nothing answered, 1 application prompt, 2 boot loader
    QString FirmwareFileName;
    bool TransferFailed = false;
    bool flowRunning = false;

    QList<UpgradeItem> UpgradeItems;   // of the last valid upgrade file
    bool upgradeFileLoaded = false;

    int UpgradeItemCount() const { return int(UpgradeItems.size()); }
};

} // namespace tarn::loader
