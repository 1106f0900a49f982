// Everything the open and the close of the connection work with, by reference: the
// program's state, its port and exchange, the main window and the wait box.
#pragma once

#include <QString>

namespace tarn::link {

struct ConnectionState;
struct LinkState;
class MainWindowServices;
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

struct ConnectionContext {
    LinkState& link;
    ConnectionState& connection;
    PortHolder& holder;
    RegulatorLink& exchange;
    MainWindowServices& mainWindow;
    WaitBoxService& waitBox;
    ConnectionScreens& screens;
};

} // namespace tarn::link
