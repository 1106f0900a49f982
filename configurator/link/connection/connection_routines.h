// Finding the regulator on an open port and ending the connection: the baud probe,
// the model and firmware version checks, and the close that resets the user interface
// and ends every running wait.
#pragma once

#include "configurator/link/connection/connection_context.h"

#include <QString>

#include <optional>

namespace tarn::link {

class ConnectionRoutines {
public:
    explicit ConnectionRoutines(ConnectionContext context) : c_(context) {}

    static QString NotRespondingText() { return QStringLiteral("Comm Port is not responding."); }
    static QString TerminatedText() { return QStringLiteral("TarnQ750 Communications terminated."); }

    // Tries 4800, then 9600 baud with a raw "read cnf 1=" line; the port keeps the
    // speed that answered. On failure tells the user and closes the port.
    bool DetectUnitBaud();
    // True when the identity names the plain model or the "-A" variant (one retry).
    bool CheckUnitModel();
    // Fills UnitVersion(2) and CompatibilityLevel from the firmware version line.
    void ReadUnitVersion();
    void CloseCommunications();

private:
    ConnectionContext c_;
};

// The version and compatibility level carried by an identity reply; nothing when the
// reply has no firmware line to take them from.
struct FirmwareVersion {
    QString version;                // the first 7 characters
    std::optional<int> compatibility; // when character 11 is "."
};
std::optional<FirmwareVersion> ParseFirmwareVersion(const QString& reply);

} // namespace tarn::link
