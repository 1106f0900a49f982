/*
 * Sends "ver" and waits for its prompt, then pauses LineSettleMs. The reply is discarded, so every
 * call returns AccessGlobal.
 */
#include "configurator/link/connection/access_level.h"

#include "configurator/link/common/timing.h"
#include "configurator/link/link_state.h"
#include "configurator/link/regulator_link.h"

namespace tarn::link {

QString QueryAccessLevel(RegulatorLink& link, const LinkState& state)
{
    link.SendCommand(QStringLiteral("ver"), QStringLiteral(">"), state.ReplyTimeoutMs);
    link.Delay(tarn::timing().LineSettleMs);
    return AccessGlobal;
}

} // namespace tarn::link
