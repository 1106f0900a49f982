// What the settings traffic works with, by reference: the program's state, its port and
// exchange, the main window, the wait box and the connection's own routines.
#pragma once

#include <QString>

namespace tarn::link {

struct LinkState;
class MainWindowServices;
class PortHolder;
class RegulatorLink;
class WaitBoxService;

// The connection routines the traffic calls on: the close that ends the connection and
// tells the user, and the access query that comes before a save.
class ConnectionControl {
public:
    virtual ~ConnectionControl() = default;
    virtual void CloseCommunications() = 0;
    virtual QString QueryAccessLevel() = 0;
};

struct TransferContext {
    LinkState& link;
    PortHolder& holder;
    RegulatorLink& exchange;
    MainWindowServices& mainWindow;
    WaitBoxService& waitBox;
    ConnectionControl& connection;
};

} // namespace tarn::link
