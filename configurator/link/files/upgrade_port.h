// Opening and closing the regulator's port around a firmware upgrade, with the raw
// identity probe that tells the regulator's application is answering.
#pragma once

#include "configurator/link/files/upgrade_context.h"

namespace tarn::link {

// Sets CommPortOpen and IdentityConfirmed when the port opened and the regulator named
// its model; otherwise tells the user why and leaves the port closed.
void OpenCommPort(UpgradeContext& c);
void CloseCommPort(UpgradeContext& c);
// "GF-VER" written straight to the port, twice at most.
bool CheckUnitIdentity(UpgradeContext& c);

} // namespace tarn::link
