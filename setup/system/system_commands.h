// The install-script commands on the registry and on what the machine is. Each group
// puts its handlers into the command table, which already knows their parameter rules.
#pragma once

namespace tarn::setup {

class CommandTable;

void AddRegistryCommands(CommandTable& table);
void AddSystemInformationCommands(CommandTable& table);

} // namespace tarn::setup
