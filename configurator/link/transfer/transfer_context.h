// What the settings traffic works with, by reference: the program's state, its port and
// exchange, the main window, the wait box and the connection's own routines.
#pragma once

#include "configurator/link/main_window_services.h"

#include <QString>

namespace tarn::link {

struct LinkState;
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
    // Takes the main window apart: each routine reaches the part it uses by that part's
    // name.
    TransferContext(LinkState& link, PortHolder& holder, RegulatorLink& exchange, MainWindowServices& mainWindow,
                    WaitBoxService& waitBox, ConnectionControl& connection)
        : link(link), holder(holder), exchange(exchange), navigation(mainWindow), menus(mainWindow),
          meteringControl(mainWindow), window(mainWindow), waitBox(waitBox), connection(connection)
    {
    }

    LinkState& link;
    PortHolder& holder;
    RegulatorLink& exchange;
    ScreenNavigation& navigation;
    ConnectionMenus& menus;
    MeteringControl& meteringControl;
    WindowAndFiles& window;
    WaitBoxService& waitBox;
    ConnectionControl& connection;
};

} // namespace tarn::link
