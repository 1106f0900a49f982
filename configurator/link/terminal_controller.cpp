/*
 * Drives the factory terminal. Enable checks the logon, opens the port if needed and switches the
 * port holder into terminal mode. Type then writes keystrokes to the port, and onDataArrived shows
 * whatever input is waiting, unless an exchange is in flight. Disable, CloseBox and Exit all end
 * in unloadAndApplyClosedState, which releases the port, unloads the view and turns the main
 * window's connection menus off. Menu state lives in menus_ and is pushed to the view on every
 * change.
 */
#include "configurator/link/terminal_controller.h"

#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

TerminalController::TerminalController(LinkState& state, PortHolder& holder, RegulatorLink& link,
                                       ConnectionMenus& mainWindow, TerminalView& view, QObject* parent)
    : QObject(parent), state_(state), holder_(holder), link_(link), mainWindow_(mainWindow), view_(view)
{
    // A port the holder creates later is hooked up when it appears; one that exists already is
    // hooked up just below.
    connect(&holder_, &PortHolder::portCreated, this, &TerminalController::connectPort);
    // What arrived while an exchange ran belongs to it; what waits afterwards is shown.
    connect(&link_, &RegulatorLink::exchangeEnded, this, &TerminalController::onDataArrived);
    if (holder_.hasPort())
        connectPort();
}

const QStringList& TerminalController::SettingsCaptions()
{
    static const QStringList captions = {"2400,N,8,1", "4800,N,8,1", "9600,N,8,1", "19200,N,8,1", "38400,N,8,1"};
    return captions;
}

QString TerminalController::LogonNeededText()
{
    return QStringLiteral("Please log on with your password first (Open Comm Port, RS-232 Port).");
}

void TerminalController::connectPort()
{
    // UniqueConnection stops a port from being connected twice, so each arrival is read and shown
    // once.
    connect(&holder_.port(), &tarn::serial::SerialPort::dataArrived, this, &TerminalController::onDataArrived,
            Qt::UniqueConnection);
}

bool TerminalController::isEnabled() const
{
    return holder_.terminalMode();
}

void TerminalController::SelectPort(int n)
{
    if (n >= 1 && n <= 4)
        holder_.port().setCommPort(n);
}

void TerminalController::SelectSettings(const QString& caption)
{
    if (SettingsCaptions().contains(caption))
        holder_.port().setSettings(caption);
}

void TerminalController::Enable()
{
    // The terminal talks to the regulator unchecked, so it needs the same logon as
    // the connection does.
    if (!state_.AccessLevel.contains(QStringLiteral("GLOBAL"))) {
        tarn::ui::MessageBox(LogonNeededText(), QStringLiteral("TarnQ750"), tarn::ui::Icon::Information);
        return;
    }
    tarn::serial::SerialPort& port = holder_.port();
    if (!port.isOpen()) {
        // A failed open shows the port's error text and leaves terminal mode off.
        if (port.open() != tarn::serial::OpenResult::Ok) {
            tarn::ui::MessageBox(port.errorText(), QStringLiteral("TarnQ750"), tarn::ui::Icon::Warning);
            return;
        }
        state_.CommPortOpen = true;
    }
    holder_.setTerminalMode(true);
    // Terminal on: port menus and Exit hidden, Enabled greyed, Disabled offered.
    setMenus({false, false, true});
    // Shows anything already waiting in the port's input.
    onDataArrived();
}

void TerminalController::Disable()
{
    closePort();
    restoreMenus();
    unloadAndApplyClosedState();
}

void TerminalController::CloseBox()
{
    closePort();
    restoreMenus();
    unloadAndApplyClosedState();
}

void TerminalController::Exit()
{
    // Exit skips closePort; the shared path still turns terminal mode off, restores the menus and
    // marks the port closed.
    unloadAndApplyClosedState();
}

void TerminalController::Type(const QString& text)
{
    // Text is dropped unless the terminal is on and the port is open; it goes out as Latin-1, one
    // byte per character.
    if (!holder_.terminalMode() || !holder_.isOpen() || text.isEmpty())
        return;
    holder_.port().output(text.toLatin1());
}

void TerminalController::setMenus(const TerminalMenus& menus)
{
    menus_ = menus;
    view_.setMenus(menus_);
}

void TerminalController::restoreMenus()
{
    // Back to the off layout: port menus and Exit shown, Enabled offered, Disabled greyed.
    setMenus({true, true, false});
}

void TerminalController::closePort()
{
    if (holder_.isOpen())
        holder_.port().close();
    state_.CommPortOpen = false;
    holder_.setTerminalMode(false);
}

void TerminalController::unloadAndApplyClosedState()
{
    holder_.setTerminalMode(false);
    // Pending waits are ended while the port still exists.
    link_.EndAllWaits();
    holder_.release(); // unloading the window drops the port, which closes it
    view_.unload();
    restoreMenus();
    mainWindow_.ApplyConnectionMenus(false);
    state_.CommPortOpen = false;
}

void TerminalController::onDataArrived()
{
    // Reads only in terminal mode, with no exchange in flight and an open port; input() takes
    // whatever is buffered, and an empty read shows nothing.
    if (!holder_.terminalMode() || link_.exchangeInFlight() || !holder_.isOpen())
        return;
    const QByteArray bytes = holder_.port().input();
    if (!bytes.isEmpty())
        view_.appendReceived(QString::fromLatin1(bytes));
}

} // namespace tarn::link
