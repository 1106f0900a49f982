/*
 * Opens the regulator's port for an upgrade and checks that the regulator's application answers
 * before the link is marked open. OpenCommPort closes any open port first, opens it again and runs
 * CheckUnitIdentity. Each failure tells the user and leaves the port closed and both flags unset.
 */
#include "configurator/link/files/upgrade_port.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/files/file_texts.h"
#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/link_state.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "platform/serial/serial_port.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

using tarn::ui::Icon;

void OpenCommPort(UpgradeContext& c)
{
    tarn::serial::SerialPort& port = c.holder.port();
    // The port is closed and reopened so the upgrade starts from a fresh open. A port that stays
    // open after close() is reported and left as it is.
    if (port.isOpen())
        port.close();
    if (port.isOpen()) {
        tarn::ui::MessageBox(file_text::PortAlreadyOpen, file_text::PortAlreadyOpenTitle, Icon::None);
        return;
    }
    c.holder.setTerminalMode(false);
    const tarn::serial::OpenResult opened = port.open();
    if (tarn::serial::PortUnavailable(opened)) {
        tarn::ui::MessageBox(file_text::PortInUse, file_text::CommunicationErrorTitle, Icon::Warning);
        return;
    }
    if (opened != tarn::serial::OpenResult::Ok) {
        // A port that would not open for another reason (a lock that could not be
        // taken, settings the device refuses) is reported with that reason: the user
        // would otherwise see the upgrade end without a word.
        tarn::ui::MessageBox(port.errorText(), file_text::CommunicationErrorTitle, Icon::Warning);
        return;
    }
    // The port is open here but the regulator did not name its model, so the port is closed again
    // and CommPortOpen stays false.
    if (!CheckUnitIdentity(c)) {
        c.link.CommPortOpen = false;
        tarn::ui::MessageBox(file_text::CouldNotOpen, file_text::ProgramTitle, Icon::None);
        CloseCommPort(c);
        return;
    }
    c.link.CommPortOpen = true;
    c.upgrade.IdentityConfirmed = true;
}

void CloseCommPort(UpgradeContext& c)
{
    if (c.holder.isOpen()) {
        c.holder.port().close();
        c.link.CommPortOpen = false;
    }
}

bool CheckUnitIdentity(UpgradeContext& c)
{
    // Each attempt waits the timing table's probe time and then looks for the model text in the
    // port's input; two silent attempts give false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        c.exchange.WriteStraight(StraightLineBytesCrLf(QStringLiteral("GF-VER")));
        c.exchange.Delay(tarn::timing().IdentityProbeWaitMs);
        if (c.holder.port().input().contains("Tarn Q750"))
            return true;
    }
    return false;
}

} // namespace tarn::link
