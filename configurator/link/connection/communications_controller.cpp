/*
 * Carries out the Comm Port dialog's steps against the shared connection context. Load reads the
 * stored port and PC link settings into the view, and ChoosePort sets and saves a new port. In
 * upgrade mode Initialize only hands the port over. Otherwise it opens the port, detects the baud,
 * checks the model and reads the firmware version, then shows either the newer-software notice or
 * the connected menus and screen.
 */
#include "configurator/link/connection/communications_controller.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/regulator_link.h"
#include "platform/serial/serial_port.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>

#include <optional>

namespace tarn::link {

CommunicationsController::CommunicationsController(ConnectionContext context, CommunicationsView& view)
    : c_(context), view_(view), routines_(context)
{
}

QStringList CommunicationsController::PortEntries()
{
    QStringList entries;
    for (int n = 1; n <= PortEntryCount; ++n)
        entries << QStringLiteral("COM%1").arg(n);
    return entries;
}

QString CommunicationsController::PortInUseText()
{
    return QStringLiteral("The selected COM port is either not supported or is being used by another device, "
                          "select another port.");
}

QString CommunicationsController::ForeignModelText()
{
    return QStringLiteral("The unit you are communicating is not Tarn Q750. So the PC software may not work well."
                          " Do you want to close communication ? ");
}

void CommunicationsController::Load()
{
    // The stored text is "COM" and 1 to 255 (the store repairs anything else).
    const QString portText = LoadCommSetting(CommSettingKind::Port);
    bool ok = false;
    // mid(3) drops the "COM" prefix, so "COM12" gives 12. Text that does not parse, or parses
    // below 1, falls back to port 1.
    const int n = portText.mid(3).trimmed().toInt(&ok);
    selectedPort_ = ok && n >= 1 ? n : 1;
    // Port 12 selects entry 11; a port above 99 stays selected but no entry is shown.
    view_.SelectPortEntry(selectedPort_ <= PortEntryCount ? selectedPort_ - 1 : -1);
    LoadPortSettings(c_.connection);
    view_.ShowSettings(c_.connection.PortBaud, c_.connection.PortParity, c_.connection.PortDataBits,
                       c_.connection.PortStopBits);
}

void CommunicationsController::ChoosePort(int entryIndex)
{
    // Indices outside the list, such as -1 for no selection, are ignored.
    if (entryIndex < 0 || entryIndex >= PortEntryCount)
        return;
    selectedPort_ = entryIndex + 1;
    tarn::serial::SerialPort& port = c_.holder.port();
    port.setCommPort(selectedPort_);
    // Saved from the number the port reports back, not from selectedPort_.
    SaveCommSetting(QStringLiteral("COM%1").arg(port.commPort()));
}

void CommunicationsController::Initialize()
{
    if (!c_.connection.UpgradeMode) {
        InitializeNormal();
        return;
    }
    // Upgrade mode never opens the port: it clears the abort flag, sets the port number and hides
    // the dialog.
    c_.connection.UpgradeAborted = false;
    c_.holder.port().setCommPort(selectedPort_);
    QCoreApplication::processEvents();
    view_.Hide();
}

void CommunicationsController::InitializeNormal()
{
    // Held in an optional so that each exit path can drop the busy pointer before a message box
    // appears.
    std::optional<tarn::ui::BusyPointer> busy(std::in_place);
    tarn::serial::SerialPort& port = c_.holder.port();
    if (port.isOpen())
        port.close();
    port.setCommPort(selectedPort_);
    if (const tarn::serial::OpenResult opened = port.open(); opened != tarn::serial::OpenResult::Ok) {
        busy.reset();
        // A port that is missing or taken gets the dialog's own words; any other failure
        // (a lock that could not be taken, settings the device refuses) its own reason.
        tarn::ui::MessageBox(tarn::serial::PortUnavailable(opened) ? PortInUseText() : port.errorText(),
                             QStringLiteral("Communication Error"), tarn::ui::Icon::Warning);
        return;
    }
    QCoreApplication::processEvents();
    c_.link.MeteringOn = false;
    c_.holder.setTerminalMode(false);

    if (!routines_.DetectUnitBaud()) {
        busy.reset();
        // DetectUnitBaud has already reported the failure and closed the port; CloseCommunications
        // then puts the main window into its disconnected state.
        routines_.CloseCommunications();
        ShowConnectionLook();
        return;
    }
    c_.link.CommPortOpen = true;
    if (!routines_.CheckUnitModel()) {
        const tarn::ui::Answer answer = tarn::ui::MessageBox(ForeignModelText(), QStringLiteral("Tarn-Q750"),
                                                             tarn::ui::Icon::None, tarn::ui::Buttons::YesNo,
                                                             tarn::ui::Answer::Yes);
        // Yes closes the connection; No keeps the unrecognised unit connected and carries on.
        if (answer == tarn::ui::Answer::Yes) {
            c_.link.CommPortOpen = false;
            view_.Unload();
            busy.reset();
            routines_.CloseCommunications();
            return;
        }
    }
    c_.link.CommBusy = false;
    view_.ShowBaud(c_.link.UnitBaud);
    // Reset before the read, so a reply without a compatibility number leaves the level at 0.
    c_.connection.CompatibilityLevel = 0;
    routines_.ReadUnitVersion();
    c_.exchange.Delay(tarn::timing().OpenSettleMs);
    view_.Unload();

    // A level above 2 means the regulator wants newer PC software. The port is closed and the main
    // window keeps its disconnected menus.
    if (c_.connection.CompatibilityLevel > 2) {
        busy.reset();
        c_.screens.ShowNewVersionFound(c_.link.UnitVersion[2]);
        if (c_.holder.isOpen())
            c_.holder.port().close();
        c_.link.CommPortOpen = false;
        return;
    }
    c_.navigation.ShowScreen(c_.navigation.CurrentScreenIndex());
    c_.menus.ApplyConnectionMenus(true);
    busy.reset();
    c_.navigation.ShowCurrentScreen();
    ShowConnectionLook();
}

void CommunicationsController::ShowConnectionLook()
{
    if (c_.link.CommPortOpen)
        c_.screens.ShowConnectedVersion(c_.link.UnitVersion[2]);
    else
        c_.menus.ShowDisconnectedVersion();
}

void CommunicationsController::Cancel()
{
    view_.Hide();
    // Only a cancel in upgrade mode marks the upgrade aborted; in any other mode the flag is
    // cleared.
    c_.connection.UpgradeAborted = c_.connection.UpgradeMode;
}

} // namespace tarn::link
