// Sending one setting to the regulator's working memory and keeping the value the
// regulator reports back.
#pragma once

#include "configurator/link/settings_model.h"
#include "configurator/link/transfer/transfer_context.h"

namespace tarn::link {

// Sends "Edit <group> <item>=<value>" (value in the regulator's units) and stores the
// value the regulator reports, which may differ from the one sent (a clamped edit).
// A reply without the echo of the line is shown, as is a refused or unanswered edit.
// After more than two time-outs in a row nothing is sent: the connection is closed
// through the connection's own close, which tells the user once.
// cnf items 14 and 17 also send the PT ratio as cnt item 7.
void SendSetting(TransferContext& c, SettingGroup group, int item, qint32 value);

// The bus PT ratio over the generator PT ratio (cnf 17 / cnf 14 x 10000, 10000 when the
// generator ratio is 0), sent as cnt item 7.
qint32 ScaledRatio(const UnitSettings& settings);
void SendScaledRatio(TransferContext& c);

} // namespace tarn::link
