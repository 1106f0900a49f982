// Everything the open and the close of the connection work with, by reference: the
// program's state, its port and exchange, the main window and the wait box.
#pragma once

#include "configurator/link/main_window_services.h"

#include <QString>

namespace tarn::link {

struct ConnectionState;
struct LinkState;
class PortHolder;
class RegulatorLink;
class WaitBoxService;

// What the connection shows beyond the main window's menus: the System Configuration
// screen's connected look, and the notice that the regulator wants newer PC software.
class ConnectionScreens {
public:
    virtual ~ConnectionScreens() = default;
    // The version boxes yellow, the regulator's firmware version shown.
    virtual void ShowConnectedVersion(const QString& firmwareVersion) = 0;
    // The modal notice "Tarn Q750 New Version Found"; returns when it was closed.
    virtual void ShowNewVersionFound(const QString& firmwareVersion) = 0;
};

// The connection sees the main window's screen navigation, its connection menus and the
// metering control, never its files and dialogs.
struct ConnectionContext {
    ConnectionContext(LinkState& link, ConnectionState& connection, PortHolder& holder, RegulatorLink& exchange,
                      MainWindowServices& mainWindow, WaitBoxService& waitBox, ConnectionScreens& screens)
        : link(link), connection(connection), holder(holder), exchange(exchange), navigation(mainWindow),
          menus(mainWindow), meteringControl(mainWindow), waitBox(waitBox), screens(screens)
    {
    }

    LinkState& link;
    ConnectionState& connection;
    PortHolder& holder;
    RegulatorLink& exchange;
    ScreenNavigation& navigation;
    ConnectionMenus& menus;
    MeteringControl& meteringControl;
    WaitBoxService& waitBox;
    ConnectionScreens& screens;
};

} // namespace tarn::link
