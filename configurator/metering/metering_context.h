// Everything the metering loops and their screens work with, by reference.
#pragma once

#include "configurator/link/connection/connection_state.h"
#include "configurator/link/link_state.h"
#include "configurator/metering/metering_state.h"
#include "configurator/screens/screen_tabs.h"
#include "configurator/screens/screen_traffic.h"

namespace tarn::metering {

struct MeteringContext {
    tarn::screens::ScreenTraffic& transfer;
    tarn::link::ConnectionState& connection;
    MeteringState& metering;
    tarn::screens::ScreenTabs& tabs;

    tarn::link::LinkState& link() const { return transfer.link; }
};

// Texts shown by the metering code.
inline const QString ProgramTitle = QStringLiteral("TarnQ750");
inline const QString CommunicationErrorTitle = QStringLiteral("Communication Error");
inline const QString NoCommunicationText = QStringLiteral(
    "             The communication is not available.\r\n\r\nPlease read instructions and then open the Comm Port.");

} // namespace tarn::metering
