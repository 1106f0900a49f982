// The connection's share of the configurator's state: what the open, the logon and the
// port dialogs keep between calls. It sits beside the link state in the program's
// context (one per run; a test makes a fresh one).
#pragma once

#include <QString>

namespace tarn::link {

struct ConnectionState {
    // PC-software level that the regulator announces in its version text; above 2 the
    // open is refused. Cleared before each version read.
    int CompatibilityLevel = 0;
    // Screens that still have to apply their model-dependent layout (bits 0, 1, 5).
    int ModelLayoutPending = 0;

    // Logon.
    QString LogonPassword;
    bool MasterLogon = false;

    // Parts of the port settings text last loaded from the registry store.
    QString PortBaud = QStringLiteral("4800");
    QString PortParity = QStringLiteral("N");
    QString PortDataBits = QStringLiteral("8");
    QString PortStopBits = QStringLiteral("1");

    // The regulator port the port settings dialog works on: 0 front RS-232, 1 second
    // RS-232, 2 RS-485.
    int UnitPortIndex = 0;

    // The port dialog only picks the port while an upgrade backs up the settings.
    bool UpgradeMode = false;
    bool UpgradeAborted = false;
};

// The bit set a recognised model leaves for the System Configuration, Setting
// Adjustments and Metering screens.
inline constexpr int ModelLayoutAllScreens = 35;

} // namespace tarn::link
