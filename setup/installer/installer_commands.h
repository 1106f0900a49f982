// The install-script commands that drive the installer: "Apply Changes", "Is MSI
// Setup Installed", "Transform Instance" and "Set 64 Bit Mode".
#pragma once

#include "setup/engine/command_table.h"

namespace tarn::setup {

void AddInstallerCommands(CommandTable& table);

} // namespace tarn::setup
