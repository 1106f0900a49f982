// The factory terminal: the user picks a port and line settings, switches the terminal
// on, and what they type goes to the regulator while what it sends is shown. Leaving
// the terminal in any way ends the connection. The window only binds to this class.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tarn::link {

struct LinkState;
class ConnectionMenus;
class PortHolder;
class RegulatorLink;

struct TerminalMenus {
    bool portMenusVisible = true;   // "Comm Port", "Comm Settings" and "Exit"
    bool enabledAvailable = true;   // "Enabled"
    bool disabledAvailable = false; // "Disabled"

    bool operator==(const TerminalMenus&) const = default;
};

class TerminalView {
public:
    virtual ~TerminalView() = default;
    virtual void setMenus(const TerminalMenus& menus) = 0;
    virtual void appendReceived(const QString& text) = 0;
    // The window goes away (hidden; the port holder drops its port).
    virtual void unload() = 0;
};

class TerminalController : public QObject {
    Q_OBJECT
public:
    TerminalController(LinkState& state, PortHolder& holder, RegulatorLink& link, ConnectionMenus& mainWindow,
                       TerminalView& view, QObject* parent = nullptr);

    static const QStringList& SettingsCaptions(); // "2400,N,8,1" ... "38400,N,8,1"
    static QString LogonNeededText();

    void SelectPort(int n); // "Comm 1" to "Comm 4"
    void SelectSettings(const QString& caption);
    void Enable();
    void Disable();
    void CloseBox();
    void Exit();
    // What the user typed; sent as it is while the terminal is on.
    void Type(const QString& text);

    const TerminalMenus& menus() const { return menus_; }
    bool isEnabled() const;

private:
    void setMenus(const TerminalMenus& menus);
    void restoreMenus();
    void closePort();
    void unloadAndApplyClosedState();
    void onDataArrived();
    void connectPort();

    LinkState& state_;
    PortHolder& holder_;
    RegulatorLink& link_;
    ConnectionMenus& mainWindow_;
    TerminalView& view_;
    TerminalMenus menus_;
};

} // namespace tarn::link
